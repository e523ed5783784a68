// The injected fault of the atomic write, armed by tests only.
#include "win32/write_faults.h"

#include <unistd.h>

#include <atomic>

#include "file_io.h"

namespace vx::win32 {
namespace {

std::atomic<bool> armed{false};
testing::WriteFault current;

}  // namespace

int WriteStepFault(testing::WriteStep step) {
  if (!armed.load(std::memory_order_acquire) || current.step != step) return 0;
  if (current.exitProcess) ::_exit(testing::kWriteFaultExitCode);
  return current.error;
}

namespace testing {

void InjectWriteFault(const WriteFault& fault) {
  armed.store(false, std::memory_order_release);
  current = fault;
  armed.store(true, std::memory_order_release);
}

void ClearWriteFault() {
  armed.store(false, std::memory_order_release);
}

}  // namespace testing
}  // namespace vx::win32
