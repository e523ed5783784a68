// The two chosen file names and the media folder, kept in the registry key
// HKEY_CLASSES_ROOT\Vexarel and, while the program runs, in these buffers.
#pragma once

#include <cstddef>

namespace SaverSettings {

constexpr std::size_t kBufferSize = 256;

extern char PictureFileName[kBufferSize];
extern char MirrorShapeName[kBufferSize];
extern char MediaPath[kBufferSize];  // read only: nothing here stores it

}  // namespace SaverSettings

// Fills all three buffers: the stored text, or the fallback text for a value
// that cannot be read.
void LoadSettings();

// Stores PictureFileName and MirrorShapeName; MediaPath is never written.
void SaveSettings();
