// The process-wide run mode and instance handle, set once by the entry.
#include "shell/run_mode.h"

RunMode CurrentRunMode = RunMode::None;
HINSTANCE ProgramInstance = nullptr;
