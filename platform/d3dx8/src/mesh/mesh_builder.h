// Turns the object tree of a .x file into one merged triangle mesh: frame
// transforms applied, polygons fanned into triangles, vertices split where a
// position meets different normals, and the material records.
#pragma once

#include <d3d8/d3d8.h>
#include <win32/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "no_init.h"
#include "xfile_types.h"

namespace vx::xfile {

struct BuiltVertex {
  float position[3];
  float normal[3];
  std::uint32_t color;  // ARGB
  float uv[2];
};

struct BuiltMaterial {
  D3DMATERIAL8 material;
  bool hasTexture = false;
  std::string texture;
};

struct BuiltMesh {
  NoInitVector<BuiltVertex> vertices;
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
