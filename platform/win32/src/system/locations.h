// Where the system services keep their files: the per-user and machine-wide
// registry files and the Windows directory, after the XDG base directories.
#pragma once

#include <string>
#include <vector>

namespace vx::win32 {

// $XDG_CONFIG_HOME/vexarel/registry, ~/.config/vexarel/registry when unset.
std::string UserRegistryFile();

// vexarel/registry in each of $XDG_CONFIG_DIRS (/etc/xdg when unset), least
// important first so that later files overlay earlier ones.
std::vector<std::string> MachineRegistryFiles();

// $XDG_DATA_HOME/vexarel, ~/.local/share/vexarel when unset (no trailing slash).
std::string WindowsFolder();

// Test override: everything under `folder`; empty restores the XDG places.
void SetLocationsFolder(const std::string& folder);

}  // namespace vx::win32
