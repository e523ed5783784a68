// The outside world as the platform stand-ins see it: displays, native windows,
// input events, the pointer, cursors, message boxes and finished frames.
// The headless backend implements all of it in memory; the SDL2 backend on a
// real display. Exactly one backend is current at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vx::backend {

using NativeWindow = std::uint64_t;  // 0 means none

// A display mode. `format` is the device API's format number
// (22 for 32-bit X8R8G8B8, 23 for R5G6B5, ...); the backend only carries it.
struct DisplayMode {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t refreshRate = 0;  // Hz, 0 when unknown
  std::uint32_t format = 0;
};

struct DisplayInfo {
  std::string name;
  int x = 0;  // position of the display on the virtual desktop
  int y = 0;
  DisplayMode desktop;
  std::vector<DisplayMode> modes;  // every full-screen mode, refresh rates included
};

enum class EventType {
  None,
  KeyDown,  // virtualKey set; altDown for a system key
  KeyUp,
  Char,        // character in `character`
  MouseMove,   // x, y in client coordinates
  ButtonDown,  // button, x, y
  ButtonUp,
  FocusGained,
  FocusLost,
  Minimized,
  Restored,
  Resized,         // x, y carry the new client width and height
  CloseRequested,  // the desktop asks the window to close
  Exposed,
};

enum class MouseButton { Left, Right, Middle };

struct Event {
  EventType type = EventType::None;
  NativeWindow window = 0;
  std::uint32_t virtualKey = 0;  // the platform's virtual-key code
  std::uint32_t character = 0;
  bool altDown = false;
  bool repeat = false;
  MouseButton button = MouseButton::Left;
  int x = 0;
  int y = 0;
};

struct WindowDesc {
  std::string title;
  int x = 0;  // the client area on the virtual desktop: the native window holds
  int y = 0;  // the pixels, window frames and menu bars are kept by the caller
  int width = 0;
  int height = 0;
  bool visible = false;
};

// Columns [x0, x1) and rows [y0, y1) of a frame; empty when x0 >= x1 or y0 >= y1.
struct FrameRect {
  std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Shapes of the system cursor a window can show.
enum class SystemCursorShape { Arrow, SizeAll, Other };

class Backend {
 public:
  virtual ~Backend() = default;

  virtual const char* Name() const = 0;  // "headless", "sdl"

  // Displays, in adapter order. An empty list means no display can be reached.
  virtual std::vector<DisplayInfo> Displays() = 0;

  // Native windows.
  virtual NativeWindow CreateNativeWindow(const WindowDesc& desc) = 0;
  virtual void DestroyNativeWindow(NativeWindow window) = 0;
  virtual void SetWindowVisible(NativeWindow window, bool visible) = 0;
  virtual void SetWindowBounds(NativeWindow window, int x, int y, int width, int height) = 0;
  virtual void SetWindowTitle(NativeWindow window, const std::string& title) = 0;
  // Full screen at the given mode on the given display, or back to windowed.
  virtual bool SetWindowFullscreen(NativeWindow window, bool fullscreen, int display,
                                   const DisplayMode& mode) = 0;
  virtual void RaiseAndFocus(NativeWindow window) = 0;
  virtual void SetWindowMinimized(NativeWindow /*window*/, bool /*minimized*/) {}

  // Input. PollEvent never waits; WaitEvent waits up to timeoutMs (negative: no limit)
  // and returns false when nothing arrived.
  virtual bool PollEvent(Event& event) = 0;
  virtual bool WaitEvent(Event& event, int timeoutMs) = 0;

  // The pointer in desktop coordinates.
  virtual void PointerPosition(int& x, int& y) = 0;

  // Cursors: the system cursor over a window, and the device's colour cursor
  // (ARGB pixels, rows top-down).
  virtual void SetSystemCursorVisible(NativeWindow window, bool visible) = 0;
  virtual void SetSystemCursorShape(NativeWindow /*window*/, SystemCursorShape /*shape*/) {}
  virtual void SetColorCursor(NativeWindow window, const std::uint32_t* argb, int width, int height,
                              int hotX, int hotY) = 0;
  virtual void SetColorCursorVisible(NativeWindow window, bool visible) = 0;

  // A modal message box. `style` carries the platform's button and icon bits;
  // the result is the platform's button identifier (1 OK, 2 Cancel, 6 Yes, 7 No).
  virtual int ShowMessageBox(const std::string& text, const std::string& caption,
                             std::uint32_t style) = 0;

  // A finished frame for a window: 32-bit X8R8G8B8 pixels, rows top-down,
  // `pitch` in bytes. With `waitForRefresh` the call paces to the display's refresh.
  virtual void PresentFrame(NativeWindow window, const void* pixels, std::uint32_t width,
                            std::uint32_t height, std::uint32_t pitch, bool waitForRefresh) = 0;
  // The same for a frame that differs from the window's frame `since` (an id
  // this call returned before) at most within `changed`. While the window
  // still holds that frame a backend may put only the changed part; it puts
  // the whole otherwise, and for `since` 0. Returns the id of the frame the
  // window now holds, 0 when the backend keeps none: a backend that always
  // puts the whole frame needs nothing more than this default.
  virtual std::uint64_t PresentFrameChange(NativeWindow window, const void* pixels,
                                           std::uint32_t width, std::uint32_t height,
                                           std::uint32_t pitch, std::uint64_t since,
                                           const FrameRect& changed, bool waitForRefresh) {
    (void)since;
    (void)changed;
    PresentFrame(window, pixels, width, height, pitch, waitForRefresh);
    return 0;
  }

  // OpenGL on a window, for the hardware device. A backend without it keeps
  // these defaults ("not available"); the device then draws offscreen and
  // hands its frames to PresentFrame. The context is the backend's own
  // handle, a core-profile context of at least `major`.`minor`.
  virtual void* CreateGLContext(NativeWindow /*window*/, int /*major*/, int /*minor*/) {
    return nullptr;
  }
  virtual void DestroyGLContext(void* /*context*/) {}
  // Makes the context current on the window; false when it cannot be.
  virtual bool MakeGLCurrent(NativeWindow /*window*/, void* /*context*/) { return false; }
  // Shows the window's back buffer, waiting for `interval` refreshes (0: at once).
  virtual void SwapGLWindow(NativeWindow /*window*/, int /*interval*/) {}
  // The window's drawable in pixels; 0 x 0 when unknown.
  virtual void GLDrawableSize(NativeWindow /*window*/, int& width, int& height) {
    width = 0;
    height = 0;
  }
};

// The current backend. Until one is set, the headless backend is current.
Backend& Current();
void SetCurrent(Backend* backend);  // nullptr restores the headless backend

}  // namespace vx::backend
