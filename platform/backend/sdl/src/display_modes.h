// The displays SDL sees, as backend DisplayInfo.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "backend/backend.h"

namespace vx::backend::sdl {

// Refresh rate assumed where a display reports none.
constexpr std::uint32_t kDefaultRefreshRate = 60;

// The device API's format number for an SDL pixel format; 0 when it has none.
std::uint32_t FormatNumber(std::uint32_t sdlFormat);

DisplayMode ToDisplayMode(const SDL_DisplayMode& mode);

std::vector<DisplayInfo> QueryDisplays();

}  // namespace vx::backend::sdl
