// Xlib behind adopted windows: existence, size and event selection, with
// errors about windows that went away answered instead of ending the program.
#include "x11_windows.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace vx::backend::sdl {
namespace {

// Goes from an SDL window to the Xlib display and window id beneath it, then queries or subscribes
// to that window while a handler that swallows errors is installed. Functions given an SDL window
// borrow SDL's connection and leave it open; the others open and close their own. Xlib keeps one
// error handler per process, so each temporary swap puts the previous one back.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

bool X11Of(SDL_Window* window, Display*& display, Window& xid) {
  SDL_SysWMinfo info;
  // SDL reads the version to learn which struct layout the caller was built with, so it is filled
  // in before the call.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  xid = info.info.x11.window;
  return display != nullptr;
}

bool Attributes(Display* display, Window xid, XWindowAttributes& attributes) {
  XSync(display, False);  // errors of earlier requests are not ours to catch here
  const auto previous = XSetErrorHandler(IgnoreXError);
  // This request waits for its reply, so an error about a missing window arrives while
  // IgnoreXError is installed and shows up as a zero result.
  const bool exists = XGetWindowAttributes(display, xid, &attributes) != 0;
  XSetErrorHandler(previous);
  return exists;
}

}  // namespace

bool X11WindowExists(unsigned long xid) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XWindowAttributes attributes{};
  const bool exists = Attributes(display, xid, attributes);
  XCloseDisplay(display);
  return exists;
}

bool X11WatchWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window xid = 0;
  XWindowAttributes attributes{};
  if (!X11Of(window, display, xid) || !Attributes(display, xid, attributes)) return false;
  const auto previous = XSetErrorHandler(IgnoreXError);
  // XSelectInput replaces this client's whole mask for the window; without the bits already
  // selected, SDL would stop getting its own events.
  XSelectInput(display, xid, attributes.your_event_mask | StructureNotifyMask | ExposureMask);
  // Selecting has no reply, so the sync brings in any error before the old handler returns.
  XSync(display, False);
  XSetErrorHandler(previous);
  return true;
}

bool X11WindowSize(SDL_Window* window, int& width, int& height) {
  Display* display = nullptr;
  Window xid = 0;
  XWindowAttributes attributes{};
  if (!X11Of(window, display, xid) || !Attributes(display, xid, attributes)) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

void X11IgnoreErrors() {
  XSetErrorHandler(IgnoreXError);
}

unsigned long X11DefaultRoot() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  const unsigned long root = DefaultRootWindow(display);
  XCloseDisplay(display);
  return root;
}

}  // namespace vx::backend::sdl
