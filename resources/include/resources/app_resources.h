// Resources of the application window: the class icon, the window menu and
// its accelerator table, by number, and the tables that carry them.
#pragma once

#include <win32/resources.h>

#include <span>

inline constexpr WORD AppIconId = 101;
inline constexpr WORD AppMenuId = 141;
inline constexpr WORD AppAcceleratorsId = 113;

// Commands of the window menu. Nothing acts on them.
inline constexpr WORD CommandChangeDevice = 40002;
inline constexpr WORD CommandGoStop = 40004;
inline constexpr WORD CommandSingleStep = 40005;
inline constexpr WORD CommandExit = 40006;

namespace vx::resources {

std::span<const win32::IconResource> AppWindowIcons();
std::span<const win32::MenuResource> AppWindowMenus();
std::span<const win32::AcceleratorResource> AppWindowAccelerators();

// The three above as one table, for a program (or test) that has no other
// resources; a program with more builds its own table from the spans.
const win32::ResourceTable& AppWindowResourceTable();

}  // namespace vx::resources
