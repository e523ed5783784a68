// The screensaver password hooks: each call binds its library by name, uses it
// and frees it. Every missing piece counts in favour of the user.
#include "shell/password_hooks.h"

#include "win32/modules.h"
#include "win32/system.h"

namespace {
using VerifyScreenSavePwdProc = BOOL (*)(HWND);
using PwdChangePasswordProc = DWORD (*)(LPCSTR, HWND, DWORD, DWORD);

// The generic function type, through which a looked-up address may be cast.
using Function = void (*)();
Function AnyFunction(FARPROC address) {
  return reinterpret_cast<Function>(address);
}
}  // namespace

BOOL VerifySaverPassword(HWND window) {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) return 1;

  HMODULE library = LoadLibraryA("PASSWORD.CPL");
  if (!library) return 1;
  auto verify = reinterpret_cast<VerifyScreenSavePwdProc>(
      AnyFunction(GetProcAddress(library, "VerifyScreenSavePwd")));
  if (!verify) {
    FreeLibrary(library);
    return 1;
  }
  BOOL answer = verify(window);
  FreeLibrary(library);
  return answer;
}

void ChangeSaverPassword(HWND window) {
  HMODULE library = LoadLibraryA("MPR.DLL");
  if (!library) return;
  auto change = reinterpret_cast<PwdChangePasswordProc>(
      AnyFunction(GetProcAddress(library, "PwdChangePasswordA")));
  if (change) change("SCRSAVE", window, 0, 0);
  FreeLibrary(library);
}
