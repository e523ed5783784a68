// The program's hooks into the system's screensaver password services, bound
// at run time; an absent service never blocks anything.
#pragma once

#include "win32/types.h"

// Asked before the running screensaver closes: non-zero lets it close, 0 keeps
// it running. Where no check exists, 1.
BOOL VerifySaverPassword(HWND window);

// The whole action of the password-change run mode: the system's password
// change dialog, or nothing where it is absent.
void ChangeSaverPassword(HWND window);
