// Child processes and xdotool for the display tests.
#include "program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Starts programs with an adjusted environment, waits for them with a limit, and finds windows
// through xdotool. In ChildProgram a positive pid_ means a child still to be reaped: the
// constructor sets it when the spawn succeeds, Wait resets it after reaping, and the destructor
// kills and reaps what is left. WaitForWindow polls by way of RunCommand.
extern char** environ;

namespace vx::test {

ChildProgram::ChildProgram(const std::vector<std::string>& argv,
                           const std::vector<std::string>& extraEnv, const std::string& stderrFile)
    : stderrFile_(stderrFile) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& change : extraEnv) {
    std::string name = change.substr(0, change.find('='));
    // The comparison includes the "=", so changing PATH leaves a variable such as PATHS in place.
    // A bare name is removed here and not added back.
    std::erase_if(
        env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  std::vector<char*> envp;
  // Pointers are taken only once env is complete; a later push_back could move the strings and
  // leave envp dangling.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  // argp[0] is used as a path, without a search through PATH.
  if (posix_spawn(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProgram::~ChildProgram() {
  // The test matters: kill with -1 would signal every process this user may signal.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

int ChildProgram::Wait(int seconds) {
  if (pid_ <= 0) return -1;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Once reaped, the number may be given to another process, which the destructor must not
      // kill.
      pid_ = -1;
      // Death by a signal is told as shells do: SIGKILL, 9, gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1;
}

std::string ChildProgram::Stderr() const {
  std::ifstream in(stderrFile_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string RunCommand(const std::string& command, bool& ok) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  ok = false;
  if (!pipe) return output;
  char buffer[256];
  while (std::fgets(buffer, sizeof(buffer), pipe)) output += buffer;
  ok = pclose(pipe) == 0;
  return output;
}

std::string WaitForWindow(const std::string& name, int seconds) {
  // One search at a time rather than xdotool's --sync: a window that closes
  // while xdotool walks the tree makes it die on BadWindow, so a failed search
  // is simply tried again until the time is up.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  do {
    bool ok = false;
    std::string out =
        RunCommand("xdotool search --onlyvisible --name '^" + name + "$' 2>/dev/null", ok);
    // Several windows may match, one id to a line; the first is taken.
    std::size_t first = out.find('\n');
    if (ok && first != 0 && !out.empty()) return out.substr(0, first);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (std::chrono::steady_clock::now() < end);
  return {};
}

}  // namespace vx::test
