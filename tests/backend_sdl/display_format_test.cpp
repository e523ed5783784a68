// Display modes from SDL as the device numbers them: formats and refresh rates.
#include <gtest/gtest.h>

#include "display_modes.h"

namespace vx::backend::sdl {
namespace {

// Several SDL layouts share one device number, so the mapping cannot be run backwards. A format
// with no device number gives 0 instead of failing, as INDEX8 and UNKNOWN show.
TEST(DisplayFormat, SdlPixelFormatsBecomeDeviceFormats) {
  const struct {
    std::uint32_t sdl;
    std::uint32_t device;
  } cases[] = {
      {SDL_PIXELFORMAT_RGB888, 22}, {SDL_PIXELFORMAT_ARGB8888, 22}, {SDL_PIXELFORMAT_BGRX8888, 22},
      {SDL_PIXELFORMAT_RGB24, 20},  {SDL_PIXELFORMAT_BGR24, 20},    {SDL_PIXELFORMAT_RGB565, 23},
      {SDL_PIXELFORMAT_RGB555, 24}, {SDL_PIXELFORMAT_ARGB1555, 25}, {SDL_PIXELFORMAT_INDEX8, 0},
      {SDL_PIXELFORMAT_UNKNOWN, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatNumber(c.sdl), c.device) << SDL_GetPixelFormatName(c.sdl);
  }
}

TEST(DisplayFormat, ModesKeepTheirSizeAndAMissingRefreshIsSixty) {
  // The 0 is the refresh rate, which SDL uses for a rate it does not know.
  SDL_DisplayMode sdlMode{SDL_PIXELFORMAT_RGB565, 800, 600, 0, nullptr};
  DisplayMode mode = ToDisplayMode(sdlMode);
  EXPECT_EQ(mode.width, 800u);
  EXPECT_EQ(mode.height, 600u);
  EXPECT_EQ(mode.refreshRate, 60u);
  EXPECT_EQ(mode.format, 23u);
  // A rate that is present passes through unchanged: 60 is a fallback, not a cap.
  sdlMode.refresh_rate = 75;
  EXPECT_EQ(ToDisplayMode(sdlMode).refreshRate, 75u);
}

}  // namespace
}  // namespace vx::backend::sdl
