// Starting, watching and ending the real program.
#include "saver_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

// Runs the program in its own process group and tracks it through one piece of state: pid_ names
// the child, status_ holds its wait status, and ended_ records that it was reaped. The constructor
// spawns it, Running polls without blocking, and Wait builds on Running. Once ended_ is set,
// waitpid is not called again, so a later Wait still reads the stored status.
extern char** environ;

namespace vx::test {
namespace {

// Inherited values of the two variables are dropped before the new ones are appended; with
// duplicates, a lookup could return the old one.
std::vector<std::string> Environment(const std::string& folder) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    if (entry.rfind("XDG_CONFIG_HOME=", 0) == 0 || entry.rfind("XDG_DATA_HOME=", 0) == 0) continue;
    env.push_back(entry);
  }
  env.push_back("XDG_CONFIG_HOME=" + folder + "/config");
  env.push_back("XDG_DATA_HOME=" + folder + "/data");
  return env;
}

}  // namespace

SaverProcess::SaverProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& folder) {
  std::vector<std::string> env = Environment(folder);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  // These pointers refer into env, so env must stay unchanged until the spawn call returns.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // A process group of its own, so that whatever it starts (a message box
  // shown from a forked child) ends with it and never outlives the test.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id equals the child's pid, which is why a signal to -pid_
  // reaches it.
  posix_spawnattr_setpgroup(&attributes, 0);
  if (posix_spawn(&pid_, program.c_str(), nullptr, &attributes, argv.data(), envp.data()) != 0)
    pid_ = -1;
  posix_spawnattr_destroy(&attributes);
}

SaverProcess::~SaverProcess() {
  // With pid_ at -1, -pid_ would address process 1.
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);  // the program if it still runs, and anything it left behind
  if (!ended_) ::waitpid(pid_, &status_, 0);
}

void SaverProcess::Kill() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    ended_ = true;
  }
}

bool SaverProcess::Running() {
  if (pid_ <= 0 || ended_) return false;
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
  return !ended_;
}

// A program that never started gives -1 at once, since Running is then false.
int SaverProcess::Wait(double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (Running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (Running()) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    ended_ = true;
    return -1;
  }
  if (pid_ <= 0) return -1;
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -2;
}

double SaverProcess::CpuSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command name in parentheses: state is the 3rd, utime the 14th.
  std::istringstream rest(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

int RunWithFolder(const std::string& command, const std::string& folder) {
  std::string line =
      "XDG_CONFIG_HOME='" + folder + "/config' XDG_DATA_HOME='" + folder + "/data' " + command;
  int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vx::test
