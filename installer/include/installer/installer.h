// saverinstall: writes the screensaver program it carries into the Windows
// directory as pellow.scr and selects it in system.ini.
#pragma once

#include <win32/types.h>

// The whole run, talking to the user through message boxes. Exit codes:
// 1 declined or write error, 0 installed or declined overwrite.
int RunInstaller(HINSTANCE instance);
