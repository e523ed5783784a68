// Run-time binding of optional libraries. Names resolve only inside the
// program's own module folder (<program folder>/modules/, lower-cased names).
#pragma once

#include "win32/types.h"

HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);
