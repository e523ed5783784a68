// The injected faults of the device layer, armed by tests only.
#include "fault_injection.h"

#include <array>
#include <atomic>
#include <mutex>

namespace vx::d3d8 {
namespace {

// Keeps one fault slot per DeviceCall value behind a mutex, which tests arm, clear and read while
// InjectedFault uses up first the skip and then the count. With skip 2 and count 1, two calls give
// S_OK, the third gives the result, and later ones give S_OK again.
struct Armed {
  bool on = false;
  HRESULT result = S_OK;
  unsigned skip = 0;
  unsigned count = 0;
  unsigned fired = 0;
};

// Must stay above the largest DeviceCall value, which indexes the array unchecked.
constexpr std::size_t kCalls = 6;
std::mutex lock;
std::array<Armed, kCalls> faults;
std::atomic<bool> anyArmed{false};  // the cheap test on every call

}  // namespace

HRESULT InjectedFault(testing::DeviceCall call) {
  if (!anyArmed.load(std::memory_order_relaxed)) return S_OK;
  std::lock_guard guard(lock);
  Armed& f = faults[static_cast<std::size_t>(call)];
  if (!f.on) return S_OK;
  if (f.skip > 0) {
    --f.skip;
    return S_OK;
  }
  if (f.count == 0) return S_OK;
  --f.count;
  ++f.fired;
  return f.result;
}

namespace testing {

void InjectDeviceFault(DeviceCall call, HRESULT result, unsigned skip, unsigned count) {
  std::lock_guard guard(lock);
  // Arming again replaces the slot and sets its fired count back to 0.
  faults[static_cast<std::size_t>(call)] = {true, result, skip, count, 0};
  anyArmed = true;
}

void ClearDeviceFaults() {
  std::lock_guard guard(lock);
  faults = {};
  anyArmed = false;
}

unsigned DeviceFaultsFired(DeviceCall call) {
  std::lock_guard guard(lock);
  return faults[static_cast<std::size_t>(call)].fired;
}

}  // namespace testing
}  // namespace vx::d3d8
