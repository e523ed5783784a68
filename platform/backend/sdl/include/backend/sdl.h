// The SDL2 backend: real windows, input, cursors, message boxes and frames on
// the desktop's display.
#pragma once

#include <memory>

#include "backend/backend.h"

namespace vx::backend::sdl {

// Opens SDL's video on the desktop's display; nullptr when none can be reached
// (neither DISPLAY nor WAYLAND_DISPLAY set, or SDL cannot start its video).
// SDL's video stays up for as long as the backend lives.
std::unique_ptr<Backend> Open();

// Opens the backend and makes it current; false when no display can be reached,
// and then the current backend is left as it was.
bool Activate();
// Restores the headless backend and closes the one Activate opened.
void Deactivate();

// Windows that belong to someone else: a screensaver daemon's window, or the
// root window. An adopted window shows frames and reports its size changes
// (Resized) and exposures; it is never moved, resized, shown, hidden, put
// full screen, focused or given a cursor, and destroying its NativeWindow
// leaves the X window as it is. `backend` must be one that Open made.
// 0 when the window does not exist or cannot be used.
NativeWindow AdoptX11Window(Backend& backend, unsigned long xid);

// The client size of an adopted window as the X server has it now; false
// when the window is gone.
bool AdoptedWindowSize(Backend& backend, NativeWindow window, int& width, int& height);

// The root window of the default screen of $DISPLAY; 0 when there is none.
unsigned long X11RootWindow();

// Gives one of the backend's own windows a frame and lets the user resize
// it, for a program that runs in an ordinary desktop window.
void SetWindowFramed(Backend& backend, NativeWindow window);

}  // namespace vx::backend::sdl
