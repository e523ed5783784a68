// fork and exec for the tests, with polling waits.
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace vx::test {
namespace {

// Follows the shell's convention: exit(3) gives 3, and death by SIGKILL (9) gives 137.
int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (Running()) {
    kill(pid_, SIGKILL);
    int status = 0;
    // Reaps the killed child, which would otherwise stay a zombie while the tests run.
    waitpid(pid_, &status, 0);
  }
}

bool ChildProcess::Start(const std::vector<std::string>& argv,
                         const std::map<std::string, std::optional<std::string>>& environment,
                         const std::string& outputFile) {
  if (argv.empty()) return false;
  // Puts the test's buffered output ahead of anything the child writes to the same place.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (!outputFile.empty()) {
      const int fd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      // The copies made by dup2 stay open across execv, while `fd` itself closes.
      if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(126);
    }
    // Runs after the fork, so the test's own environment stays unchanged.
    for (const auto& [name, value] : environment) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // Reached only if execv failed. Start has returned true in the parent all the same, so the
    // failure shows as exit code 127.
    _exit(127);
  }
  pid_ = pid;
  status_.reset();
  return true;
}

// Also collects the exit status. waitpid hands it out once, so it is kept in `status_` and later
// calls don't ask again.
bool ChildProcess::Running() {
  if (pid_ < 0 || status_) return false;
  int status = 0;
  const pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    status_ = ExitCode(status);
    return false;
  }
  return done == 0;
}

void ChildProcess::Signal(int signal) {
  // Once the child is reaped its pid may belong to another process, so the check comes first.
  if (Running()) kill(pid_, signal);
}

// Even a zero limit looks once. A child that was never started gives nullopt at once.
std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

// Checks before looking at the clock, so `check` runs at least once; a slow one can overrun
// `limit`.
bool Eventually(const std::function<bool()>& check, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (check()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace vx::test
