// What the other stand-ins (the device, the dialogs) need to know about a
// window beyond the public calls: its backend window and its state.
#pragma once

#include <cstdint>

#include "backend/backend.h"
#include "win32/types.h"

namespace vx::win32 {

// The backend window behind a window handle, 0 for none or a stale handle.
backend::NativeWindow NativeWindowOf(HWND window);

// The window handle of a backend window, nullptr when no window owns it.
HWND WindowOfNative(backend::NativeWindow native);

struct WindowState {
  bool visible = false;
  bool minimized = false;
  bool foreground = false;  // the active window of the program, with the focus
  int clientWidth = 0;
  int clientHeight = 0;
  // Counts every loss of the foreground or minimising, so a caller polling
  // now and then still sees a loss that was already undone.
  std::uint32_t deactivations = 0;
};

// False for a stale or unknown handle.
bool QueryWindowState(HWND window, WindowState& state);

// Puts a top-level window full screen on `display` at `mode` (its outer
// rectangle covers the display, with the messages that go with a move and a
// resize), or back to the rectangle it had before. False when the backend
// refuses or the handle is stale.
bool SetWindowFullscreen(HWND window, bool fullscreen, int display,
                         const backend::DisplayMode& mode);

// Turns waiting backend events into window messages without dispatching
// anything (modal loops of the dialogs call it).
void PumpBackendEvents();

}  // namespace vx::win32
