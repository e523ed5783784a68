// Xlib and XFixes calls behind XServer.
#include "x_server.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <cstdlib>
#include <cstring>

namespace vx::test {
namespace {

// Reads back and drives an X display for the tests over one Xlib connection, which the constructor
// opens and the destructor closes. The methods cast the stored pointer back and use it without a
// null test, so Connected must hold before they are called. Grabbing pixels and finding a window
// sync first, so that requests already sent have been processed before the screen or the window
// tree is read. The search hands out a plain window id, which the close request then takes.
// Xdotool does not use this connection; it runs a separate process through the shell.
Display* AsDisplay(void* display) {
  return static_cast<Display*>(display);
}

// One colour channel of a TrueColor pixel, as 8 bits.
std::uint32_t Channel(unsigned long value, unsigned long mask) {
  // An empty mask has no lowest set bit to count to, and the division below would be by zero.
  if (mask == 0) return 0;
  const int shift = __builtin_ctzl(mask);
  const unsigned long bits = mask >> shift;
  // Scales the field so that its largest value becomes 255. For the mask 0xF800 the shift is 11
  // and bits is 31, so a field of 16 gives 16 * 255 / 31 = 131; an 8-bit field keeps its value.
  return static_cast<std::uint32_t>(((value & mask) >> shift) * 255 / bits);
}

// The window's name as desktops read it: the UTF-8 name where one is set,
// else the old Latin-1 one.
std::string WindowName(Display* display, Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  // The length counts 32-bit units, so up to 4096 bytes are read. A window without the property
  // also returns Success, which is why data is tested too.
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    // The item count is a byte count only at format 8. Another format gives an empty name, and the
    // old name is tried instead.
    std::string name(reinterpret_cast<const char*>(data), format == 8 ? count : 0);
    XFree(data);
    if (!name.empty()) return name;
  }
  char* old = nullptr;
  std::string name;
  if (XFetchName(display, window, &old) != 0 && old != nullptr) {
    name = old;
    XFree(old);
  }
  return name;
}

unsigned long FindByName(Display* display, Window window, const std::string& title, int depth) {
  XWindowAttributes attributes{};
  // A window is tested before its children, so an outer match wins over one nested in it. One that
  // fails the test is still searched below.
  if (XGetWindowAttributes(display, window, &attributes) != 0 &&
      attributes.map_state == IsViewable && WindowName(display, window) == title) {
    return window;
  }
  // The root is depth 0; windows at depth 9 are still compared, but their children are not.
  if (depth > 8) return 0;
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
  unsigned long found = 0;
  // XQueryTree lists children from the bottom of the stack up, so among siblings of the same name
  // the lowest is found.
  for (unsigned int i = 0; i < count && found == 0; ++i) {
    found = FindByName(display, children[i], title, depth + 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// Xlib's default handler ends the process; returning from this one lets the search go on.
int IgnoreError(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

XServer::XServer() {
  display_ = XOpenDisplay(nullptr);
}

XServer::~XServer() {
  if (display_ != nullptr) XCloseDisplay(AsDisplay(display_));
}

int XServer::ScreenWidth() const {
  return DisplayWidth(AsDisplay(display_), DefaultScreen(AsDisplay(display_)));
}

int XServer::ScreenHeight() const {
  return DisplayHeight(AsDisplay(display_), DefaultScreen(AsDisplay(display_)));
}

std::vector<std::uint32_t> XServer::Grab(int x, int y, int width, int height) {
  Display* display = AsDisplay(display_);
  XSync(display, False);
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const unsigned long value = XGetPixel(image, column, row);
      // The masks come from the image itself, so different TrueColor layouts end up in the same
      // 0xRRGGBB order.
      pixels.push_back(Channel(value, image->red_mask) << 16 |
                       Channel(value, image->green_mask) << 8 | Channel(value, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return pixels;
}

std::optional<XServer::Cursor> XServer::CurrentCursor() {
  XFixesCursorImage* image = XFixesGetCursorImage(AsDisplay(display_));
  if (image == nullptr) return std::nullopt;
  Cursor cursor;
  cursor.width = image->width;
  cursor.height = image->height;
  cursor.hotX = image->xhot;
  cursor.hotY = image->yhot;
  // XFixes keeps each 32-bit pixel in an unsigned long, which can be 64 bits wide, so the pixels
  // are narrowed one by one and not copied as a block.
  for (int i = 0; i < image->width * image->height; ++i) {
    cursor.argb.push_back(static_cast<std::uint32_t>(image->pixels[i]));
  }
  XFree(image);
  return cursor;
}

unsigned long XServer::FindWindow(const std::string& title) {
  Display* display = AsDisplay(display_);
  XSync(display, False);
  // Windows of other clients can go while we look at them.
  const auto previous = XSetErrorHandler(IgnoreError);
  const unsigned long found = FindByName(display, DefaultRootWindow(display), title, 0);
  // Errors arrive asynchronously. This sync brings in those of the search while IgnoreError is
  // still installed.
  XSync(display, False);
  XSetErrorHandler(previous);
  return found;
}

bool XServer::SendCloseRequest(unsigned long window) {
  Display* display = AsDisplay(display_);
  XEvent event;
  std::memset(&event, 0, sizeof(event));
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With no event mask the event goes to the client that created the window. A nonzero result
  // means that the event could be encoded for sending, not that the window took it.
  const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
  XSync(display, False);
  return sent;
}

int Xdotool(const std::string& arguments) {
  // A time limit, so that a wait inside xdotool cannot hang a test.
  const std::string command = "timeout 20 xdotool " + arguments + " >/dev/null 2>&1";
  // The shell parses the command, so quoting inside the arguments follows its rules. When the time
  // limit strikes, the status is timeout's own 124.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vx::test
