// WritePrivateProfileStringA: edits one entry of a profile file in place of
// the whole file, written atomically. A bare file name means the file in the
// Windows directory, as system.ini does.
#include <sys/stat.h>

#include "file_io.h"
#include "ini_text.h"
#include "locations.h"
#include "win32/paths.h"
#include "win32/system.h"

namespace {

std::string ProfilePath(const char* fileName) {
  std::string name(fileName);
  if (name.find_first_of("/\\") == std::string::npos && !(name.size() >= 2 && name[1] == ':')) {
    std::string folder = vx::win32::WindowsFolder();
    if (!vx::win32::MakeFolders(folder)) return {};
    return folder + "/" + name;
  }
  return vx::win32::MapPath(fileName);
}

}  // namespace

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section || !fileName || !fileName[0]) return FALSE;
  try {
    std::string path = ProfilePath(fileName);
    if (path.empty()) return FALSE;
    std::string bytes;
    mode_t mode = 0644;
    switch (vx::win32::ReadWholeFile(path, vx::win32::ini::kMaxFileBytes, bytes)) {
      case vx::win32::ReadStatus::Ok: {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
        break;
      }
      case vx::win32::ReadStatus::Missing:
        break;
      default:
        return FALSE;  // never replace what we could not read
    }
    vx::win32::ini::Document document = vx::win32::ini::Parse(bytes);
    bool ok = !key     ? vx::win32::ini::DeleteSection(document, section)
              : !value ? vx::win32::ini::DeleteKey(document, section, key)
                       : vx::win32::ini::SetValue(document, section, key, value);
    if (!ok) return FALSE;
    std::string text = vx::win32::ini::Format(document);
    if (text == bytes) return TRUE;  // nothing to change
    return vx::win32::WriteFileAtomically(path, text, mode) ? TRUE : FALSE;
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}
