// No display: what a window needs is kept in memory, nothing is shown, and a
// message box becomes a question on standard error answered on standard input.
#include "backend/no_display.h"

#include "backend/headless.h"
#include "backend/terminal_message_box.h"

namespace vx::backend {
namespace {

// Keeps window state in a private in-memory backend while reporting no displays and no input, and
// drops frames and cursor changes. Window calls are forwarded to that backend under the handles it
// gave out, while message boxes go to the terminal. Calls not overridden here, such as the OpenGL
// ones, fall to the Backend defaults, so no context can be created.
class NoDisplayBackend final : public Backend {
 public:
  const char* Name() const override { return "none"; }
  std::vector<DisplayInfo> Displays() override { return {}; }
  NativeWindow CreateNativeWindow(const WindowDesc& desc) override {
    return memory_.CreateNativeWindow(desc);
  }
  void DestroyNativeWindow(NativeWindow window) override { memory_.DestroyNativeWindow(window); }
  void SetWindowVisible(NativeWindow window, bool visible) override {
    memory_.SetWindowVisible(window, visible);
  }
  void SetWindowBounds(NativeWindow window, int x, int y, int width, int height) override {
    memory_.SetWindowBounds(window, x, y, width, height);
  }
  void SetWindowTitle(NativeWindow window, const std::string& title) override {
    memory_.SetWindowTitle(window, title);
  }
  bool SetWindowFullscreen(NativeWindow, bool, int, const DisplayMode&) override { return false; }
  void RaiseAndFocus(NativeWindow window) override { memory_.RaiseAndFocus(window); }
  bool PollEvent(Event&) override { return false; }
  // Returns at once even for a negative timeout, since no event could ever end the wait.
  bool WaitEvent(Event&, int) override { return false; }
  void PointerPosition(int& x, int& y) override { x = y = 0; }
  void SetSystemCursorVisible(NativeWindow, bool) override {}
  void SetColorCursor(NativeWindow, const std::uint32_t*, int, int, int, int) override {}
  void SetColorCursorVisible(NativeWindow, bool) override {}
  int ShowMessageBox(const std::string& text, const std::string& caption,
                     std::uint32_t style) override {
    return ShowTerminalMessageBox(text, caption, style);
  }
  void PresentFrame(NativeWindow, const void*, std::uint32_t, std::uint32_t, std::uint32_t,
                    bool) override {}

 private:
  // A separate instance from Headless(), so the windows and handles of the two do not mix.
  HeadlessBackend memory_;
};

}  // namespace

Backend& NoDisplay() {
  // Built on the first call and kept until the program ends; callers must not delete it.
  static NoDisplayBackend backend;
  return backend;
}

}  // namespace vx::backend
