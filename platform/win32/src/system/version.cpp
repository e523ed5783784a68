// The reported system version: the NT family, whose screensavers ask no
// password of their own (the desktop's locker guards the session). Tests can
// ask for the 95 family, where the password hooks come into play.
#include <atomic>
#include <cstring>

#include "win32/system.h"
#include "win32/testing.h"

namespace {
std::atomic<bool> windows95Family{false};
}

void vx::win32::testing::SetWindows95Family(bool on) {
  windows95Family = on;
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
  if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
  if (windows95Family) {
    info->dwMajorVersion = 4;
    info->dwMinorVersion = 10;
    info->dwBuildNumber = 1998;
    info->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
  } else {
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  }
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}
