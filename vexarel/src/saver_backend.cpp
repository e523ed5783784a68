// vexarel's view of the backend: the daemon's window in place of a new one,
// the daemon's input kept away, errors on standard error, the frame rate.
#include "saver_backend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

namespace vexarel {

using vx::backend::Event;
using vx::backend::EventType;
using vx::backend::NativeWindow;

// The real backend is held by reference, so it must outlive this object.
SaverBackend::SaverBackend(vx::backend::Backend& real, NativeWindow given, bool showFps)
    : real_(real), given_(given), showFps_(showFps) {}

NativeWindow SaverBackend::CreateNativeWindow(const vx::backend::WindowDesc& desc) {
  // Only the first call gets the given window, and the description passed with it is ignored.
  // Later calls, or a first call with given_ at 0, make a real window.
  if (given_ != 0 && !givenHandedOut_) {
    givenHandedOut_ = true;
    return given_;
  }
  return real_.CreateNativeWindow(desc);
}

// Clearing given_ also ends the event filter, since Dropped lets everything through once it is 0.
void SaverBackend::DestroyNativeWindow(NativeWindow window) {
  // The adopted window's X window stays; only our hold on it goes.
  if (window == given_) given_ = 0;
  real_.DestroyNativeWindow(window);
}

bool SaverBackend::Dropped(const Event& event) const {
  if (given_ == 0 || event.window != given_) return false;
  switch (event.type) {
    case EventType::Resized:
    case EventType::Exposed:
    case EventType::MouseMove:  // the pointer still tilts the mirror
    case EventType::None:
      return false;
    // Any event type not listed above is withheld, so a new type that the scene needs from the
    // given window must be added to the cases.
    default:
      return true;
  }
}

// Skips withheld events in one call, so false means the real queue ran dry, not that an event was
// dropped.
bool SaverBackend::PollEvent(Event& event) {
  while (real_.PollEvent(event)) {
    if (!Dropped(event)) return true;
  }
  return false;
}

bool SaverBackend::WaitEvent(Event& event, int timeoutMs) {
  if (!real_.WaitEvent(event, timeoutMs)) return false;
  // A dropped event still ends the wait, as a bare wake-up.
  if (Dropped(event)) event = Event{};
  return true;
}

int SaverBackend::ShowMessageBox(const std::string& text, const std::string&, std::uint32_t) {
  std::fprintf(stderr, "vexarel: %s\n", text.c_str());
  return 1;  // OK
}

namespace {

// The smallest rectangle around both; an empty one adds nothing. For {10,10,50,40} and
// {0,560,80,600} it gives {0,10,80,600}, which also takes in the area between them.
vx::backend::FrameRect Union(const vx::backend::FrameRect& a, const vx::backend::FrameRect& b) {
  if (a.x0 >= a.x1 || a.y0 >= a.y1) return b;
  if (b.x0 >= b.x1 || b.y0 >= b.y1) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

}  // namespace

bool SaverBackend::Compose(const void* pixels, std::uint32_t width, std::uint32_t height,
                           std::uint32_t pitch, const vx::backend::FrameRect* part) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  try {
    // At an unchanged size this keeps the old pixels, which a partial copy relies on.
    frame_.resize(count);
  } catch (const std::bad_alloc&) {
    // Callers reject zero sizes, so these zeros can't match a later frame and the next copy is a
    // full one.
    frameWidth_ = frameHeight_ = 0;
    return false;
  }
  std::uint32_t x0 = 0, y0 = 0, x1 = width, y1 = height;
  if (part) {
    x0 = std::min(part->x0, width), x1 = std::min(part->x1, width);
    y0 = std::min(part->y0, height), y1 = std::min(part->y1, height);
  }
  const auto* rows = static_cast<const unsigned char*>(pixels);
  // Testing x0 < x1 keeps the unsigned x1 - x0 from wrapping. Source rows are pitch bytes apart,
  // while rows in frame_ are packed at width pixels.
  for (std::uint32_t y = y0; x0 < x1 && y < y1; ++y) {
    std::memcpy(&frame_[static_cast<std::size_t>(y) * width + x0],
                rows + static_cast<std::size_t>(y) * pitch + std::size_t{x0} * 4u,
                std::size_t{x1 - x0} * 4u);
  }
  const std::string text = fps_.Text();
  DrawFpsText(frame_.data(), static_cast<int>(width), static_cast<int>(height), text);
  int right = 0, top = 0;
  FpsTextBox(static_cast<int>(width), static_cast<int>(height), text, right, top);
  // The box runs from the left edge to `right` and from `top` down to the bottom edge.
  textBox_ = {0, static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(right), height};
  frameWidth_ = width;
  frameHeight_ = height;
  return true;
}

void SaverBackend::PresentFrame(NativeWindow window, const void* pixels, std::uint32_t width,
                                std::uint32_t height, std::uint32_t pitch, bool waitForRefresh) {
  // This path yields no frame id, so the next PresentFrameChange must start from a full copy.
  shownFrame_ = 0;
  // The product is taken in 64 bits: a width of 2^30 times 4 would wrap to 0 in 32 bits and pass
  // the test.
  if (!showFps_ || pixels == nullptr || width == 0 || height == 0 ||
      pitch < std::uint64_t{width} * 4) {
    real_.PresentFrame(window, pixels, width, height, pitch, waitForRefresh);
    return;
  }
  fps_.Frame(std::chrono::steady_clock::now());
  if (!Compose(pixels, width, height, pitch, nullptr)) {
    real_.PresentFrame(window, pixels, width, height, pitch, waitForRefresh);
    return;
  }
  real_.PresentFrame(window, frame_.data(), width, height, width * 4, waitForRefresh);
}

std::uint64_t SaverBackend::PresentFrameChange(NativeWindow window, const void* pixels,
                                               std::uint32_t width, std::uint32_t height,
                                               std::uint32_t pitch, std::uint64_t since,
                                               const vx::backend::FrameRect& changed,
                                               bool waitForRefresh) {
  if (!showFps_ || pixels == nullptr || width == 0 || height == 0 ||
      pitch < std::uint64_t{width} * 4) {
    shownFrame_ = 0;
    return real_.PresentFrameChange(window, pixels, width, height, pitch, since, changed,
                                    waitForRefresh);
  }
  // frame_ holds the frame `since` with the old rate on it: what changed and
  // the old box come from the new frame, then the new rate goes on.
  const bool holds =
      since != 0 && since == shownFrame_ && width == frameWidth_ && height == frameHeight_;
  // Saved before Compose overwrites textBox_. Without it, a shorter text would leave the end of a
  // longer one on screen.
  const vx::backend::FrameRect oldBox = textBox_;
  fps_.Frame(std::chrono::steady_clock::now());
  const vx::backend::FrameRect copy = Union(changed, oldBox);
  if (!Compose(pixels, width, height, pitch, holds ? &copy : nullptr)) {
    shownFrame_ = 0;
    real_.PresentFrame(window, pixels, width, height, pitch, waitForRefresh);
    // Returning 0 gives the caller no frame to build on, matching the cleared shownFrame_.
    return 0;
  }
  // The new text may be wider than the old, so its box is added to what is put.
  const vx::backend::FrameRect put = Union(copy, textBox_);
  shownFrame_ = real_.PresentFrameChange(window, frame_.data(), width, height, width * 4,
                                         holds ? since : 0, put, waitForRefresh);
  return shownFrame_;
}

}  // namespace vexarel
