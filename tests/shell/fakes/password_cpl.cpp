// Stands in for the 95-family password module: VerifyScreenSavePwd answers
// what VX_FAKE_PASSWORD_ANSWER says (1 when unset) and logs its window.
#include <cstdint>

#include "fake_log.h"

VX_FAKE_MODULE_LIFETIME("password.cpl")

extern "C" int VerifyScreenSavePwd(void* window) {
  char line[64];
  std::snprintf(line, sizeof line, "verify %#jx",
                static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(window)));
  FakeLog(line);
  const char* answer = std::getenv("VX_FAKE_PASSWORD_ANSWER");
  return answer ? static_cast<int>(std::strtol(answer, nullptr, 0)) : 1;
}
