// The process's command line as one text, the way the program reads it: the
// program name (quoted when it holds blanks) followed by the arguments.
#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "file_io.h"
#include "win32/system.h"
#include "win32/testing.h"

namespace {

std::mutex lineMutex;
std::string line;
bool lineSet = false;

std::string Compose(const std::vector<std::string>& args) {
  std::string out;
  if (args.empty()) return out;
  std::string name = args[0];
  // A quoted name ends at the next quote, so the name itself may hold none.
  std::erase(name, '"');
  if (name.find_first_of(" \t") != std::string::npos) name = "\"" + name + "\"";
  out = name;
  for (std::size_t i = 1; i < args.size(); ++i) out += " " + args[i];
  return out;
}

std::vector<std::string> ReadProcCmdline() {
  std::string bytes;
  std::vector<std::string> args;
  if (vx::win32::ReadWholeFile("/proc/self/cmdline", 1u << 20, bytes) != vx::win32::ReadStatus::Ok)
    return args;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    args.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

}  // namespace

void vx::win32::SetCommandLineArguments(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 0; argv && i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  std::string composed = Compose(args);
  std::lock_guard lock(lineMutex);
  line = std::move(composed);
  lineSet = true;
}

void vx::win32::testing::SetCommandLine(const std::string& text) {
  std::lock_guard lock(lineMutex);
  line = text;
  lineSet = true;
}

LPSTR GetCommandLineA() {
  std::lock_guard lock(lineMutex);
  if (!lineSet) {
    line = Compose(ReadProcCmdline());
    lineSet = true;
  }
  return line.data();
}
