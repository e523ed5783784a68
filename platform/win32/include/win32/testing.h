// Seams for tests of the system services: the reported system family, the
// clocks, the command line, the screensaver state and where files are kept.
#pragma once

#include <cstdint>
#include <string>

#include "win32/types.h"

namespace vx::win32::testing {

// GetVersionExA reports the 95 family when set, the NT family otherwise.
void SetWindows95Family(bool on);

// QueryPerformanceFrequency/Counter fail while set (timeGetTime still works).
void SetPerformanceCounterFails(bool on);

// Virtual clock: while enabled, the counter (nanoseconds) and timeGetTime
// read it instead of CLOCK_MONOTONIC.
void UseVirtualClock(bool on);
void SetVirtualNanoseconds(std::uint64_t ns);
void AdvanceVirtualNanoseconds(std::uint64_t ns);

// The text GetCommandLineA returns from now on.
void SetCommandLine(const std::string& line);

// What SystemParametersInfoA last stored.
struct ScreensaverState {
  bool screenSaveActive = true;
  bool screenSaverRunning = false;
};
ScreensaverState GetScreensaverState();
void ResetScreensaverState();

// Points the per-user registry file, the machine-wide one and the Windows
// directory into `folder` (registry, machine-registry, windows/) and forgets
// every open key. An empty folder goes back to the XDG locations.
void UseFolder(const std::string& folder);

}  // namespace vx::win32::testing
