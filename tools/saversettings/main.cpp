// saversettings: shows or sets the two names the screensaver keeps, as the
// configuration dialog would store them.
//
//   saversettings                         print the stored names
//   saversettings --shape F --picture F   store both names
//   saversettings --if-unset ...          store only names that are not stored yet
#include <win32/registry.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr char kKey[] = "Vexarel";

bool Stored(HKEY key, const char* name, std::string& value) {
  char buffer[256];
  DWORD size = 255;
  DWORD type = 0;
  if (!key || RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
                  ERROR_SUCCESS) {
    return false;
  }
  value.assign(buffer, strnlen(buffer, size));
  return true;
}

bool Store(HKEY key, const char* name, const std::string& value) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  std::string shape, picture;
  bool ifUnset = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--if-unset")) {
      ifUnset = true;
    } else if (!std::strcmp(argv[i], "--shape") && i + 1 < argc) {
      shape = argv[++i];
    } else if (!std::strcmp(argv[i], "--picture") && i + 1 < argc) {
      picture = argv[++i];
    } else {
      std::fprintf(stderr, "usage: saversettings [--if-unset] [--shape FILE] [--picture FILE]\n");
      return 2;
    }
  }
  // The names are at most 254 characters, as the dialog stores them.
  if (shape.size() > 254 || picture.size() > 254) {
    std::fprintf(stderr, "saversettings: a name is longer than 254 characters\n");
    return 2;
  }

  HKEY key = nullptr;
  if (shape.empty() && picture.empty()) {
    RegOpenKeyExA(HKEY_CLASSES_ROOT, kKey, 0, KEY_READ, &key);
    std::string value;
    std::printf("MirrorShapeName: %s\n",
                Stored(key, "MirrorShapeName", value) ? value.c_str() : "(none)");
    std::printf("PictureFileName: %s\n",
                Stored(key, "PictureFileName", value) ? value.c_str() : "(none)");
    if (key) RegCloseKey(key);
    return 0;
  }
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, kKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    std::fprintf(stderr, "saversettings: the settings cannot be written\n");
    return 1;
  }
  bool ok = true;
  std::string existing;
  if (!shape.empty() && !(ifUnset && Stored(key, "MirrorShapeName", existing)))
    ok &= Store(key, "MirrorShapeName", shape);
  if (!picture.empty() && !(ifUnset && Stored(key, "PictureFileName", existing)))
    ok &= Store(key, "PictureFileName", picture);
  RegCloseKey(key);
  if (!ok) std::fprintf(stderr, "saversettings: the settings cannot be written\n");
  return ok ? 0 : 1;
}
