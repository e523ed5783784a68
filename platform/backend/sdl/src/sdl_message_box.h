// A modal message box on the display, or on the terminal when SDL cannot show one.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace vx::backend::sdl {

int ShowSdlMessageBox(const std::string& text, const std::string& caption, std::uint32_t style,
                      SDL_Window* parent);

}  // namespace vx::backend::sdl
