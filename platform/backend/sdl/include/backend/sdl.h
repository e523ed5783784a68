// The SDL2 backend: real windows, input, cursors, message boxes and frames on
// the desktop's display.
#pragma once

#include <memory>

#include "backend/backend.h"

namespace vx::backend::sdl {

// Opens SDL's video on the desktop's display; nullptr when none can be reached
// (neither DISPLAY nor WAYLAND_DISPLAY set, or SDL cannot start its video).
// SDL's video stays up for as long as the backend lives.
std::unique_ptr<Backend> Open();

// Opens the backend and makes it current; false when no display can be reached,
// and then the current backend is left as it was.
bool Activate();
// Restores the headless backend and closes the one Activate opened.
void Deactivate();

}  // namespace vx::backend::sdl
