// Turns the program's Windows-style path texts into paths of this system.
// Every stand-in call that takes a path goes through MapPath.
#pragma once

#include <string>

namespace vx::win32 {

// Backslashes become slashes and a drive prefix "X:" stands for the root:
// "C:\Media\a.x" -> "/Media/a.x", "D:a.x" -> "/a.x". POSIX paths pass unchanged.
// A null pointer gives the empty string.
std::string MapPath(const char* path);

}  // namespace vx::win32
