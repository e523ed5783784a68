// Sample mirror shapes.
#pragma once

#include <string>

namespace mediagen {
// Writes oval.x, ripple.x, wobble.x and sphere.x into the folder.
bool WriteShapes(const std::string& folder);
}  // namespace mediagen
