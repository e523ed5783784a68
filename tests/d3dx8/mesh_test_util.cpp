// Loading helpers for the mesh tests.
#include "mesh_test_util.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace vx::testing {

// Turns a mesh into plain vectors that can be compared after the mesh is gone. LoadX loads bytes,
// passes the mesh to ReadMesh and then copies the materials, while the two path and file helpers
// supply input. ReadMesh takes the vertex layout from the FVF and the index width from the
// options, so both are stored first. It appends to the vectors, so the target should start out
// empty, and a failed vertex or index lock ends it early with the rest unfilled.
void ReadMesh(ID3DXMesh* mesh, Loaded* out) {
  out->fvf = mesh->GetFVF();
  out->options = mesh->GetOptions();
  const DWORD n = mesh->GetNumVertices();
  BYTE* v = nullptr;
  if (FAILED(mesh->LockVertexBuffer(D3DLOCK_READONLY, &v))) return;
  const DWORD fvf = out->fvf;
  for (DWORD i = 0; i < n; ++i) {
    Vertex x;
    // Components follow each other in FVF order: position, normal, diffuse, texture coordinates.
    // The comma keeps each copy and its advance under one condition; those the format lacks stay
    // at zero.
    std::memcpy(x.position, v, 12), v += 12;
    if (fvf & D3DFVF_NORMAL) std::memcpy(x.normal, v, 12), v += 12;
    if (fvf & D3DFVF_DIFFUSE) std::memcpy(&x.color, v, 4), v += 4;
    // The texture count is a number within the FVF and not a flag, hence the comparison. The walk
    // expects at most one set, of two floats.
    if ((fvf & D3DFVF_TEXCOUNT_MASK) >= D3DFVF_TEX1) std::memcpy(x.uv, v, 8), v += 8;
    out->vertices.push_back(x);
  }
  mesh->UnlockVertexBuffer();
  BYTE* idx = nullptr;
  const DWORD faces = mesh->GetNumFaces();
  if (FAILED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &idx))) return;
  for (DWORD i = 0; i < faces * 3; ++i) {
    if (out->options & D3DXMESH_32BIT) {
      std::uint32_t x;
      std::memcpy(&x, idx + i * 4, 4);
      out->indices.push_back(x);
    } else {
      std::uint16_t x;
      std::memcpy(&x, idx + i * 2, 2);
      out->indices.push_back(x);
    }
  }
  mesh->UnlockIndexBuffer();
  DWORD* attributes = nullptr;
  if (SUCCEEDED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes))) {
    out->attributes.assign(attributes, attributes + faces);
    mesh->UnlockAttributeBuffer();
  }
}

Loaded LoadX(const std::string& bytes, DWORD options) {
  Loaded out;
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  out.hr = D3DXLoadMeshFromXInMemory(reinterpret_cast<const BYTE*>(bytes.data()),
                                     static_cast<DWORD>(bytes.size()), options, nullptr, nullptr,
                                     &materials, &count, &mesh);
  // The caller gets the failure code with empty vectors.
  if (FAILED(out.hr)) return out;
  ReadMesh(mesh, &out);
  const auto* records = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  for (DWORD i = 0; i < count; ++i) {
    MaterialInfo m{records[i].MatD3D, records[i].pTextureFilename != nullptr, ""};
    // Copied into a string because the name does not outlive the material buffer released below.
    if (m.hasTexture) m.texture = records[i].pTextureFilename;
    out.materials.push_back(m);
  }
  materials->Release();
  mesh->Release();
  return out;
}

// A file that cannot be opened gives an empty string.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string FixturePath(const std::string& name) {
  return std::string(VX_SOURCE_DIR) + "/tests/d3dx8/fixtures/" + name;
}

}  // namespace vx::testing
