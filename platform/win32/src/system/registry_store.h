// The registry files on disk: reading the machine-wide files overlaid by the
// per-user one, and changing the per-user file safely.
#pragma once

#include <functional>

#include "registry_tree.h"

namespace vx::win32::registry {

// What the program sees now: the machine-wide files with the per-user file
// on top. What cannot be read counts as absent.
Tree LoadMerged();

// Runs `change` on the per-user file's keys under an exclusive lock and saves
// the file atomically when `change` succeeds and says it changed something.
// `merged` is the whole view (machine files overlaid by that user tree) as it
// stood under the lock. A file that could not be read whole is kept aside
// before it is replaced. Returns `change`'s result or ERROR_CANTWRITE.
using Change = std::function<LONG(Tree& user, const Tree& merged, bool& changed)>;
LONG ChangeUserFile(const Change& change);

// Closes every open key handle (tests moving the files elsewhere).
void ForgetOpenKeys();

}  // namespace vx::win32::registry
