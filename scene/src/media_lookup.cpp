// The two-step media file lookup and texture loading of the scene.
#include "scene/media_lookup.h"

#include <d3dx8/d3dx8.h>
#include <win32/win32.h>

#include <cstring>

namespace {

constexpr DWORD kPathSize = MAX_PATH;
constexpr char kMediaSuffix[] = "\\Media\\";

char mediaFolder[kPathSize];
char noFolder[1] = "";

bool Openable(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

const char* SdkMediaPath() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\DirectX", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return noFolder;
  }
  DWORD size = kPathSize;
  LONG read = RegQueryValueExA(key, "DX8SDK Samples Path", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(mediaFolder), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS) return noFolder;
  // The stored bytes need not end in a NUL; a value that fills the buffer
  // without one, or leaves no room for the suffix, names no usable folder.
  size_t length = strnlen(mediaFolder, size);
  if (length >= kPathSize || length + sizeof(kMediaSuffix) > kPathSize) return noFolder;
  std::memcpy(mediaFolder + length, kMediaSuffix, sizeof(kMediaSuffix));
  return mediaFolder;
}

HRESULT LocateMediaFile(char* path, const char* name) {
  if (!name || !path) return E_INVALIDARG;
  const size_t nameLength = std::strlen(name);
  // A name that does not fit is never cut short: a shortened path could
  // name some other file.
  if (nameLength >= kPathSize) {
    path[0] = '\0';
    return E_FAIL;
  }
  std::memcpy(path, name, nameLength + 1);
  if (Openable(path)) return S_OK;

  const char* folder = SdkMediaPath();
  if (std::strlen(folder) + nameLength < kPathSize) {
    wsprintfA(path, "%s%s", folder, name);
    if (Openable(path)) return S_OK;
  }
  std::memcpy(path, name, nameLength + 1);
  return E_FAIL;
}

HRESULT LoadTextureFile(IDirect3DDevice8* device, const char* name, IDirect3DTexture8** texture,
                        D3DFORMAT format) {
  char path[kPathSize];
  LocateMediaFile(path, name);
  return D3DXCreateTextureFromFileExA(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                      format, D3DPOOL_MANAGED, 0x70004, 0x70004, 0, nullptr,
                                      nullptr, texture);
}

void PrefetchTextureFile(IDirect3DDevice8* device, const char* name, D3DFORMAT format) {
  char path[kPathSize];
  LocateMediaFile(path, name);
  vx::d3dx::PrefetchTextureFromFile(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                    format, D3DPOOL_MANAGED, 0x70004, 0x70004, 0);
}
