// Test seam of the one atomic file write (settings, profile files, the
// installed program): makes a chosen step fail as a full disk, a read-only
// folder or an I/O error would, or ends the process right before that step.
#pragma once

namespace vx::win32::testing {

enum class WriteStep {
  CreateTemporary,  // the temporary file beside the target
  Write,            // its contents (a full disk fails half way through)
  Flush,            // fsync of the temporary file
  Close,
  Rename,       // over the target
  FlushFolder,  // fsync of the folder, once the target is replaced
};

struct WriteFault {
  WriteStep step = WriteStep::Write;
  int error = 0;             // errno the step fails with (ENOSPC, EROFS, EIO, ...)
  bool exitProcess = false;  // _exit(kWriteFaultExitCode) instead, as a kill would
};

constexpr int kWriteFaultExitCode = 86;

// Every atomic write from now on meets `fault` until it is cleared.
void InjectWriteFault(const WriteFault& fault);
void ClearWriteFault();

}  // namespace vx::win32::testing
