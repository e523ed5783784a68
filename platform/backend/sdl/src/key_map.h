// SDL key identities to the platform's virtual-key codes.
#pragma once

#include <cstdint>

namespace vx::backend::sdl {

// Code for a key without a virtual key of its own; such a key still counts as
// a key press.
constexpr std::uint32_t kUnmappedVirtualKey = 0xFF;

// `keycode` is the SDL_Keycode (follows the keyboard layout), `scancode` the
// SDL_Scancode (the key's position), used for letters and digits when the
// layout gives them no Latin character.
std::uint32_t VirtualKeyFor(std::int32_t keycode, int scancode);

}  // namespace vx::backend::sdl
