// Reads one Mesh node and its child records (normals, coordinates, colours,
// material list) into checked views: every count and index is validated here
// so the merge can index without checks.
#pragma once

#include <win32/types.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "xfile_types.h"

namespace vx::xfile {

struct MeshParts {
  std::uint32_t vertexCount = 0;
  const std::uint32_t* positions = nullptr;  // 3 floats per vertex
  // Faces as written: for each, its corner count and then that many indices.
  std::uint32_t faceCount = 0;
  const std::uint32_t* faces = nullptr;
  std::size_t cornerTotal = 0;

  bool hasNormals = false;
  std::uint32_t normalCount = 0;
  const std::uint32_t* normals = nullptr;      // 3 floats per normal
  const std::uint32_t* normalFaces = nullptr;  // laid out as faces, same counts

  bool hasTexcoords = false;
  const std::uint32_t* texcoords = nullptr;  // 2 floats per vertex

  bool hasColors = false;
  std::uint32_t colorCount = 0;
  const std::uint32_t* colors = nullptr;  // index and 4 floats per entry

  int materialList = -1;  // node of the MeshMaterialList
  std::uint32_t materialCount = 0;
  std::uint32_t faceIndexCount = 0;
  const std::uint32_t* faceIndexes = nullptr;

  static float F(const std::uint32_t* w, std::size_t i) {
    float f;
    std::memcpy(&f, w + i, sizeof f);
    return f;
  }
  float Position(std::uint32_t v, int axis) const { return F(positions, v * 3 + axis); }
  float Normal(std::uint32_t n, int axis) const { return F(normals, n * 3 + axis); }
  float Texcoord(std::uint32_t v, int axis) const { return F(texcoords, v * 2 + axis); }
  std::uint32_t ColorIndex(std::uint32_t k) const { return colors[k * 5]; }
  float ColorValue(std::uint32_t k, int channel) const { return F(colors, k * 5 + 1 + channel); }
  // A list shorter than the faces repeats its last entry.
  std::uint32_t FaceMaterial(std::size_t face) const {
    if (materialList < 0 || materialCount == 0 || faceIndexCount == 0) return 0;
    return face < faceIndexCount ? faceIndexes[face] : faceIndexes[faceIndexCount - 1];
  }
};

HRESULT ReadMeshParts(const Tree& tree, int meshNode, MeshParts* parts);

}  // namespace vx::xfile
