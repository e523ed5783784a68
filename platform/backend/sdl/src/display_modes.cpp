// Displays and their modes from SDL, with formats as the device API numbers them.
#include "display_modes.h"

#include <algorithm>

namespace vx::backend::sdl {
namespace {

// Turns SDL's displays and modes into the backend's own records. QueryDisplays passes the desktop
// mode and the listed modes through ToDisplayMode, which takes the format number from
// FormatNumber, and keeps a listed mode only when it is usable and SameMode finds no equal one
// already kept. SDL's video must be running before QueryDisplays is called.
constexpr std::uint32_t kFormatR8G8B8 = 20;
constexpr std::uint32_t kFormatX8R8G8B8 = 22;
constexpr std::uint32_t kFormatR5G6B5 = 23;
constexpr std::uint32_t kFormatX1R5G5B5 = 24;
constexpr std::uint32_t kFormatA1R5G5B5 = 25;

bool SameMode(const DisplayMode& a, const DisplayMode& b) {
  return a.width == b.width && a.height == b.height && a.refreshRate == b.refreshRate &&
         a.format == b.format;
}

}  // namespace

std::uint32_t FormatNumber(std::uint32_t sdlFormat) {
  switch (sdlFormat) {
    case SDL_PIXELFORMAT_RGB565:
    case SDL_PIXELFORMAT_BGR565:
      return kFormatR5G6B5;
    case SDL_PIXELFORMAT_RGB555:
    case SDL_PIXELFORMAT_BGR555:
      return kFormatX1R5G5B5;
    case SDL_PIXELFORMAT_ARGB1555:
    case SDL_PIXELFORMAT_ABGR1555:
      return kFormatA1R5G5B5;
    case SDL_PIXELFORMAT_RGB24:
    case SDL_PIXELFORMAT_BGR24:
      return kFormatR8G8B8;
    default:
      break;
  }
  // A display shows no alpha: every other 32-bit layout is X8R8G8B8 to the device.
  if (SDL_BYTESPERPIXEL(sdlFormat) == 4 && !SDL_ISPIXELFORMAT_INDEXED(sdlFormat)) {
    return kFormatX8R8G8B8;
  }
  // 0 marks a format without a number, such as an indexed one; QueryDisplays leaves such modes
  // out.
  return 0;
}

DisplayMode ToDisplayMode(const SDL_DisplayMode& mode) {
  DisplayMode result;
  // Negative sizes become 0 before the cast, which would turn -1 into 4294967295.
  result.width = mode.w > 0 ? static_cast<std::uint32_t>(mode.w) : 0;
  result.height = mode.h > 0 ? static_cast<std::uint32_t>(mode.h) : 0;
  result.refreshRate =
      mode.refresh_rate > 0 ? static_cast<std::uint32_t>(mode.refresh_rate) : kDefaultRefreshRate;
  result.format = FormatNumber(mode.format);
  return result;
}

std::vector<DisplayInfo> QueryDisplays() {
  std::vector<DisplayInfo> displays;
  // An SDL error gives a negative count, so the loop is skipped and the list comes back empty.
  const int count = SDL_GetNumVideoDisplays();
  for (int index = 0; index < count; ++index) {
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(index, &desktop) != 0) continue;
    DisplayInfo info;
    if (const char* name = SDL_GetDisplayName(index)) info.name = name;
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(index, &bounds) == 0) {
      info.x = bounds.x;
      info.y = bounds.y;
    }
    info.desktop = ToDisplayMode(desktop);
    const int modeCount = SDL_GetNumDisplayModes(index);
    for (int m = 0; m < modeCount; ++m) {
      SDL_DisplayMode sdlMode{};
      if (SDL_GetDisplayMode(index, m, &sdlMode) != 0) continue;
      const DisplayMode mode = ToDisplayMode(sdlMode);
      // A mode the device cannot name is no use to it.
      if (mode.format == 0 || mode.width == 0 || mode.height == 0) continue;
      // Compared after conversion, so two different SDL modes can be equal here: 800x600 at 60 Hz
      // in RGB565 and in BGR565 both carry format 23, and the second is dropped.
      const bool known = std::any_of(info.modes.begin(), info.modes.end(),
                                     [&](const DisplayMode& m2) { return SameMode(m2, mode); });
      if (!known) info.modes.push_back(mode);
    }
    // The desktop mode is always one a window can be full screen at.
    const bool hasDesktop =
        std::any_of(info.modes.begin(), info.modes.end(),
                    [&](const DisplayMode& m2) { return SameMode(m2, info.desktop); });
    // Appended after the listed modes; a desktop whose format is 0 stays in `desktop` but is not
    // offered as a mode.
    if (!hasDesktop && info.desktop.format != 0) info.modes.push_back(info.desktop);
    displays.push_back(std::move(info));
  }
  return displays;
}

}  // namespace vx::backend::sdl
