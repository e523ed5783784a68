// One run of the mirror scene in a window: started through the framework,
// then driven by vexarel's own loop, without the Windows screensaver's close
// rules.
#pragma once

#include <backend/backend.h>

namespace vexarel {

struct RunPlace {
  // The adopted window of someone else (the daemon's, or the root), whose
  // size the picture follows; 0 for a window of the program's own.
  vx::backend::NativeWindow given = 0;
};

// Asks a running RunScene to end after the frame it is drawing; safe to call
// from a signal handler.
void RequestStop();

// Draws frames until RequestStop, the window closes, or (in a window of its
// own) q or Escape. Returns the exit status: 0, or 1 when the scene cannot start.
int RunScene(vx::backend::Backend& real, const RunPlace& place);

}  // namespace vexarel
