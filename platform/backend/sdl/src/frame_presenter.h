// Puts finished X8R8G8B8 frames on one SDL window, paced to the display.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "backend/backend.h"

namespace vx::backend::sdl {

// When a paced frame may go: one `period` after the previous frame's slot
// `lastNs` (0 for none), on the refresh's beat rather than one period after
// the previous frame actually went, so that wake-up delays do not add up and
// the rate stays the refresh's. A frame late by less than a period keeps the
// beat (the next one catches up); one later than that starts a new beat,
// instead of a burst of frames.
std::int64_t NextFrameSlot(std::int64_t lastNs, std::int64_t nowNs, std::int64_t period);

class FramePresenter {
 public:
  explicit FramePresenter(SDL_Window* window);
  ~FramePresenter();
  FramePresenter(const FramePresenter&) = delete;
  FramePresenter& operator=(const FramePresenter&) = delete;

  // False when the frame is unusable or SDL cannot show it. `changed`, when
  // given, holds every pixel that differs from the frame presented last.
  bool Present(const void* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t pitch,
               bool waitForRefresh, const FrameRect* changed = nullptr);

  // Holds the caller back until one refresh after the previous paced frame of
  // this window; frames swapped through OpenGL are paced here too.
  void PaceToRefresh();

  // The window lost what it showed (exposed, shown, resized): the next frame
  // is put whole.
  void ShowWholeNextFrame() { wholeNext_ = true; }

 private:
  bool PresentToSurface(const void* pixels, std::uint32_t width, std::uint32_t height,
                        std::uint32_t pitch, const FrameRect* changed);
  bool PresentWithRenderer(const void* pixels, std::uint32_t width, std::uint32_t height,
                           std::uint32_t pitch, bool waitForRefresh);
  bool EnsureRenderer(bool vsync);
  bool EnsureTexture(std::uint32_t width, std::uint32_t height);

  SDL_Window* window_;
  // Where the video driver has no window surface (Wayland), frames go
  // through a renderer instead, for the window's lifetime.
  bool surfaceFailed_ = false;
  // The surface still holds the last frame and the window shows it, so only
  // what differs from it is copied and put.
  bool wholeNext_ = true;
  const void* lastSurfacePixels_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool vsync_ = false;
  SDL_Texture* texture_ = nullptr;
  std::uint32_t textureWidth_ = 0;
  std::uint32_t textureHeight_ = 0;
  std::int64_t lastSlotNs_ = 0;  // monotonic; 0 before the first paced frame
};

}  // namespace vx::backend::sdl
