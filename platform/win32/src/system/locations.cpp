// The XDG base directories behind the registry files and the Windows directory.
#include "locations.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

namespace vx::win32 {
namespace {

// Guards the folder below, which tests may change while other threads ask for paths.
std::mutex overrideMutex;
std::string overrideFolder;

// Returns a copy, so callers build their paths without holding the lock.
std::string TestFolder() {
  std::lock_guard lock(overrideMutex);
  return overrideFolder;
}

// Tries HOME, then the password database, and accepts only absolute paths. The final "/" means
// callers never get an empty or relative folder.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    return pw->pw_dir;
  return "/";
}

// An XDG variable counts only when it holds an absolute path.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value && value[0] == '/') return value;
  return {};
}

// Avoids a doubled slash: "/" and "x" give "/x", "/a" and "x" give "/a/x".
std::string Join(const std::string& folder, const char* rest) {
  if (!folder.empty() && folder.back() == '/') return folder + rest;
  return folder + "/" + rest;
}

}  // namespace

std::string UserRegistryFile() {
  if (std::string test = TestFolder(); !test.empty()) return Join(test, "registry");
  std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
  if (config.empty()) config = Join(HomeFolder(), ".config");
  return Join(config, "vexarel/registry");
}

std::vector<std::string> MachineRegistryFiles() {
  if (std::string test = TestFolder(); !test.empty()) return {Join(test, "machine-registry")};
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::string list = (dirs && dirs[0]) ? dirs : "/etc/xdg";
  std::vector<std::string> files;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    // Inserting at the front reverses the list: "/a:/b" yields the file under /b first and the one
    // under /a last, so /a takes precedence. Empty and relative items are skipped.
    if (!dir.empty() && dir[0] == '/') files.insert(files.begin(), Join(dir, "vexarel/registry"));
    start = end + 1;
  }
  return files;
}

std::string WindowsFolder() {
  if (std::string test = TestFolder(); !test.empty()) return Join(test, "windows");
  std::string data = AbsoluteEnv("XDG_DATA_HOME");
  if (data.empty()) data = Join(HomeFolder(), ".local/share");
  return Join(data, "vexarel");
}

// Affects later calls only; paths already handed out stay as they are.
void SetLocationsFolder(const std::string& folder) {
  std::lock_guard lock(overrideMutex);
  overrideFolder = folder;
}

}  // namespace vx::win32
