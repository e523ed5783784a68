// Windows the tests make on an X server, and what they read back from it:
// window contents as 0xRRGGBB pixels, and where a picture lies in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::test {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, rows top-down
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The box around every pixel that is neither black nor `background`.
struct Extent {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  long count = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};
Extent DrawnExtent(const Picture& picture, std::uint32_t background);
// How many pixels still show `colour` exactly.
long CountColour(const Picture& picture, std::uint32_t colour);

class XDisplay {
 public:
  explicit XDisplay(const char* name = nullptr);  // nullptr: $DISPLAY
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  bool Connected() const { return display_ != nullptr; }
  unsigned long Root() const;

  // A plain mapped top-level window with a solid background; 0 on failure.
  unsigned long CreateWindow(int x, int y, int width, int height, std::uint32_t background);
  void Resize(unsigned long window, int width, int height);
  void Destroy(unsigned long window);

  // The window's contents as the screen shows them; empty when it cannot be read.
  Picture Grab(unsigned long window);

  // The mapped top-level window named `title`, or 0.
  unsigned long FindTopLevel(const std::string& title);
  // What a window manager sends when the user closes a window.
  void SendCloseRequest(unsigned long window);

  // The X server's own screensaver: its idle timeout in seconds (0: off),
  // counted from now; and whether it is on.
  void SetServerSaverTimeout(int seconds);
  int ServerSaverTimeout();
  bool ServerSaverOn();

 private:
  void* display_ = nullptr;  // Display*
};

}  // namespace vx::test
