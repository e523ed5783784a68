// A large generated mirror-like grid in the .x forms, for the load benchmark.
#pragma once

#include <string>

namespace vx::bench {

enum class XForm { Text, Binary, CompressedText };

// A side x side grid of quads with normals and texture coordinates.
std::string LargeGridX(int side, XForm form);

}  // namespace vx::bench
