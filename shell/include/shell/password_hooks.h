// The program's hooks into the system's screensaver password services, bound
// at run time; an absent service never blocks anything.
#pragma once

#include <win32/types.h>

// Asked before the running screensaver closes: non-zero lets it close, 0 keeps
// it running.
BOOL VerifySaverPassword(HWND window);

// The whole action of the password-change run mode.
void ChangeSaverPassword(HWND window);
