// Fuzz target for the .x loader: any bytes either fail with a code or give a
// mesh whose indices, attributes and materials are consistent.
#include <d3dx8/d3dx8.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckMesh(ID3DXMesh* mesh, DWORD materialCount) {
  const DWORD vertices = mesh->GetNumVertices();
  const DWORD faces = mesh->GetNumFaces();
  Check(vertices > 0 && faces > 0 && materialCount > 0);
  BYTE* indices = nullptr;
  Check(SUCCEEDED(mesh->LockIndexBuffer(D3DLOCK_READONLY, &indices)));
  const bool wide = (mesh->GetOptions() & D3DXMESH_32BIT) != 0;
  for (DWORD i = 0; i < faces * 3; ++i) {
    const DWORD v = wide ? reinterpret_cast<const std::uint32_t*>(indices)[i]
                         : reinterpret_cast<const std::uint16_t*>(indices)[i];
    Check(v < vertices);
  }
  mesh->UnlockIndexBuffer();
  DWORD* attributes = nullptr;
  Check(SUCCEEDED(mesh->LockAttributeBuffer(D3DLOCK_READONLY, &attributes)));
  for (DWORD f = 0; f < faces; ++f) Check(attributes[f] < materialCount);
  mesh->UnlockAttributeBuffer();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  ID3DXBuffer* adjacency = nullptr;
  DWORD count = 0;
  const HRESULT hr = D3DXLoadMeshFromXInMemory(data, static_cast<DWORD>(size), D3DXMESH_SYSTEMMEM,
                                               nullptr, &adjacency, &materials, &count, &mesh);
  if (FAILED(hr)) {
    Check(!mesh && !materials && !adjacency);
    return 0;
  }
  CheckMesh(mesh, count);
  Check(adjacency->GetBufferSize() == mesh->GetNumFaces() * 3 * sizeof(DWORD));
  const auto* records = static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer());
  const char* end =
      static_cast<const char*>(materials->GetBufferPointer()) + materials->GetBufferSize();
  for (DWORD i = 0; i < count; ++i) {
    const char* name = records[i].pTextureFilename;
    if (name) {
      while (name < end && *name) ++name;
      Check(name < end);
    }
  }
  ID3DXMesh* clone = nullptr;
  if (SUCCEEDED(mesh->CloneMeshFVF(0, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, nullptr, &clone))) {
    CheckMesh(clone, count);
    clone->Release();
  }
  mesh->Release();
  materials->Release();
  adjacency->Release();
  return 0;
}
