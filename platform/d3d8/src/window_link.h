// The device's view of its window, through the window layer and the backend.
#pragma once

#include <backend/backend.h>
#include <win32/types.h>

#include <cstdint>

namespace vx::d3d8 {

struct WindowFacts {
  bool exists = false;
  bool minimized = false;
  bool foreground = false;
  int clientWidth = 0;
  int clientHeight = 0;
  std::uint32_t deactivations = 0;  // grows with every loss of focus or minimising
};

backend::NativeWindow NativeWindowFor(HWND window);
WindowFacts QueryWindow(HWND window);

// Puts the window full screen at `mode` on `display`, or back where it was;
// the window itself follows (rectangle, client area, size messages), as a
// full-screen device's focus window does.
void SetFullscreen(HWND window, bool fullscreen, int display, const backend::DisplayMode& mode);

}  // namespace vx::d3d8
