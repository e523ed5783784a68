// The mesh object: geometry in plain memory (a loaded system-memory mesh) or
// in device buffers (a clone), with one attribute per face and, once sorted,
// an attribute table that makes each subset one contiguous draw.
#pragma once

#include <d3d8/no_init.h>

#include <cstdint>
#include <vector>

#include "d3d8/live_objects.h"
#include "d3dx8/mesh.h"

namespace vx {

// The geometry of a mesh in plain memory, in its vertex format.
struct MeshData {
  DWORD fvf = 0;
  DWORD options = 0;  // D3DXMESH_32BIT set when indices are 32-bit
  std::uint32_t vertexCount = 0;
  std::uint32_t faceCount = 0;
  NoInitVector<std::uint8_t> vertices;    // vertexCount * stride
  NoInitVector<std::uint8_t> indices;     // faceCount * 3 indices of 2 or 4 bytes
  NoInitVector<DWORD> attributes;         // faceCount
  std::vector<D3DXATTRIBUTERANGE> table;  // empty until sorted
};

// Bytes per vertex of an FVF made of position, normal, diffuse, texture sets.
UINT FvfStride(DWORD fvf);
// False for vertex formats the mesh does not carry.
bool FvfSupported(DWORD fvf);

class Mesh final : public ID3DXMesh, public RefCounted {
 public:
  // Takes the data; device (optional) gains a reference.
  Mesh(MeshData data, IDirect3DDevice8* device);

  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT DrawSubset(DWORD attribId) override;
  DWORD GetNumFaces() override { return data_.faceCount; }
  DWORD GetNumVertices() override { return data_.vertexCount; }
  DWORD GetFVF() override { return data_.fvf; }
  DWORD GetOptions() override { return data_.options; }
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device,
                       ID3DXMesh** clone) override;
  HRESULT GetVertexBuffer(IDirect3DVertexBuffer8** buffer) override;
  HRESULT GetIndexBuffer(IDirect3DIndexBuffer8** buffer) override;
  HRESULT LockVertexBuffer(DWORD flags, BYTE** data) override;
  HRESULT UnlockVertexBuffer() override;
  HRESULT LockIndexBuffer(DWORD flags, BYTE** data) override;
  HRESULT UnlockIndexBuffer() override;
  HRESULT LockAttributeBuffer(DWORD flags, DWORD** data) override;
  HRESULT UnlockAttributeBuffer() override { return S_OK; }
  HRESULT GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* count) override;

  // Moves the geometry into device buffers in the pools the options name.
  HRESULT UploadToDevice();

 private:
  ~Mesh() override;
  // The geometry as plain memory, read back from device buffers if need be.
  HRESULT ReadBack(MeshData* out);

  MeshData data_;
  IDirect3DDevice8* device_ = nullptr;
  IDirect3DVertexBuffer8* vb_ = nullptr;
  IDirect3DIndexBuffer8* ib_ = nullptr;
};

// Reorders faces so equal attributes are contiguous (stable) and fills the table.
void SortByAttribute(MeshData* data);

// Copies vertices between formats: shared components kept, new ones zero.
void ConvertVertices(const std::uint8_t* src, DWORD srcFvf, std::uint8_t* dst, DWORD dstFvf,
                     std::uint32_t count);

}  // namespace vx
