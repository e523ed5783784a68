// Frames are copied into the window's surface and shown by SDL_UpdateWindowSurface,
// which on X11 is one shared-memory image put (the hint set in open.cpp keeps
// SDL from putting an OpenGL renderer behind the surface: under a virtual
// server that renderer is Mesa's software OpenGL, which cost more than the
// frame itself). Where the driver has no window surface, an SDL_Renderer with
// one streaming texture shows them. With waitForRefresh a sleep on the
// monotonic clock holds frames to the refresh's beat, so they come at the
// refresh rate whether or not the driver syncs.
#include "frame_presenter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// Copies the rows of `from` into `to` where they differ (all of them when
// `whole`) and returns the rectangle that holds every change, empty when none.
// Rows are compared in blocks of 16 pixels from both ends, so a row's
// unchanged margins cost one comparison each, not a copy.
SDL_Rect CopyChanged(const std::uint8_t* from, std::size_t fromPitch, std::uint8_t* to,
                     std::size_t toPitch, std::uint32_t width, std::uint32_t height, bool whole) {
  constexpr std::uint32_t kBlock = 16;
  const std::uint32_t blocks = (width + kBlock - 1) / kBlock;
  std::uint32_t top = height, bottom = 0, left = width, right = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = from + y * fromPitch;
    std::uint8_t* dst = to + y * toPitch;
    auto blockBytes = [&](std::uint32_t b) {
      return static_cast<std::size_t>(std::min(kBlock, width - b * kBlock)) * 4;
    };
    auto differs = [&](std::uint32_t b) {
      const std::size_t at = static_cast<std::size_t>(b) * kBlock * 4;
      return std::memcmp(src + at, dst + at, blockBytes(b)) != 0;
    };
    std::uint32_t first = 0, last = blocks - 1;
    if (!whole) {
      while (first < blocks && !differs(first)) ++first;
      if (first == blocks) continue;
      while (last > first && !differs(last)) --last;
    }
    const std::size_t at = static_cast<std::size_t>(first) * kBlock * 4;
    const std::size_t end = static_cast<std::size_t>(last) * kBlock * 4 + blockBytes(last);
    std::memcpy(dst + at, src + at, end - at);
    top = std::min(top, y);
    bottom = y + 1;
    left = std::min(left, first * kBlock);
    right = std::max(right, static_cast<std::uint32_t>(end / 4));
  }
  if (top >= bottom) return SDL_Rect{0, 0, 0, 0};
  return SDL_Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                  static_cast<int>(bottom - top)};
}

}  // namespace

std::int64_t NextFrameSlot(std::int64_t lastNs, std::int64_t nowNs, std::int64_t period) {
  if (lastNs == 0 || period <= 0) return nowNs;
  const std::int64_t due = lastNs + period;
  return nowNs - due < period ? due : nowNs;
}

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
    // Not every renderer can change this; pacing covers the rest.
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
  const std::int64_t now = MonotonicNow();
  lastSlotNs_ = NextFrameSlot(lastSlotNs_, now, period);
  if (now < lastSlotNs_) SleepUntil(lastSlotNs_);
}

bool FramePresenter::PresentToSurface(const void* pixels, std::uint32_t width, std::uint32_t height,
                                      std::uint32_t pitch, const FrameRect* changed) {
  // SDL remakes the surface after the window changed size.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) {
    surfaceFailed_ = true;
    return false;
  }
  const bool sameSize =
      surface->w == static_cast<int>(width) && surface->h == static_cast<int>(height);
  if (sameSize && surface->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_MUSTLOCK(surface)) {
    // The usual case: the window's own pixel layout. A new surface, or a
    // window that lost its picture, takes the frame whole; otherwise only
    // the rectangle around what changed is copied and put, which spares the
    // X server most of the frame (the mirror's surroundings stay black).
    const bool whole = wholeNext_ || surface->pixels != lastSurfacePixels_;
    wholeNext_ = false;
    lastSurfacePixels_ = surface->pixels;
    // When the caller knows what changed, only that part is looked at.
    std::uint32_t x0 = 0, y0 = 0, x1 = width, y1 = height;
    if (changed && !whole) {
      x0 = std::min(changed->x0, width), x1 = std::min(changed->x1, width);
      y0 = std::min(changed->y0, height), y1 = std::min(changed->y1, height);
      if (x0 >= x1 || y0 >= y1) return true;  // the window already shows this frame
    }
    const std::size_t toPitch = static_cast<std::size_t>(surface->pitch);
    SDL_Rect put = CopyChanged(
        static_cast<const std::uint8_t*>(pixels) + y0 * std::size_t{pitch} + x0 * std::size_t{4},
        pitch, static_cast<std::uint8_t*>(surface->pixels) + y0 * toPitch + x0 * std::size_t{4},
        toPitch, x1 - x0, y1 - y0, whole);
    if (put.w == 0) return true;  // the window already shows this frame
    put.x += static_cast<int>(x0);
    put.y += static_cast<int>(y0);
    return SDL_UpdateWindowSurfaceRects(window_, &put, 1) == 0;
  }
  {
    // Another layout (one with alpha gets it opaque) or another size: SDL
    // converts, and stretches the frame over the whole window.
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<void*>(pixels), static_cast<int>(width), static_cast<int>(height), 32,
        static_cast<int>(pitch), SDL_PIXELFORMAT_RGB888);
    if (frame == nullptr) return false;
    SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
    const int copied = sameSize ? SDL_BlitSurface(frame, nullptr, surface, nullptr)
                                : SDL_BlitScaled(frame, nullptr, surface, nullptr);
    SDL_FreeSurface(frame);
    if (copied != 0) return false;
  }
  wholeNext_ = false;
  lastSurfacePixels_ = surface->pixels;
  return SDL_UpdateWindowSurface(window_) == 0;
}

bool FramePresenter::PresentWithRenderer(const void* pixels, std::uint32_t width,
                                         std::uint32_t height, std::uint32_t pitch,
                                         bool waitForRefresh) {
  if (!EnsureRenderer(waitForRefresh) || !EnsureTexture(width, height)) return false;
  if (SDL_UpdateTexture(texture_, nullptr, pixels, static_cast<int>(pitch)) != 0) return false;
  SDL_RenderClear(renderer_);
  // The frame fills the window's client area, stretched if the sizes differ.
  if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) return false;
  SDL_RenderPresent(renderer_);
  return true;
}

bool FramePresenter::Present(const void* pixels, std::uint32_t width, std::uint32_t height,
                             std::uint32_t pitch, bool waitForRefresh, const FrameRect* changed) {
  if (pixels == nullptr || width == 0 || height == 0 || width > kMaxFrameSide ||
      height > kMaxFrameSide || pitch < width * 4 || pitch > 0x7FFFFFFFu) {
    return false;
  }
  bool shown = false;
  if (!surfaceFailed_) shown = PresentToSurface(pixels, width, height, pitch, changed);
  if (surfaceFailed_) shown = PresentWithRenderer(pixels, width, height, pitch, waitForRefresh);
  if (waitForRefresh) {
    PaceToRefresh();
  } else {
    lastSlotNs_ = 0;
  }
  return shown;
}

}  // namespace vx::backend::sdl
