// GetOpenFileNameA: checks the request record, reads its filter pairs within
// bounds, maps the initial folder and hands the choice to the dialog backend.
#include <cstring>
#include <new>
#include <string>

#include "active_dialogs.h"
#include "backend/dialogs.h"
#include "win32/dialogs.h"
#include "win32/paths.h"
#include "win32/windows.h"

namespace vx::win32::dialogs {
namespace {

constexpr std::size_t kMaxFilterText = 8192;  // the whole double-NUL list
constexpr std::size_t kMaxFilterPairs = 64;
constexpr std::size_t kMaxTitle = 1024;

// Reads "description\0pattern\0...\0" up to its empty text, never past the bounds;
// a description without its pattern ends the list.
std::vector<backend::FileFilter> ReadFilters(const char* list) {
  std::vector<backend::FileFilter> filters;
  if (!list) return filters;
  std::size_t used = 0;
  while (filters.size() < kMaxFilterPairs && used < kMaxFilterText) {
    std::size_t descLength = strnlen(list + used, kMaxFilterText - used);
    if (descLength == 0 || used + descLength >= kMaxFilterText) break;
    const char* desc = list + used;
    used += descLength + 1;
    std::size_t patternLength = strnlen(list + used, kMaxFilterText - used);
    if (patternLength == 0 || used + patternLength >= kMaxFilterText) break;
    filters.push_back({std::string(desc, descLength), std::string(list + used, patternLength)});
    used += patternLength + 1;
  }
  return filters;
}

BOOL Run(OPENFILENAMEA& request) {
  if (request.lStructSize != OPENFILENAME_SIZE_VERSION_400A &&
      request.lStructSize != sizeof(OPENFILENAMEA)) {
    return FALSE;
  }
  if (!request.lpstrFile || request.nMaxFile == 0) return FALSE;

  backend::FileChooserRequest chooser;
  if (ActiveDialog* owner = FindActiveDialog(request.hwndOwner)) chooser.owner = owner->native;
  if (request.lpstrTitle) {
    chooser.title.assign(request.lpstrTitle, strnlen(request.lpstrTitle, kMaxTitle));
  }
  chooser.filters = ReadFilters(request.lpstrFilter);
  // Index 0 names the custom filter, which is not kept: the first pair is taken.
  if (request.nFilterIndex >= 1 && request.nFilterIndex <= chooser.filters.size()) {
    chooser.selectedFilter = static_cast<int>(request.nFilterIndex - 1);
  }
  if (request.lpstrInitialDir) {
    std::string folder(request.lpstrInitialDir, strnlen(request.lpstrInitialDir, MAX_PATH));
    chooser.folder = MapPath(folder.c_str());
  }
  chooser.mustExist = (request.Flags & OFN_FILEMUSTEXIST) != 0;

  std::string path;
  if (!backend::CurrentDialogs().ChooseFileToOpen(chooser, path)) return FALSE;
  // A path that does not fit is a failure that changes nothing.
  if (path.empty() || path.size() >= request.nMaxFile || path.size() > 0xFFFF) return FALSE;

  std::memcpy(request.lpstrFile, path.c_str(), path.size() + 1);
  std::size_t slash = path.find_last_of('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.find_last_of('.');
  request.nFileOffset = static_cast<WORD>(nameStart);
  request.nFileExtension =
      static_cast<WORD>(dot == std::string::npos || dot < nameStart ? path.size() : dot + 1);
  if (request.lpstrFileTitle && request.nMaxFileTitle > 0) {
    std::size_t count = std::min<std::size_t>(path.size() - nameStart, request.nMaxFileTitle - 1);
    std::memcpy(request.lpstrFileTitle, path.c_str() + nameStart, count);
    request.lpstrFileTitle[count] = '\0';
  }
  return TRUE;
}

}  // namespace
}  // namespace vx::win32::dialogs

BOOL GetOpenFileNameA(LPOPENFILENAMEA request) {
  if (!request) return FALSE;
  try {
    return vx::win32::dialogs::Run(*request);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
}
