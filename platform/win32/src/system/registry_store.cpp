// Registry files: machine-wide files under the XDG config dirs, overlaid by
// the per-user file, which is the only one ever written.
#include "registry_store.h"

#include "file_io.h"
#include "locations.h"

namespace vx::win32::registry {
namespace {

struct LoadedFile {
  Tree tree;
  std::string bytes;
  bool exists = false;
  bool whole = true;       // everything in the file was understood
  bool haveBytes = false;  // `bytes` holds the file as it is on disk
};

LoadedFile LoadFile(const std::string& path) {
  LoadedFile file;
  switch (ReadWholeFile(path, kMaxFileBytes, file.bytes)) {
    case ReadStatus::Missing:
      break;
    case ReadStatus::Ok: {
      file.exists = true;
      file.haveBytes = true;
      ParseResult parsed = ParseText(file.bytes);
      file.tree = std::move(parsed.tree);
      file.whole = parsed.complete;
      break;
    }
    case ReadStatus::Unreadable:
    case ReadStatus::TooLarge:
      file.exists = true;
      file.whole = false;
      break;
  }
  return file;
}

Tree LoadMachine() {
  Tree tree;
  for (const std::string& path : MachineRegistryFiles()) tree.Overlay(LoadFile(path).tree);
  return tree;
}

}  // namespace

Tree LoadMerged() {
  try {
    Tree tree = LoadMachine();
    tree.Overlay(LoadFile(UserRegistryFile()).tree);
    return tree;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

LONG ChangeUserFile(const Change& change) {
  try {
    const std::string path = UserRegistryFile();
    if (!MakeFolders(FolderOf(path))) return ERROR_CANTWRITE;
    FileLock lock(path + ".lock");
    if (!lock.Locked()) return ERROR_CANTWRITE;

    LoadedFile user = LoadFile(path);
    Tree merged = LoadMachine();
    merged.Overlay(user.tree);
    bool changed = false;
    LONG result = change(user.tree, merged, changed);
    if (result != ERROR_SUCCESS || !changed) return result;

    if (user.tree.EntryCount() > kMaxEntries) return ERROR_CANTWRITE;
    std::string text = FormatText(user.tree);
    if (text.size() > kMaxFileBytes) return ERROR_CANTWRITE;
    // Never replace what we could not read without keeping it.
    if (user.exists && !user.whole && !KeepAside(path, user.bytes, user.haveBytes))
      return ERROR_CANTWRITE;
    return WriteFileAtomically(path, text) ? ERROR_SUCCESS : ERROR_CANTWRITE;
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace vx::win32::registry
