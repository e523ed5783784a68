// The application's one clock: frame times that can be frozen while paused.
#pragma once

#include <win32/types.h>

enum class TimerCommand : std::int32_t {
  Reset = 0,         // the current reading becomes application time zero
  Resume = 1,        // a stopped timer runs again, the frozen period left out
  Stop = 2,          // freeze at the current reading
  Advance = 3,       // move the frozen reading 0.1 s later
  AbsoluteTime = 4,  // the live clock in seconds
  AppTime = 5,       // seconds since the zero, frozen periods left out
  ElapsedTime = 6,   // seconds since the previous ElapsedTime
};

// Seconds for the queries, 0 for the other commands, -1 for a value that is
// no command. The clock source is chosen at the first call of the process.
float AppTimer(TimerCommand command);
