// Turns the object tree of a .x file into one merged triangle mesh: frame
// transforms applied, polygons fanned into triangles, vertices split where a
// position meets different normals, and the material records.
#pragma once

#include <d3d8/d3d8.h>
#include <d3d8/no_init.h>
#include <win32/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "xfile_types.h"

namespace vx::xfile {

struct BuiltMaterial {
  D3DMATERIAL8 material;
  bool hasTexture = false;
  std::string texture;
};

struct BuiltMesh {
  // Vertices in their final format: position, then a normal, an ARGB colour
  // and a coordinate pair where the file has them (offsets below, -1: none).
  NoInitVector<std::uint8_t> vertices;
  std::size_t vertexCount = 0;
  std::uint32_t stride = 12;
  int normalAt = -1;
  int colorAt = -1;
  int uvAt = -1;
  NoInitVector<std::uint32_t> indices;     // three per triangle
  NoInitVector<std::uint32_t> attributes;  // one per triangle
  std::vector<BuiltMaterial> materials;    // at least one
  bool hasNormals = false;
  bool hasColors = false;
  bool hasTexcoords = false;
};

// D3DXERR_INVALIDDATA for a file without any vertices or with inconsistent data.
HRESULT BuildMesh(const Tree& tree, BuiltMesh* out);

// The record given when a file has no materials.
BuiltMaterial DefaultMaterial();

}  // namespace vx::xfile
