// Windows-style path texts to paths of this system.
#include "win32/paths.h"

#include <cctype>

namespace vx::win32 {

std::string MapPath(const char* path) {
  if (!path) return {};
  std::string out(path);
  // "X:" stands for the root: "C:\a" and "C:a" both become "/a".
  if (out.size() >= 2 && std::isalpha(static_cast<unsigned char>(out[0])) && out[1] == ':') {
    out.erase(0, 2);
    if (out.empty() || (out[0] != '\\' && out[0] != '/')) out.insert(out.begin(), '/');
  }
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

}  // namespace vx::win32
