// A program the tests start and watch: its exit status with a time limit,
// signals, and a kill when the test ends early.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vx::test {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills it if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] (a path) with the test's environment changed by `environment`:
  // a value sets a variable, nullopt removes it. With `outputFile` its output
  // and errors go to that file instead of the test's.
  bool Start(const std::vector<std::string>& argv,
             const std::map<std::string, std::optional<std::string>>& environment = {},
             const std::string& outputFile = {});

  bool Running();
  pid_t Pid() const { return pid_; }
  void Signal(int signal);

  // The exit code (128 + the signal for a killed process) once it has ended,
  // or nullopt if it still runs after `limit`.
  std::optional<int> WaitExit(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Repeats `check` until it holds or `limit` has passed.
bool Eventually(const std::function<bool()>& check,
                std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace vx::test
