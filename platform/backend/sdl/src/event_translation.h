// SDL events to backend Events.
#pragma once

#include <SDL.h>

#include <deque>

#include "backend/backend.h"

namespace vx::backend::sdl {

// Appends the Events an SDL event stands for (none for the ones nobody needs,
// several for text input of more than one character).
void TranslateEvent(const SDL_Event& sdlEvent, std::deque<Event>& out);

}  // namespace vx::backend::sdl
