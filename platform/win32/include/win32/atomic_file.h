// Replacing a whole file so that a reader sees either the old contents or the
// new ones, never a mixture or a truncated file.
#pragma once

#include <cstddef>

namespace vx::win32 {

// Writes `size` bytes to `path` (mapped like every path) by way of a temporary
// file in the same folder, flushed, then renamed over the target; the folder
// is flushed too. On failure the target is untouched and no temporary file is
// left behind. `executable` gives the new file a program's permissions.
bool ReplaceFileAtomically(const char* path, const void* data, std::size_t size, bool executable);

}  // namespace vx::win32
