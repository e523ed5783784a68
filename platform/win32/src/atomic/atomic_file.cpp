// Replacing a whole file for the program's own writes (the installer): the
// system layer's one atomic write, with the permissions a new file would get.
#include "win32/atomic_file.h"

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "../system/file_io.h"
#include "win32/paths.h"

namespace vx::win32 {

bool ReplaceFileAtomically(const char* path, const void* data, std::size_t size, bool executable) {
  if (!path || (!data && size > 0)) return false;
  const std::string target = MapPath(path);
  if (target.empty() || target.back() == '/') return false;
  mode_t mask = ::umask(0);
  ::umask(mask);
  std::string_view bytes(static_cast<const char*>(data), size);
  return WriteFileAtomically(target, bytes, (executable ? 0777u : 0666u) & ~mask);
}

}  // namespace vx::win32
