// The installer's one straight run from the first question to its exit code.
#include "installer/installer.h"

#include <win32/atomic_file.h>
#include <win32/win32.h>

namespace {

constexpr LPCSTR kCaption = "Install";
constexpr UINT kPathSize = MAX_PATH;

int WriteError() {
  MessageBoxA(nullptr, "Write error", kCaption, MB_OK | MB_ICONERROR);
  return 1;
}

bool EndsWithSeparator(const char* text) {
  int length = lstrlenA(text);
  return length > 0 && (text[length - 1] == '\\' || text[length - 1] == '/');
}

bool FileExists(LPCSTR path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

int RunInstaller(HINSTANCE instance) {
  if (MessageBoxA(nullptr, "Install Pellow Screensaver ?    ", kCaption,
                  MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
    return 1;
  }

  char directory[kPathSize] = "";
  UINT directoryLength = GetWindowsDirectoryA(directory, kPathSize);
  if (directoryLength == 0 || directoryLength >= kPathSize) return WriteError();
  if (!EndsWithSeparator(directory)) {
    if (directoryLength + 1 >= kPathSize) return WriteError();
    lstrcatA(directory, "\\");
  }

  HRSRC resource = FindResourceA(instance, MAKEINTRESOURCEA(11), "DATA");
  HGLOBAL loaded = resource ? LoadResource(instance, resource) : nullptr;
  const void* program = loaded ? LockResource(loaded) : nullptr;
  DWORD programSize = resource ? SizeofResource(instance, resource) : 0;

  // The whole target path must fit; a cut path would install somewhere else.
  static constexpr char kFileName[] = "pellow.scr";
  if (lstrlenA(directory) + lstrlenA(kFileName) >= static_cast<int>(kPathSize)) {
    return WriteError();
  }
  char target[kPathSize];
  wsprintfA(target, "%s%s", directory, kFileName);

  if (FileExists(target)) {
    char prompt[360];
    wsprintfA(prompt, "File : \"%s\" already exists   \n\nOverwrite this file ?", target);
    if (MessageBoxA(nullptr, prompt, kCaption, MB_YESNO | MB_ICONWARNING) != IDYES) {
      MessageBoxA(nullptr, "Install aborted   ", kCaption, MB_OK | MB_ICONWARNING);
      return 0;
    }
  }

  // A new file replaces the old one only once it is complete, so a failed
  // write never leaves a broken screensaver where a working one was. Writing
  // nothing counts as a failure, as a write of no complete element does.
  if (!program || programSize == 0 ||
      !vx::win32::ReplaceFileAtomically(target, program, programSize, true)) {
    return WriteError();
  }
  FreeResource(loaded);

  GetShortPathNameA(target, directory, kPathSize);
  WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", directory, "system.ini");

  MessageBoxA(nullptr, "      Saver installed       ", kCaption, MB_OK);
  return 0;
}
