// Loading and saving the saver's two file names (and reading the media
// folder) under HKEY_CLASSES_ROOT\Vexarel.
#include "shell/settings.h"

#include <cstring>

#include "win32/registry.h"

namespace SaverSettings {
char PictureFileName[kBufferSize];
char MirrorShapeName[kBufferSize];
char MediaPath[kBufferSize];
}  // namespace SaverSettings

namespace {

constexpr const char* kKeyName = "Vexarel";
constexpr DWORD kReadLimit = SaverSettings::kBufferSize - 1;  // the last byte stays a NUL

void ReadOrFallback(HKEY key, const char* name, char* buffer, const char* fallback) {
  DWORD size = kReadLimit;
  if (key && RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                              &size) == ERROR_SUCCESS) {
    // A value stored without its NUL still ends right after what was read.
    buffer[size] = '\0';
    return;
  }
  std::strcpy(buffer, fallback);
}

void Store(HKEY key, const char* name, const char* buffer) {
  // The text up to and including its NUL, never more than the buffer holds.
  char text[SaverSettings::kBufferSize];
  std::size_t length = strnlen(buffer, kReadLimit);
  std::memcpy(text, buffer, length);
  text[length] = '\0';
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                 static_cast<DWORD>(length + 1));
}

}  // namespace

void LoadSettings() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kKeyName, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    key = nullptr;
  ReadOrFallback(key, "PictureFileName", SaverSettings::PictureFileName,
                 "Couldn't load filename from registry ");
  ReadOrFallback(key, "MediaPath", SaverSettings::MediaPath, "C:\\");
  ReadOrFallback(key, "MirrorShapeName", SaverSettings::MirrorShapeName,
                 "Select a mirror shape first to run this program. ");
  if (key) RegCloseKey(key);
}

void SaveSettings() {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, kKeyName, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS)
    return;
  Store(key, "PictureFileName", SaverSettings::PictureFileName);
  Store(key, "MirrorShapeName", SaverSettings::MirrorShapeName);
  RegCloseKey(key);
}
