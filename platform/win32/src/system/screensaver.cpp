// The screensaver switches of SystemParametersInfoA. Linux has no such system
// flags; the state is kept here so that the program's calls have their effect
// on what it later reads back, and tests can see it.
#include <mutex>

#include "win32/system.h"
#include "win32/testing.h"

namespace {
std::mutex stateMutex;
vx::win32::testing::ScreensaverState state;
}  // namespace

BOOL SystemParametersInfoA(UINT action, UINT param, void* pv, UINT) {
  std::lock_guard lock(stateMutex);
  switch (action) {
    case SPI_SETSCREENSAVEACTIVE:
      state.screenSaveActive = param != 0;
      return TRUE;
    case SPI_SCREENSAVERRUNNING:
      if (pv) *static_cast<BOOL*>(pv) = state.screenSaverRunning ? TRUE : FALSE;
      state.screenSaverRunning = param != 0;
      return TRUE;
    default:
      return FALSE;
  }
}

namespace vx::win32::testing {

ScreensaverState GetScreensaverState() {
  std::lock_guard lock(stateMutex);
  return state;
}

void ResetScreensaverState() {
  std::lock_guard lock(stateMutex);
  state = {};
}

}  // namespace vx::win32::testing
