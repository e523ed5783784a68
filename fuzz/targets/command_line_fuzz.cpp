// Fuzzes the reading of the screensaver's command line: any text gives a mode
// in range, and only the modes that carry a window number have one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The platform hands over a terminated text: stop at the first zero byte.
  std::string line(reinterpret_cast<const char*>(data), size);
  line.resize(line.find('\0') == std::string::npos ? size : line.find('\0'));
  CommandLineChoice choice = ReadCommandLine(line.c_str());
  switch (choice.mode) {
    case RunMode::None:
    case RunMode::Saver:
      if (choice.target || choice.ownerIsForeground) __builtin_trap();
      break;
    case RunMode::Configure:
      if (choice.target && choice.ownerIsForeground) __builtin_trap();
      break;
    case RunMode::ChangePassword:
    case RunMode::Preview:
      if (choice.ownerIsForeground) __builtin_trap();
      break;
    default:
      __builtin_trap();
  }
  // The number reader alone agrees with the C library's reading, saturated to 32 bits.
  long long expected = std::strtoll(line.c_str(), nullptr, 10);
  expected = std::clamp<long long>(expected, INT32_MIN, INT32_MAX);
  if (ReadWindowNumber(line.c_str()) != expected) __builtin_trap();
  return 0;
}
