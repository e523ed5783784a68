// How the program was started, decided once by the entry and read everywhere
// else (the framework's window start-up, close rules and error report).
#pragma once

#include <cstdint>

#include "win32/types.h"

enum class RunMode : std::int32_t {
  None = 0,  // before the command line has been read
  Configure = 1,
  ChangePassword = 2,
  Preview = 3,
  Saver = 4,
};

// RunMode::None until the entry has read the command line; set once, never changed again.
extern RunMode CurrentRunMode;

// The module instance handle the entry was given; null until it stores it.
extern HINSTANCE ProgramInstance;
