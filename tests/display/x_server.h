// What the tests read back from the X server and send to it: screen pixels,
// the current cursor image, xdotool commands, the desktop's close request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::test {

class XServer {
 public:
  XServer();  // connects to $DISPLAY
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Connected() const { return display_ != nullptr; }
  int ScreenWidth() const;
  int ScreenHeight() const;

  // Pixels of the screen as 0xRRGGBB, rows top-down; empty on failure.
  std::vector<std::uint32_t> Grab(int x, int y, int width, int height);

  struct Cursor {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> argb;
  };
  std::optional<Cursor> CurrentCursor();

  // The shown X window whose name is exactly `title`, or 0.
  unsigned long FindWindow(const std::string& title);
  // What a window manager sends when the user closes a window.
  bool SendCloseRequest(unsigned long window);

 private:
  void* display_ = nullptr;  // Display*, kept out of the tests' namespace
};

// Runs xdotool with the given arguments; its exit status.
int Xdotool(const std::string& arguments);

}  // namespace vx::test
