// Process and system services: version, command line, text helpers, clocks,
// screensaver state, the Windows directory and profile files.
#pragma once

#include "win32/types.h"

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

BOOL GetVersionExA(OSVERSIONINFOA* info);
LPSTR GetCommandLineA();

int lstrlenA(LPCSTR text);
LPSTR lstrcatA(LPSTR dest, LPCSTR src);
LPSTR lstrcpynA(LPSTR dest, LPCSTR src, int maxCount);
// Writes at most 1024 bytes including the terminator; returns the characters
// written, terminator excluded.
int wsprintfA(LPSTR dest, LPCSTR format, ...);

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
DWORD timeGetTime();

constexpr UINT SPI_SETSCREENSAVEACTIVE = 17;
constexpr UINT SPI_SCREENSAVERRUNNING = 97;
BOOL SystemParametersInfoA(UINT action, UINT param, void* pv, UINT winIni);

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

namespace vx::win32 {

// Records the process's arguments for GetCommandLineA: the program name,
// quoted when it holds blanks, then the arguments joined by single spaces as a
// launcher passes them. Without this call the line comes from /proc/self/cmdline.
void SetCommandLineArguments(int argc, const char* const* argv);

// Called first thing in main: blocks of any size up to 32 MB come from the
// heap, one heap for every thread, and freed memory stays there for the next
// ones. By default large blocks are mapped and unmapped one by one, so a
// picture, a mesh file or a frame that is freed and followed by another costs
// fresh pages again, and every unmapping interrupts each processor the
// program's threads ran on; and each new thread's first allocation maps a
// heap of its own, which held up the picture's decoder and the first draw's
// workers while the program started.
void KeepFreedMemory();

}  // namespace vx::win32
