// Runs the built mirrorsaver: the modes that need no window end at once with
// exit code 0, print nothing and write nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

// These tests start the built program as a child process with a given command line and collect its
// exit code and everything it prints. The child's home and configuration folders point into a
// temporary folder, so any file it writes there can be found afterwards.
struct Outcome {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

Outcome RunProgram(const std::vector<std::string>& args, const vx::test::TempFolder& home) {
  int pipeFds[2];
  // The default outcome has exit code -1, so a failed pipe fails the test.
  if (::pipe(pipeFds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (home / "etc").c_str(), 1);
    std::vector<char*> argv;
    std::string program = VX_MIRRORSAVER;
    argv.push_back(program.data());
    // execv wants pointers to writable characters, so the arguments are copied, and the copies
    // must live until the call.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  Outcome outcome;
  char buffer[256];
  // The parent has closed its own write end, so read reports the end once the child is gone.
  // Reading before waitpid keeps a child that prints a lot from blocking on a full pipe.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    outcome.output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit code and is reported as -1.
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(Program, ModesWithoutWindowsEndQuietlyAndWriteNothing) {
  const std::vector<std::vector<std::string>> lines = {
      {"/x"}, {"/"}, {"-1"}, {"/p", "1234"}, {"/l:99"}, {"/a"}, {"/a", "1234"},
  };
  for (const auto& args : lines) {
    vx::test::TempFolder home;
    Outcome outcome = RunProgram(args, home);
    EXPECT_EQ(outcome.exitCode, 0) << args[0];
    EXPECT_EQ(outcome.output, "") << args[0];
    EXPECT_TRUE(vx::test::ListFolder(home.path()).empty()) << args[0];
  }
}

}  // namespace
