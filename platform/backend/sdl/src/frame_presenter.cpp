// Frames go through an SDL_Renderer and one streaming texture, kept while the
// frame size stays. With waitForRefresh the renderer syncs to the display, and
// a sleep on the monotonic clock caps the rate where sync is not honoured
// (virtual servers), so no frame comes sooner than one refresh after the last.
#include "frame_presenter.h"

#include <cerrno>
#include <ctime>

#include "display_modes.h"

namespace vx::backend::sdl {
namespace {

constexpr std::int64_t kNanosPerSecond = 1000000000;
// Frames larger than this are refused before any allocation.
constexpr std::uint32_t kMaxFrameSide = 16384;

std::int64_t MonotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNanosPerSecond + now.tv_nsec;
}

void SleepUntil(std::int64_t deadlineNs) {
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(deadlineNs / kNanosPerSecond);
  deadline.tv_nsec = static_cast<long>(deadlineNs % kNanosPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace

FramePresenter::FramePresenter(SDL_Window* window) : window_(window) {}

FramePresenter::~FramePresenter() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
}

bool FramePresenter::EnsureRenderer(bool vsync) {
  if (renderer_ == nullptr) {
    renderer_ = SDL_CreateRenderer(window_, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (renderer_ == nullptr) return false;
    vsync_ = vsync;
  } else if (vsync != vsync_) {
    // Not every renderer can change this; pacing below covers the rest.
    SDL_RenderSetVSync(renderer_, vsync ? 1 : 0);
    vsync_ = vsync;
  }
  return true;
}

bool FramePresenter::EnsureTexture(std::uint32_t width, std::uint32_t height) {
  if (texture_ != nullptr && width == textureWidth_ && height == textureHeight_) return true;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  // SDL's RGB888 is 32 bits per pixel with the top byte unused: X8R8G8B8.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                               static_cast<int>(width), static_cast<int>(height));
  textureWidth_ = texture_ != nullptr ? width : 0;
  textureHeight_ = texture_ != nullptr ? height : 0;
  return texture_ != nullptr;
}

void FramePresenter::PaceToRefresh() {
  std::uint32_t refresh = kDefaultRefreshRate;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    refresh = static_cast<std::uint32_t>(mode.refresh_rate);
  }
  const std::int64_t period = kNanosPerSecond / refresh;
  // With working sync the present itself returned at the refresh, so this
  // sleeps for next to nothing; without it, it holds the frame back.
  if (lastPresentNs_ != 0 && MonotonicNow() < lastPresentNs_ + period) {
    SleepUntil(lastPresentNs_ + period);
  }
  lastPresentNs_ = MonotonicNow();
}

bool FramePresenter::Present(const void* pixels, std::uint32_t width, std::uint32_t height,
                             std::uint32_t pitch, bool waitForRefresh) {
  if (pixels == nullptr || width == 0 || height == 0 || width > kMaxFrameSide ||
      height > kMaxFrameSide || pitch < width * 4 || pitch > 0x7FFFFFFFu) {
    return false;
  }
  if (!EnsureRenderer(waitForRefresh) || !EnsureTexture(width, height)) return false;
  if (SDL_UpdateTexture(texture_, nullptr, pixels, static_cast<int>(pitch)) != 0) return false;
  SDL_RenderClear(renderer_);
  // The frame fills the window's client area, stretched if the sizes differ.
  if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) return false;
  SDL_RenderPresent(renderer_);
  if (waitForRefresh) {
    PaceToRefresh();
  } else {
    lastPresentNs_ = 0;
  }
  return true;
}

}  // namespace vx::backend::sdl
