// Stands in for the 95-family password module in the framework's scenarios:
// VerifyScreenSavePwd hands its window to VxPasswordPrompt, which the test
// program exports, so a test can answer and act while the prompt is "up";
// without it the prompt consents.
#include <dlfcn.h>

extern "C" int VerifyScreenSavePwd(void* window) {
  using Prompt = int (*)(void*);
  auto prompt = reinterpret_cast<Prompt>(dlsym(RTLD_DEFAULT, "VxPasswordPrompt"));
  return prompt ? prompt(window) : 1;
}
