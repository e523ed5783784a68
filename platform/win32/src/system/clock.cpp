// The performance counter (CLOCK_MONOTONIC in nanoseconds) and the millisecond
// clock read from the same source, with a virtual clock for tests.
#include <time.h>

#include <atomic>

#include "win32/system.h"
#include "win32/testing.h"

namespace {

std::atomic<bool> counterFails{false};
std::atomic<bool> virtualClock{false};
std::atomic<std::uint64_t> virtualNs{0};

std::uint64_t NowNanoseconds() {
  if (virtualClock) return virtualNs;
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u +
         static_cast<std::uint64_t>(ts.tv_nsec);
}

}  // namespace

namespace vx::win32::testing {
void SetPerformanceCounterFails(bool on) {
  counterFails = on;
}
void UseVirtualClock(bool on) {
  virtualClock = on;
}
void SetVirtualNanoseconds(std::uint64_t ns) {
  virtualNs = ns;
}
void AdvanceVirtualNanoseconds(std::uint64_t ns) {
  virtualNs += ns;
}
}  // namespace vx::win32::testing

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  if (counterFails) {
    frequency->QuadPart = 0;
    return FALSE;
  }
  frequency->QuadPart = 1000000000;
  return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  if (counterFails) {
    count->QuadPart = 0;
    return FALSE;
  }
  count->QuadPart = static_cast<LONGLONG>(NowNanoseconds() & 0x7FFFFFFFFFFFFFFFull);
  return TRUE;
}

// Milliseconds, wrapping as an unsigned 32-bit count does.
DWORD timeGetTime() {
  return static_cast<DWORD>(NowNanoseconds() / 1000000u);
}
