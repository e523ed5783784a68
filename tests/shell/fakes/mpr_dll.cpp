// Stands in for the 95-family network provider module: PwdChangePasswordA
// logs its arguments.
#include <cstdint>

#include "fake_log.h"

VX_FAKE_MODULE_LIFETIME("mpr.dll")

extern "C" std::uint32_t PwdChangePasswordA(const char* provider, void* window, std::uint32_t a,
                                            std::uint32_t b) {
  char line[128];
  std::snprintf(line, sizeof line, "change %s %#jx %u %u", provider ? provider : "(null)",
                static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(window)), a, b);
  FakeLog(line);
  return 0;
}
