// File helpers shared by the stand-ins that keep state in files: bounded
// whole-file reads, atomic replacement, folder creation, a lock file, and
// keeping a damaged file aside before it is replaced.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "win32/write_faults.h"

namespace vx::win32 {

enum class ReadStatus { Ok, Missing, Unreadable, TooLarge };

// Reads a regular file of at most `limit` bytes into `out`.
ReadStatus ReadWholeFile(const std::string& path, std::size_t limit, std::string& out);

// Writes a temporary file beside `path`, flushes it to disk, renames it over
// `path` and flushes the folder, so readers see the old or the new file whole.
// The new file gets `mode` exactly. On failure the target is untouched and the
// temporary is gone; temporaries of earlier writers that died half way are
// swept away by the next write.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode = 0600);

// The errno an injected fault gives `step`, or 0 (see win32/write_faults.h).
int WriteStepFault(testing::WriteStep step);

// Creates `folder` and its parents (mode 0700 for new ones).
bool MakeFolders(const std::string& folder);

// The folder part of a path ("" for a bare name).
std::string FolderOf(const std::string& path);

// Holds an exclusive flock on `path` (created if needed) while alive.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Keeps the current content of `path` as `path`.damaged-<time>: as a hard
// link when possible, else from `bytes` when `haveBytes`. False when neither
// worked (the caller must then not replace the file).
bool KeepAside(const std::string& path, std::string_view bytes, bool haveBytes);

}  // namespace vx::win32
