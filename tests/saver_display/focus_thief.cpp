// Xlib is kept in this file: its macros clash with the test framework's names.
#include "focus_thief.h"

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace vx::test {

FocusThief::FocusThief() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  display_ = display;
  window_ =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 100, 0, 0, 0xFFFFFF);
  XMapRaised(display, window_);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  XSetInputFocus(display, window_, RevertToParent, CurrentTime);
  XSync(display, False);
}

FocusThief::~FocusThief() {
  if (!display_) return;
  Display* display = static_cast<Display*>(display_);
  XDestroyWindow(display, window_);
  XCloseDisplay(display);
}

}  // namespace vx::test
