// Window facts from the window layer.
#include "window_link.h"

#include <win32/native.h>

namespace vx::d3d8 {

// Passes the device's window requests to the window layer and copies the state it reports into
// WindowFacts.
backend::NativeWindow NativeWindowFor(HWND window) {
  return win32::NativeWindowOf(window);
}

WindowFacts QueryWindow(HWND window) {
  WindowFacts facts;
  win32::WindowState state;
  // A null window or failed query yields the defaults, so a client size of 0 means something only
  // when `exists` is true.
  if (!window || !win32::QueryWindowState(window, state)) return facts;
  facts.exists = true;
  facts.minimized = state.minimized;
  facts.foreground = state.foreground;
  facts.clientWidth = state.clientWidth;
  facts.clientHeight = state.clientHeight;
  facts.deactivations = state.deactivations;
  return facts;
}

void SetFullscreen(HWND window, bool fullscreen, int display, const backend::DisplayMode& mode) {
  if (window) win32::SetWindowFullscreen(window, fullscreen, display, mode);
}

}  // namespace vx::d3d8
