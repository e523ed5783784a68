// Face adjacency of a triangle list: for each edge of each face the face on
// the other side, or 0xFFFFFFFF. Vertices at the same position count as one.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh_builder.h"

namespace vx::xfile {

std::vector<std::uint32_t> ComputeAdjacency(const BuiltMesh& mesh);

}  // namespace vx::xfile
