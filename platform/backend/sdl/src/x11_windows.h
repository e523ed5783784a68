// The few Xlib calls an adopted window needs, kept apart because Xlib's
// macros (None, Bool, ...) collide with the backend's names.
#pragma once

#include <SDL.h>

namespace vx::backend::sdl {

// Whether the X window exists, asked on a connection of our own.
bool X11WindowExists(unsigned long xid);

// Asks the server to report the size changes and exposures of the X window
// behind an SDL window, keeping what else SDL asked for; false when it is gone.
bool X11WatchWindow(SDL_Window* window);

// The client size of the X window behind an SDL window now; false when it is gone.
bool X11WindowSize(SDL_Window* window, int& width, int& height);

// From now on X protocol errors are ignored instead of handled by SDL, whose
// handler talks to the server from inside the error and so hangs: an adopted
// window can be destroyed by its owner at any moment, in the middle of a frame.
// The next look at the window finds it gone.
void X11IgnoreErrors();

// The root window of the default screen, 0 without an X display.
unsigned long X11DefaultRoot();

}  // namespace vx::backend::sdl
