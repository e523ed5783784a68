// Runs the built mirrorsaver as a child process with its own environment,
// and asks xdotool about the windows it shows.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vx::test {

class ChildProgram {
 public:
  // Starts `argv` with the current environment plus `extraEnv` ("NAME=value";
  // a bare "NAME" removes it). Standard error goes to a file for Stderr().
  ChildProgram(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
               const std::string& stderrFile);
  ~ChildProgram();  // kills a child that is still running

  bool Started() const { return pid_ > 0; }
  // The exit code, or -1 when the child did not end within `seconds` (it is then killed).
  int Wait(int seconds);
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  std::string stderrFile_;
};

// Runs a shell command with a time limit; returns its standard output, and
// `ok` tells whether it ended with status 0.
std::string RunCommand(const std::string& command, bool& ok);

// The X window id of a visible window whose name is exactly `name`, waiting up
// to `seconds`; empty when none appeared.
std::string WaitForWindow(const std::string& name, int seconds);

}  // namespace vx::test
