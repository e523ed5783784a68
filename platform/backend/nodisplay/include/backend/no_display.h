// The backend of a program that found no display: no adapters to draw on,
// windows kept in memory only, and message boxes asked on the terminal.
#pragma once

#include "backend/backend.h"

namespace vx::backend {

Backend& NoDisplay();

}  // namespace vx::backend
