// The images of the system cursors and icons, drawn for this program.
#pragma once

#include "state.h"

namespace vx::win32 {

// Monochrome cursors: a 32x64 mask with the AND mask above the colour.
Icon DrawArrowCursor();
Icon DrawSizeAllCursor();
// The default program icon: 32x32 in colour.
Icon DrawApplicationIcon();

// An icon from 32-bit ARGB pixels (rows top-down; alpha below 0x80 is
// transparent), hot spot at its centre.
Icon IconFromArgb(int width, int height, const std::uint32_t* argb);

}  // namespace vx::win32
