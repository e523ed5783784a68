// A system module of the right name that lacks the function the program asks
// for (built as both password.cpl and mpr.dll).
#include "fake_log.h"

VX_FAKE_MODULE_LIFETIME(VX_FAKE_MODULE_NAME)

extern "C" int SomethingElse() {
  return 0;
}
