// Sample pictures.
#pragma once

#include <string>

namespace mediagen {
// Writes lake.jpg, tiles.tga and bands.bmp into the folder.
bool WritePictures(const std::string& folder);
}  // namespace mediagen
