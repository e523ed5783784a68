// Loading helpers for the mesh tests: load bytes, read a mesh back as plain
// vertices, and compare two loaded meshes.
#pragma once

#include <d3dx8/d3dx8.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vx::testing {

struct Vertex {
  float position[3] = {};
  float normal[3] = {};
  std::uint32_t color = 0;
  float uv[2] = {};
};

struct MaterialInfo {
  D3DMATERIAL8 material;
  bool hasTexture = false;
  std::string texture;
};

struct Loaded {
  HRESULT hr = E_FAIL;
  DWORD fvf = 0;
  DWORD options = 0;
  std::vector<Vertex> vertices;
  std::vector<std::uint32_t> indices;
  std::vector<DWORD> attributes;
  std::vector<MaterialInfo> materials;
};

// Loads from bytes with D3DXMESH_SYSTEMMEM and no device, releases everything.
Loaded LoadX(const std::string& bytes, DWORD options = D3DXMESH_SYSTEMMEM);
// Reads vertices, indices and attributes out of a mesh.
void ReadMesh(ID3DXMesh* mesh, Loaded* out);
std::string ReadFileBytes(const std::string& path);
std::string FixturePath(const std::string& name);

}  // namespace vx::testing
