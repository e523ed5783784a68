// Xlib behind XDisplay.
#include "x_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include <algorithm>
#include <climits>

namespace vx::test {
namespace {

// Wraps one Xlib connection for tests that make windows, read their pixels back and drive the
// server's own screensaver. The constructor opens the connection and the destructor closes it; the
// other methods use it unchecked, so a caller must see Connected() return true first. Methods that
// change something on the server end in XSync, so the change has been processed when they return.
// Grab and FindTopLevel also put a silent error handler in place while they run. DrawnExtent and
// CountColour then work on a grabbed Picture alone, without the server.
Display* AsDisplay(void* display) {
  return static_cast<Display*>(display);
}

// Scales a channel of any bit width to 0..255. Mask 0xF800 gives shift 11 and bits 31, so a field
// of 31 becomes 255 and one of 16 becomes 131. A zero mask has to leave first: __builtin_ctzl is
// undefined for 0.
std::uint32_t Channel(unsigned long value, unsigned long mask) {
  if (mask == 0) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long bits = mask >> shift;
  return static_cast<std::uint32_t>(((value & mask) >> shift) * 255 / bits);
}

// Xlib's default handler ends the process on an error such as BadWindow. With this one in place
// the failing call just returns its failure value.
int IgnoreError(Display*, XErrorEvent*) {
  return 0;
}

// All three channels must be below 24: 0x171717 counts as black, 0x180000 does not.
bool NearBlack(std::uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) < 24 && ((pixel >> 8) & 0xFF) < 24 && (pixel & 0xFF) < 24;
}

}  // namespace

Extent DrawnExtent(const Picture& picture, std::uint32_t background) {
  // The box starts inside out, so the first drawn pixel sets all four edges. A lone pixel at (5,
  // 7) gives left 5, top 7, right 6, bottom 8.
  Extent e{INT_MAX, INT_MAX, 0, 0, 0};
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t p = picture.At(x, y);
      if (p == background || NearBlack(p)) continue;
      e.left = std::min(e.left, x);
      e.top = std::min(e.top, y);
      e.right = std::max(e.right, x + 1);
      e.bottom = std::max(e.bottom, y + 1);
      ++e.count;
    }
  }
  // With nothing drawn, left and top are still INT_MAX; the reset makes Width() and Height() 0
  // instead of negative.
  if (e.count == 0) e = Extent{};
  return e;
}

long CountColour(const Picture& picture, std::uint32_t colour) {
  return static_cast<long>(std::count(picture.pixels.begin(), picture.pixels.end(), colour));
}

XDisplay::XDisplay(const char* name) {
  display_ = XOpenDisplay(name);
}

XDisplay::~XDisplay() {
  if (display_ != nullptr) XCloseDisplay(AsDisplay(display_));
}

unsigned long XDisplay::Root() const {
  return DefaultRootWindow(AsDisplay(display_));
}

unsigned long XDisplay::CreateWindow(int x, int y, int width, int height,
                                     std::uint32_t background) {
  Display* display = AsDisplay(display_);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = background;  // a TrueColor 24-bit screen takes it as it is
  attributes.override_redirect = True;       // placed exactly where asked, manager or not
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWBackPixel | CWOverrideRedirect, &attributes);
  if (window == 0) return 0;
  // Must come before the mapping: a MapNotify sent before it was selected would be lost, and the
  // loop below would wait forever.
  XSelectInput(display, window, StructureNotifyMask);
  XMapRaised(display, window);
  XEvent event;
  // Blocks until the window is mapped, dropping other structure events on the way.
  do {
    XWindowEvent(display, window, StructureNotifyMask, &event);
  } while (event.type != MapNotify);
  XSync(display, False);
  return window;
}

void XDisplay::Resize(unsigned long window, int width, int height) {
  XResizeWindow(AsDisplay(display_), window, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
  XSync(AsDisplay(display_), False);
}

void XDisplay::Destroy(unsigned long window) {
  XDestroyWindow(AsDisplay(display_), window);
  XSync(AsDisplay(display_), False);
}

Picture XDisplay::Grab(unsigned long window) {
  Display* display = AsDisplay(display_);
  // Errors arrive late, so those of earlier requests are drained here, while the caller's handler
  // is still in place.
  XSync(display, False);
  const auto previous = XSetErrorHandler(IgnoreError);
  XWindowAttributes attributes{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(display, window, &attributes) != 0) {
    // Gives null when the server refuses the read, as it does for an unmapped window; the picture
    // then stays empty.
    image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  }
  // Errors from the calls above must arrive before the old handler returns, or it would receive
  // them.
  XSync(display, False);
  XSetErrorHandler(previous);
  Picture picture;
  if (image == nullptr) return picture;
  picture.width = attributes.width;
  picture.height = attributes.height;
  picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      picture.pixels.push_back(Channel(v, image->red_mask) << 16 |
                               Channel(v, image->green_mask) << 8 | Channel(v, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return picture;
}

unsigned long XDisplay::FindTopLevel(const std::string& title) {
  Display* display = AsDisplay(display_);
  XSync(display, False);
  const auto previous = XSetErrorHandler(IgnoreError);  // windows may go while we look
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  unsigned long found = 0;
  // The list runs from the bottom of the stack to the top, so of several windows with the same
  // title the lowest one is found.
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
    for (unsigned int i = 0; i < count && found == 0; ++i) {
      XWindowAttributes attributes{};
      char* name = nullptr;
      if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable && XFetchName(display, children[i], &name) != 0 &&
          name != nullptr) {
        if (title == name) found = children[i];
      }
      // The name is freed on each turn, whether it matched or not.
      if (name != nullptr) XFree(name);
    }
    if (children != nullptr) XFree(children);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  return found;
}

void XDisplay::SendCloseRequest(unsigned long window) {
  Display* display = AsDisplay(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 means the data is read through the long array, even where a long has 64 bits.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}

void XDisplay::SetServerSaverTimeout(int seconds) {
  Display* display = AsDisplay(display_);
  XSetScreenSaver(display, seconds, 0, DontPreferBlanking, AllowExposures);
  // Restarts the idle count, and ends the saver if it is already active.
  XForceScreenSaver(display, ScreenSaverReset);
  XSync(display, False);
}

int XDisplay::ServerSaverTimeout() {
  int timeout = 0, interval = 0, blanking = 0, exposures = 0;
  XGetScreenSaver(AsDisplay(display_), &timeout, &interval, &blanking, &exposures);
  return timeout;
}

bool XDisplay::ServerSaverOn() {
  Display* display = AsDisplay(display_);
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  if (info == nullptr) return false;
  // The query returns 0 when the server lacks the extension, which reads here as not on.
  const bool on = XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0 &&
                  info->state == ScreenSaverOn;
  XFree(info);
  return on;
}

}  // namespace vx::test
