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

}  // namespace vx::d3d8
