// The real mirrorsaver in a process of its own, with its own settings folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vx::test {

class SaverProcess {
 public:
  // Starts `program` with `arguments`; XDG_CONFIG_HOME and XDG_DATA_HOME point
  // into `folder`, the rest of the environment is ours.
  SaverProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& folder);
  ~SaverProcess();
  SaverProcess(const SaverProcess&) = delete;
  SaverProcess& operator=(const SaverProcess&) = delete;

  bool Running();
  // The exit code once the process ends within `seconds`; -1 on a timeout
  // (the process is then killed), -2 when it died of a signal.
  int Wait(double seconds);
  // Kills the program alone (not what it started), as the desktop would.
  void Kill();
  // Processor time used so far, in seconds (user and system).
  double CpuSeconds() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// Runs `command` in a shell with the same settings folder; its exit code.
int RunWithFolder(const std::string& command, const std::string& folder);

}  // namespace vx::test
