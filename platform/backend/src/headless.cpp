// The headless backend: windows, input, cursors, message boxes and frames
// kept in memory so that tests can script and inspect them.
#include "backend/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

namespace vx::backend {
namespace {

// Button identifiers of the message-box button sets (low four bits of the style).
int FirstButton(std::uint32_t style) {
  // The higher bits of the style play no part: 0x24 & 0x0F is 4, so the answer is 6.
  switch (style & 0x0F) {
    case 2:  // abort, retry, ignore
      return 3;
    case 3:  // yes, no, cancel
    case 4:  // yes, no
      return 6;
    case 5:  // retry, cancel
      return 4;
    default:  // ok, ok/cancel
      return 1;
  }
}

// A hook that keeps waking the program without feeding it anything would
// spin forever; after this many fruitless wakes in a row the wait ends.
constexpr int kMaxFruitlessWakes = 10000;

// By cache lines, whose test the compiler makes a few wide ORs; drawn memory
// says no at its first line that holds colour.
bool AllZero(const std::uint32_t* p, std::size_t count) {
  // Each block of 16 pixels is read as eight 64-bit words, two pixels to a word, and the second
  // loop takes what is left: of 20 pixels, 16 go in one block and 4 singly. Reading through memcpy
  // avoids any demand on alignment.
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    std::uint64_t any = 0;
    for (std::size_t k = 0; k < 16; k += 2) {
      std::uint64_t word;
      std::memcpy(&word, p + i + k, sizeof word);
      any |= word;
    }
    if (any) return false;
  }
  for (; i < count; ++i) {
    if (p[i]) return false;
  }
  return true;
}

// Copies `count` pixels into zeroed `to`, leaving alone each page of `to`
// whose pixels are all 0 in `from`: those pages are then never touched. The
// black around what a first frame draws is most of it.
void CopyIntoZeroed(std::uint32_t* to, const std::uint32_t* from, std::size_t count) {
  constexpr std::uintptr_t kPage = 4096;
  std::size_t i = 0;
  while (i < count) {
    // Each run stops at the end of the page that to + i lies in, as (at | 4095) + 1 is the next
    // page's address. From 0x1F00 that is 0x2000, so 256 bytes or 64 pixels go first, then 1024
    // pixels a page. Pages are those of the target, because it is the target's memory that is to
    // stay untouched.
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(to + i);
    const std::size_t n =
        std::min<std::size_t>(count - i, ((at | (kPage - 1)) + 1 - at) / sizeof(std::uint32_t));
    if (!AllZero(from + i, n)) std::memcpy(to + i, from + i, n * sizeof(std::uint32_t));
    i += n;
  }
}

}  // namespace

FramePixels& FramePixels::operator=(const FramePixels& other) {
  // AssignZeros frees the old pixels before the copy, so assigning an object to itself would lose
  // them without this test.
  if (this == &other) return *this;
  AssignZeros(other.size_);
  if (size_ > 0) std::memcpy(data(), other.data(), size_ * sizeof(std::uint32_t));
  return *this;
}

// The old pixels are released before the new ones are asked for, so the two never take up memory
// together and a failed allocation leaves the object empty, not half set. calloc can hand out
// large blocks as zero pages not yet backed by memory, which is what CopyIntoZeroed preserves;
// filling by hand would touch every page.
void FramePixels::AssignZeros(std::size_t count) {
  pixels_.reset();
  size_ = 0;
  if (count == 0) return;
  auto* p = static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t)));
  if (!p) throw std::bad_alloc();
  pixels_.reset(p);
  size_ = count;
}

bool operator==(const FramePixels& a, const std::vector<std::uint32_t>& b) {
  // The sizes are compared first because std::equal reads as many pixels from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const FramePixels& a, const FramePixels& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

HeadlessBackend::HeadlessBackend() {
  Reset();
}

DisplayInfo HeadlessBackend::DefaultDisplay() {
  DisplayInfo display;
  display.name = "Headless display";
  display.desktop = {1280, 720, 60, 22};
  // Eight modes in all: the four sizes in format 22, then the same four in format 23.
  for (std::uint32_t format : {22u, 23u}) {
    for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}, {1280u, 720u}}) {
      display.modes.push_back({w, h, 60, format});
    }
  }
  return display;
}

// Puts back the default display and drops windows, events, hooks, answers and counts. The counters
// for window and frame ids are left running, so an id kept from before a reset does not come to
// name something new.
void HeadlessBackend::Reset() {
  displays_ = {DefaultDisplay()};
  windows_.clear();
  events_.clear();
  idleHook_ = nullptr;
  presentHook_ = nullptr;
  fruitlessWakes_ = 0;
  pointerX_ = 0;
  pointerY_ = 0;
  answers_.clear();
  boxHook_ = nullptr;
  boxes_.clear();
  starvedWaits_ = 0;
  unscriptedBoxes_ = 0;
}

void HeadlessBackend::SetDisplays(std::vector<DisplayInfo> displays) {
  displays_ = std::move(displays);
}

void HeadlessBackend::QueueEvent(const Event& event) {
  events_.push_back(event);
}

void HeadlessBackend::QueueMouseMove(NativeWindow window, int x, int y) {
  // The pointer is kept in screen coordinates and the event in window ones: for a window at 100,
  // 50 a move to 10, 20 puts the pointer at 110, 70. For an unknown window the pointer stays put,
  // but the event is queued all the same.
  if (const HeadlessWindow* w = Window(window)) {
    SetPointer(w->desc.x + x, w->desc.y + y);
  }
  Event event;
  event.type = EventType::MouseMove;
  event.window = window;
  event.x = x;
  event.y = y;
  QueueEvent(event);
}

void HeadlessBackend::SetIdleHook(IdleHook hook) {
  idleHook_ = std::move(hook);
}

void HeadlessBackend::SetPresentHook(PresentHook hook) {
  presentHook_ = std::move(hook);
}

void HeadlessBackend::SetPointer(int x, int y) {
  pointerX_ = x;
  pointerY_ = y;
}

void HeadlessBackend::QueueMessageBoxAnswer(int answer) {
  answers_.push_back(answer);
}

void HeadlessBackend::SetMessageBoxHook(MessageBoxHook hook) {
  boxHook_ = std::move(hook);
}

const HeadlessWindow* HeadlessBackend::Window(NativeWindow window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

HeadlessWindow* HeadlessBackend::Find(NativeWindow window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

std::vector<NativeWindow> HeadlessBackend::Windows() const {
  std::vector<NativeWindow> all;
  for (const auto& [id, w] : windows_) all.push_back(id);
  return all;
}

NativeWindow HeadlessBackend::CreateNativeWindow(const WindowDesc& desc) {
  NativeWindow id = nextWindow_++;
  HeadlessWindow& w = windows_[id];
  w.desc = desc;
  return id;
}

void HeadlessBackend::DestroyNativeWindow(NativeWindow window) {
  windows_.erase(window);
  // Events still queued for the window have nowhere to go.
  std::erase_if(events_, [window](const Event& e) { return e.window == window; });
}

void HeadlessBackend::SetWindowVisible(NativeWindow window, bool visible) {
  if (HeadlessWindow* w = Find(window)) {
    w->desc.visible = visible;
    // Hiding takes the focus away; showing does not give it back, which is left to RaiseAndFocus.
    if (!visible) w->focused = false;
  }
}

void HeadlessBackend::SetWindowBounds(NativeWindow window, int x, int y, int width, int height) {
  if (HeadlessWindow* w = Find(window)) {
    w->desc.x = x;
    w->desc.y = y;
    w->desc.width = width;
    w->desc.height = height;
  }
}

void HeadlessBackend::SetWindowMinimized(NativeWindow window, bool minimized) {
  if (HeadlessWindow* w = Find(window)) {
    w->minimized = minimized;
    if (minimized) w->focused = false;
  }
}

void HeadlessBackend::SetWindowTitle(NativeWindow window, const std::string& title) {
  if (HeadlessWindow* w = Find(window)) w->desc.title = title;
}

// Checks everything before it writes, so a refusal leaves the window as it was. The desktop's size
// passes with any format; another size must be among the modes, with the same format unless the
// request's format is 0. On the default display 800 by 600 passes with format 0, 22 or 23 and
// fails with 21. Leaving full screen ignores the display and mode and keeps the last ones on
// record.
bool HeadlessBackend::SetWindowFullscreen(NativeWindow window, bool fullscreen, int display,
                                          const DisplayMode& mode) {
  HeadlessWindow* w = Find(window);
  if (!w) return false;
  if (fullscreen) {
    if (display < 0 || static_cast<std::size_t>(display) >= displays_.size()) return false;
    const DisplayInfo& d = displays_[display];
    bool known = mode.width == d.desktop.width && mode.height == d.desktop.height;
    for (const DisplayMode& m : d.modes) {
      known = known || (m.width == mode.width && m.height == mode.height &&
                        (mode.format == 0 || m.format == mode.format));
    }
    if (!known) return false;
    w->fullscreenDisplay = display;
    w->fullscreenMode = mode;
  }
  w->fullscreen = fullscreen;
  return true;
}

void HeadlessBackend::RaiseAndFocus(NativeWindow window) {
  HeadlessWindow* target = Find(window);
  if (!target) return;
  // Cleared on all windows first, so that at most one has the focus.
  for (auto& [id, w] : windows_) w.focused = false;
  target->focused = true;
  target->minimized = false;
}

bool HeadlessBackend::PollEvent(Event& event) {
  // The hook gets false from a poll and true from an endless wait. Its result is ignored here:
  // only what it has queued counts, hence the second look at the queue.
  if (events_.empty() && idleHook_) idleHook_(false);
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

// Queued events come first. With none queued, a limit of 0 or more ends the wait without running
// the hook; only a negative one, a wait without end, asks the hook for input.
bool HeadlessBackend::WaitEvent(Event& event, int timeoutMs) {
  if (!events_.empty()) {
    fruitlessWakes_ = 0;
    return PollEvent(event);
  }
  if (timeoutMs >= 0) return false;  // virtual time: the limit passes at once
  if (!idleHook_) {
    ++starvedWaits_;
    std::fprintf(stderr,
                 "headless backend: the program waits for input but nothing is scripted; "
                 "ending the wait\n");
    return false;
  }
  // A hook that returns false ends the wait on purpose, so it is not counted as starved.
  if (!idleHook_(true)) return false;
  if (!events_.empty()) {
    fruitlessWakes_ = 0;
    event = events_.front();
    events_.pop_front();
    return true;
  }
  // Counts wakes in a row without an event, and the 10001st ends the wait. An event delivered by
  // WaitEvent starts the count over.
  if (++fruitlessWakes_ > kMaxFruitlessWakes) {
    ++starvedWaits_;
    fruitlessWakes_ = 0;
    std::fprintf(stderr,
                 "headless backend: the idle hook keeps waking the program without input; "
                 "ending the wait\n");
    return false;
  }
  event = Event{};  // woken: the hook may have posted messages
  return true;
}

void HeadlessBackend::PointerPosition(int& x, int& y) {
  x = pointerX_;
  y = pointerY_;
}

void HeadlessBackend::SetSystemCursorVisible(NativeWindow window, bool visible) {
  if (HeadlessWindow* w = Find(window)) w->systemCursorVisible = visible;
}

void HeadlessBackend::SetSystemCursorShape(NativeWindow window, SystemCursorShape shape) {
  if (HeadlessWindow* w = Find(window)) w->systemCursorShape = shape;
}

void HeadlessBackend::SetColorCursor(NativeWindow window, const std::uint32_t* argb, int width,
                                     int height, int hotX, int hotY) {
  HeadlessWindow* w = Find(window);
  // Bad input leaves the previous cursor in place.
  if (!w || !argb || width <= 0 || height <= 0) return;
  w->colorCursor.width = width;
  w->colorCursor.height = height;
  w->colorCursor.hotX = hotX;
  w->colorCursor.hotY = hotY;
  // The pixels are copied, so the caller's array need not outlive the call; rows are taken as
  // lying directly one after another.
  w->colorCursor.argb.assign(argb, argb + static_cast<std::size_t>(width) * height);
}

void HeadlessBackend::SetColorCursorVisible(NativeWindow window, bool visible) {
  if (HeadlessWindow* w = Find(window)) w->colorCursorVisible = visible;
}

int HeadlessBackend::ShowMessageBox(const std::string& text, const std::string& caption,
                                    std::uint32_t style) {
  // The box is remembered by index because boxes shown from the hook grow the vector, which can
  // move its elements and leave a reference dangling.
  std::size_t index = boxes_.size();
  boxes_.push_back({text, caption, style, 0});
  if (boxHook_) {
    MessageBoxRecord copy = boxes_[index];  // the hook may show further boxes
    boxHook_(copy);
  }
  int answer;
  // Read only after the hook has run, so the hook can still queue the answer to this very box.
  // Boxes it shows itself take their answers from the front of the queue before this one does.
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  } else {
    ++unscriptedBoxes_;
    answer = FirstButton(style);
  }
  boxes_[index].answer = answer;
  return answer;
}

// Copies a frame into the window's record and returns its new id, or 0 when it is refused. A null
// part means the whole frame; a part is honoured only if the size is unchanged, since otherwise
// there are no older pixels to keep around it.
std::uint64_t HeadlessBackend::Capture(NativeWindow window, const void* pixels, std::uint32_t width,
                                       std::uint32_t height, std::uint32_t pitch,
                                       const FrameRect* part) {
  HeadlessWindow* w = Find(window);
  // A row must hold all its pixels: 640 wide needs a pitch of at least 2560 bytes. The product is
  // taken in 64 bits so that a huge width cannot wrap and pass.
  if (!w || !pixels || pitch < std::uint64_t{width} * 4u) return 0;
  CapturedFrame& frame = w->frame;
  const std::size_t count = static_cast<std::size_t>(width) * height;
  const auto* bytes = static_cast<const std::uint8_t*>(pixels);
  // Has to be worked out before the new width and height overwrite the old ones below.
  const bool same = frame.width == width && frame.height == height && frame.pixels.size() == count;
  frame.width = width;
  frame.height = height;
  frame.copied = {0, 0, width, height};
  if (!same) {
    // A new size: the frame starts black, and only what is not is copied.
    frame.pixels.AssignZeros(count);
    // Rows without padding form one unbroken run, which can be copied page by page; with padding
    // each row is copied by itself to drop it.
    if (pitch == width * 4u) {
      CopyIntoZeroed(frame.pixels.data(), static_cast<const std::uint32_t*>(pixels), count);
    } else {
      for (std::uint32_t row = 0; row < height; ++row) {
        std::memcpy(frame.pixels.data() + static_cast<std::size_t>(row) * width,
                    bytes + static_cast<std::size_t>(row) * pitch, std::size_t{width} * 4u);
      }
    }
  } else {
    std::uint32_t x0 = 0, y0 = 0, x1 = width, y1 = height;
    if (part) {
      // The part is cut to the frame, its far edges being exclusive: in a frame 640 wide, columns
      // 600 to 700 become 600 to 640, so 160 bytes a row. If nothing is left, no pixel is copied,
      // yet the frame still counts and gets a new id.
      x0 = std::min(part->x0, width), x1 = std::min(part->x1, width);
      y0 = std::min(part->y0, height), y1 = std::min(part->y1, height);
      frame.copied = x0 < x1 && y0 < y1 ? FrameRect{x0, y0, x1, y1} : FrameRect{};
    }
    for (std::uint32_t row = y0; x0 < x1 && row < y1; ++row) {
      std::memcpy(frame.pixels.data() + static_cast<std::size_t>(row) * width + x0,
                  bytes + static_cast<std::size_t>(row) * pitch + std::size_t{x0} * 4u,
                  std::size_t{x1 - x0} * 4u);
    }
  }
  ++frame.count;
  // One counter serves all windows, so an id from one window does not match the frame held by
  // another.
  frame.id = ++lastFrameId_;
  return frame.id;
}

void HeadlessBackend::PresentFrame(NativeWindow window, const void* pixels, std::uint32_t width,
                                   std::uint32_t height, std::uint32_t pitch,
                                   bool /*waitForRefresh*/) {
  if (Capture(window, pixels, width, height, pitch, nullptr) != 0 && presentHook_) {
    presentHook_(window);
  }
}

std::uint64_t HeadlessBackend::PresentFrameChange(NativeWindow window, const void* pixels,
                                                  std::uint32_t width, std::uint32_t height,
                                                  std::uint32_t pitch, std::uint64_t since,
                                                  const FrameRect& changed,
                                                  bool /*waitForRefresh*/) {
  const HeadlessWindow* w = Find(window);
  // Copying just the changed part is right only on top of the frame that since names. If the
  // window holds frame 9 and the caller says 7, the changes of 8 and 9 may lie elsewhere, so the
  // whole frame is copied. 0, the result of a refused capture, never counts as held.
  const bool holds = w && since != 0 && w->frame.id == since;
  const std::uint64_t id =
      Capture(window, pixels, width, height, pitch, holds ? &changed : nullptr);
  // The hook may close the window; the id stays what it was.
  if (id != 0 && presentHook_) presentHook_(window);
  return id;
}

}  // namespace vx::backend
