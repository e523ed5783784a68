// The process-wide run mode and instance handle.
#include "shell/run_mode.h"

RunMode CurrentRunMode = RunMode{0};
HINSTANCE ProgramInstance = nullptr;
