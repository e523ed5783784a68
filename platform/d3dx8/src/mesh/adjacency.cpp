// Adjacency by shared edges: split copies of a vertex share its position, so
// positions (bit for bit) stand for points.
#include "adjacency.h"

#include <cstring>
#include <unordered_map>

namespace vx::xfile {
namespace {

// Finds for each triangle edge the face across it. Vertices are first merged into points by the
// bits of their position, so 0 and -0 stay apart. Then the directed edges go into a map, and a
// second pass looks up each edge reversed. Neighbours are therefore found only when both faces
// wind the same way.
struct PositionKey {
  std::uint32_t bits[3];
  bool operator==(const PositionKey& o) const { return std::memcmp(bits, o.bits, 12) == 0; }
};
struct PositionHash {
  std::size_t operator()(const PositionKey& k) const {
    return (static_cast<std::size_t>(k.bits[0]) * 73856093u) ^
           (static_cast<std::size_t>(k.bits[1]) * 19349663u) ^
           (static_cast<std::size_t>(k.bits[2]) * 83492791u);
  }
};

}  // namespace

std::vector<std::uint32_t> ComputeAdjacency(const BuiltMesh& mesh) {
  const std::size_t faces = mesh.indices.size() / 3;
  std::vector<std::uint32_t> point(mesh.vertexCount);
  std::unordered_map<PositionKey, std::uint32_t, PositionHash> first;
  for (std::size_t v = 0; v < mesh.vertexCount; ++v) {
    PositionKey k;
    std::memcpy(k.bits, mesh.vertices.data() + v * mesh.stride, 12);
    // emplace keeps an existing entry, so all copies map to the lowest vertex index among them.
    point[v] = first.emplace(k, static_cast<std::uint32_t>(v)).first->second;
  }
  // Directed edge (a, b) -> face*3 + edge; the neighbour owns (b, a).
  std::unordered_map<std::uint64_t, std::uint32_t> edges;
  const auto key = [](std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint64_t>(a) << 32 | b;
  };
  for (std::size_t f = 0; f < faces; ++f) {
    for (int e = 0; e < 3; ++e) {
      const std::uint32_t a = point[mesh.indices[f * 3 + e]];
      const std::uint32_t b = point[mesh.indices[f * 3 + (e + 1) % 3]];
      // If several faces own the same directed edge, the first one stays.
      edges.emplace(key(a, b), static_cast<std::uint32_t>(f * 3 + e));
    }
  }
  std::vector<std::uint32_t> adjacency(faces * 3, 0xFFFFFFFFu);
  for (std::size_t f = 0; f < faces; ++f) {
    for (int e = 0; e < 3; ++e) {
      const std::uint32_t a = point[mesh.indices[f * 3 + e]];
      const std::uint32_t b = point[mesh.indices[f * 3 + (e + 1) % 3]];
      const auto it = edges.find(key(b, a));
      // Dividing by 3 recovers the face: 7 is edge 1 of face 2. A degenerate face can hold both
      // directions of an edge and must not become its own neighbour.
      if (it != edges.end() && it->second / 3 != f) adjacency[f * 3 + e] = it->second / 3;
    }
  }
  return adjacency;
}

}  // namespace vx::xfile
