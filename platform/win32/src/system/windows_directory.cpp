// The Windows directory ($XDG_DATA_HOME/vexarel) and short path names, which
// this system does not keep: a path is its own short form.
#include <sys/stat.h>

#include <cstring>

#include "file_io.h"
#include "locations.h"
#include "win32/paths.h"
#include "win32/system.h"

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  std::string folder;
  try {
    folder = vx::win32::WindowsFolder();
  } catch (const std::bad_alloc&) {
    return 0;
  }
  vx::win32::MakeFolders(folder);
  // Without a trailing separator unless the folder is a root.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (!buffer || size <= folder.size()) return static_cast<UINT>(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<UINT>(folder.size());
}

DWORD GetShortPathNameA(LPCSTR longPath, LPSTR shortPath, DWORD size) {
  if (!longPath) return 0;
  struct stat st {};
  try {
    if (::stat(vx::win32::MapPath(longPath).c_str(), &st) != 0) return 0;  // as for a missing path
  } catch (const std::bad_alloc&) {
    return 0;
  }
  std::size_t n = std::strlen(longPath);
  if (!shortPath || size <= n) return static_cast<DWORD>(n + 1);
  std::memmove(shortPath, longPath, n + 1);  // the two may be the same buffer
  return static_cast<DWORD>(n);
}
