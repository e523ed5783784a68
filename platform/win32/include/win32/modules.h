// Run-time binding of optional libraries. Names resolve only inside the
// program's own module folder (<program folder>/modules/, lower-cased names).
#pragma once

#include <string>

#include "win32/types.h"

HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
BOOL FreeLibrary(HMODULE module);

// The running program's own module for a null name; nullptr for any other.
HMODULE GetModuleHandleA(LPCSTR name);

namespace vx::win32 {

// <folder of the executable>/modules, or "" when it cannot be told.
std::string ModuleFolder();

}  // namespace vx::win32
