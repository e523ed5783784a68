// The headless backend: a virtual desktop in memory with scripted input,
// scripted message-box answers and captured frames. Tests drive and inspect
// the program through it; it is the current backend until another is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/backend.h"

namespace vx::backend {

// A captured frame's pixels, in zeroed memory from calloc: memory fresh from
// the system stays untouched until written, so a frame of a new size costs
// first touches only where it is not black. Reads like a vector.
class FramePixels {
 public:
  using value_type = std::uint32_t;
  using iterator = std::uint32_t*;
  using const_iterator = const std::uint32_t*;

  FramePixels() = default;
  FramePixels(const FramePixels& other) { *this = other; }
  FramePixels(FramePixels&&) noexcept = default;
  FramePixels& operator=(const FramePixels& other);
  FramePixels& operator=(FramePixels&&) noexcept = default;

  // `count` pixels, all 0; throws std::bad_alloc when memory runs out.
  void AssignZeros(std::size_t count);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint32_t* data() { return pixels_.get(); }
  const std::uint32_t* data() const { return pixels_.get(); }
  std::uint32_t& operator[](std::size_t i) { return pixels_.get()[i]; }
  const std::uint32_t& operator[](std::size_t i) const { return pixels_.get()[i]; }
  iterator begin() { return data(); }
  iterator end() { return data() + size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return data() + size_; }
  operator std::vector<std::uint32_t>() const { return {begin(), end()}; }

  friend bool operator==(const FramePixels& a, const std::vector<std::uint32_t>& b);
  friend bool operator==(const FramePixels& a, const FramePixels& b);

 private:
  struct Free {
    void operator()(std::uint32_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint32_t[], Free> pixels_;
  std::size_t size_ = 0;
};

struct CapturedFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FramePixels pixels;       // X8R8G8B8, rows top-down, packed
  std::uint64_t count = 0;  // frames presented to the window so far
  std::uint64_t id = 0;     // which frame this is, unique to the backend; 0 before any
  FrameRect copied;         // what the last present copied: all of a whole frame
};

struct CursorImage {
  int width = 0;
  int height = 0;
  int hotX = 0;
  int hotY = 0;
  std::vector<std::uint32_t> argb;  // rows top-down
};

// Everything the backend knows about one of its windows.
struct HeadlessWindow {
  WindowDesc desc;  // x, y, width, height: the client area on the desktop
  bool fullscreen = false;
  int fullscreenDisplay = 0;
  DisplayMode fullscreenMode;
  bool focused = false;
  bool minimized = false;
  bool systemCursorVisible = true;
  SystemCursorShape systemCursorShape = SystemCursorShape::Arrow;
  bool colorCursorVisible = false;
  CursorImage colorCursor;
  CapturedFrame frame;
};

struct MessageBoxRecord {
  std::string text;
  std::string caption;
  std::uint32_t style = 0;
  int answer = 0;
};

class HeadlessBackend final : public Backend {
 public:
  // Runs whenever the program looks for input and none is queued: `waiting`
  // is true when it would block, false when it only polls. It may queue
  // events or post messages; returning false from a wait ends the wait for
  // good (a waiting message loop then sees the quit message). A wait with no
  // hook, or one whose hook keeps feeding nothing, also ends and is counted
  // in StarvedWaits(), so a test never hangs.
  using IdleHook = std::function<bool(bool waiting)>;
  // Runs after every presented frame (the frame is already captured).
  using PresentHook = std::function<void(NativeWindow window)>;
  // Runs while a message box is up, as its own message loop would; it may
  // send or post messages and queue further answers.
  using MessageBoxHook = std::function<void(const MessageBoxRecord& box)>;

  HeadlessBackend();

  // Back to the start state: one 1280x720 display, no windows, no events,
  // no answers, no hooks, the pointer at (0, 0), counters cleared.
  void Reset();

  // --- scripting ---
  void SetDisplays(std::vector<DisplayInfo> displays);
  static DisplayInfo DefaultDisplay();
  void QueueEvent(const Event& event);
  // Queues a motion event for `window` and moves the pointer there
  // (client coordinates of that window).
  void QueueMouseMove(NativeWindow window, int x, int y);
  void SetIdleHook(IdleHook hook);
  void SetPresentHook(PresentHook hook);
  void SetPointer(int x, int y);  // desktop coordinates
  void QueueMessageBoxAnswer(int answer);
  void SetMessageBoxHook(MessageBoxHook hook);

  // --- inspection ---
  const HeadlessWindow* Window(NativeWindow window) const;  // nullptr when unknown
  std::vector<NativeWindow> Windows() const;                // live windows, oldest first
  std::size_t PendingEvents() const { return events_.size(); }
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }
  // Waits that found neither an event nor a hook to feed one.
  std::uint64_t StarvedWaits() const { return starvedWaits_; }
  // Boxes answered without a scripted answer (they get their first button).
  std::uint64_t UnscriptedBoxes() const { return unscriptedBoxes_; }

  // --- Backend ---
  const char* Name() const override { return "headless"; }
  std::vector<DisplayInfo> Displays() override { return displays_; }
  NativeWindow CreateNativeWindow(const WindowDesc& desc) override;
  void DestroyNativeWindow(NativeWindow window) override;
  void SetWindowVisible(NativeWindow window, bool visible) override;
  void SetWindowBounds(NativeWindow window, int x, int y, int width, int height) override;
  void SetWindowMinimized(NativeWindow window, bool minimized) override;
  void SetWindowTitle(NativeWindow window, const std::string& title) override;
  bool SetWindowFullscreen(NativeWindow window, bool fullscreen, int display,
                           const DisplayMode& mode) override;
  void RaiseAndFocus(NativeWindow window) override;
  bool PollEvent(Event& event) override;
  // With no time limit and nothing queued, runs the idle hook; when the hook
  // posted messages instead of queuing events, returns an event of type None.
  bool WaitEvent(Event& event, int timeoutMs) override;
  void PointerPosition(int& x, int& y) override;
  void SetSystemCursorVisible(NativeWindow window, bool visible) override;
  void SetSystemCursorShape(NativeWindow window, SystemCursorShape shape) override;
  void SetColorCursor(NativeWindow window, const std::uint32_t* argb, int width, int height,
                      int hotX, int hotY) override;
  void SetColorCursorVisible(NativeWindow window, bool visible) override;
  int ShowMessageBox(const std::string& text, const std::string& caption,
                     std::uint32_t style) override;
  void PresentFrame(NativeWindow window, const void* pixels, std::uint32_t width,
                    std::uint32_t height, std::uint32_t pitch, bool waitForRefresh) override;
  // Copies only the changed part when the window still holds frame `since`.
  std::uint64_t PresentFrameChange(NativeWindow window, const void* pixels, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t pitch, std::uint64_t since,
                                   const FrameRect& changed, bool waitForRefresh) override;

 private:
  HeadlessWindow* Find(NativeWindow window);
  // Captures a frame (only `changed` of it when `part`) and returns its id.
  std::uint64_t Capture(NativeWindow window, const void* pixels, std::uint32_t width,
                        std::uint32_t height, std::uint32_t pitch, const FrameRect* part);

  std::vector<DisplayInfo> displays_;
  std::map<NativeWindow, HeadlessWindow> windows_;
  NativeWindow nextWindow_ = 1;
  std::uint64_t lastFrameId_ = 0;  // kept over Reset(), so that an id never comes back
  std::deque<Event> events_;
  IdleHook idleHook_;
  PresentHook presentHook_;
  int fruitlessWakes_ = 0;
  int pointerX_ = 0;
  int pointerY_ = 0;
  std::deque<int> answers_;
  MessageBoxHook boxHook_;
  std::vector<MessageBoxRecord> boxes_;
  std::uint64_t starvedWaits_ = 0;
  std::uint64_t unscriptedBoxes_ = 0;
};

// The process's headless backend (also current while no other is set).
HeadlessBackend& Headless();

}  // namespace vx::backend
