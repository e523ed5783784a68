// vexarel's view of the backend: the daemon's window in place of a new one,
// the daemon's input kept away, errors on standard error, the frame rate.
#include "saver_backend.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>

namespace vexarel {

using vx::backend::Event;
using vx::backend::EventType;
using vx::backend::NativeWindow;

SaverBackend::SaverBackend(vx::backend::Backend& real, NativeWindow given, bool showFps)
    : real_(real), given_(given), showFps_(showFps) {}

NativeWindow SaverBackend::CreateNativeWindow(const vx::backend::WindowDesc& desc) {
  if (given_ != 0 && !givenHandedOut_) {
    givenHandedOut_ = true;
    return given_;
  }
  return real_.CreateNativeWindow(desc);
}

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
    default:
      return true;
  }
}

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

void SaverBackend::PresentFrame(NativeWindow window, const void* pixels, std::uint32_t width,
                                std::uint32_t height, std::uint32_t pitch, bool waitForRefresh) {
  if (!showFps_ || pixels == nullptr || width == 0 || height == 0 || pitch < width * 4) {
    real_.PresentFrame(window, pixels, width, height, pitch, waitForRefresh);
    return;
  }
  fps_.Frame(std::chrono::steady_clock::now());
  try {
    frame_.resize(static_cast<std::size_t>(width) * height);
  } catch (const std::bad_alloc&) {
    real_.PresentFrame(window, pixels, width, height, pitch, waitForRefresh);
    return;
  }
  const auto* rows = static_cast<const unsigned char*>(pixels);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::memcpy(&frame_[static_cast<std::size_t>(y) * width],
                rows + static_cast<std::size_t>(y) * pitch, width * 4u);
  }
  DrawFpsText(frame_.data(), static_cast<int>(width), static_cast<int>(height), fps_.Text());
  real_.PresentFrame(window, frame_.data(), width, height, width * 4, waitForRefresh);
}

std::uint64_t SaverBackend::PresentFrameChange(NativeWindow window, const void* pixels,
                                               std::uint32_t width, std::uint32_t height,
                                               std::uint32_t pitch, std::uint64_t since,
                                               const vx::backend::FrameRect& changed,
                                               bool waitForRefresh) {
  if (!showFps_) {
    return real_.PresentFrameChange(window, pixels, width, height, pitch, since, changed,
                                    waitForRefresh);
  }
  PresentFrame(window, pixels, width, height, pitch, waitForRefresh);
  return 0;
}

}  // namespace vexarel
