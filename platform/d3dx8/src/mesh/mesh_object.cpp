// The mesh object's calls: counts, locking, cloning into device buffers and
// drawing one subset.
#include "mesh_object.h"

#include <cstring>
#include <new>

namespace vx {
namespace {

// Keeps mesh geometry either in plain memory or in a pair of device buffers, and lets callers
// lock, clone and draw it. A null vb_ and ib_ mean that data_ holds the geometry; UploadToDevice
// fills both buffers and then empties the plain copy. CloneMeshFVF reads the source back from
// wherever it lives, converts and sorts it, and uploads it if a device is given. DrawSubset needs
// the buffers and the sorted attribute table.
D3DPOOL PoolFor(DWORD options, DWORD systemBit, DWORD managedBit) {
  if (options & systemBit) return D3DPOOL_SYSTEMMEM;
  if (options & managedBit) return D3DPOOL_MANAGED;
  return D3DPOOL_DEFAULT;
}

DWORD UsageFor(DWORD options, DWORD writeOnly, DWORD dynamic, DWORD software) {
  DWORD usage = 0;
  if (options & writeOnly) usage |= D3DUSAGE_WRITEONLY;
  if (options & dynamic) usage |= D3DUSAGE_DYNAMIC;
  if (options & software) usage |= D3DUSAGE_SOFTWAREPROCESSING;
  return usage;
}

// The buffer must be at least as large as bytes. A lock that succeeds without a pointer is still
// unlocked before failing.
template <class Buffer>
HRESULT Fill(Buffer* buffer, const NoInitVector<std::uint8_t>& bytes) {
  BYTE* p = nullptr;
  HRESULT hr = buffer->Lock(0, 0, &p, 0);
  if (FAILED(hr)) return hr;
  if (!p) {
    buffer->Unlock();
    return E_FAIL;
  }
  std::memcpy(p, bytes.data(), bytes.size());
  return buffer->Unlock();
}

// The size of bytes decides how much is read, so the caller resizes it first.
template <class Buffer>
HRESULT Drain(Buffer* buffer, NoInitVector<std::uint8_t>* bytes) {
  BYTE* p = nullptr;
  HRESULT hr = buffer->Lock(0, 0, &p, D3DLOCK_READONLY);
  if (FAILED(hr)) return hr;
  if (!p) {
    buffer->Unlock();
    return E_FAIL;
  }
  std::memcpy(bytes->data(), p, bytes->size());
  return buffer->Unlock();
}

}  // namespace

Mesh::Mesh(MeshData data, IDirect3DDevice8* device) : data_(std::move(data)), device_(device) {
  if (device_) device_->AddRef();
}

Mesh::~Mesh() {
  if (vb_) vb_->Release();
  if (ib_) ib_->Release();
  if (device_) device_->Release();
}

HRESULT Mesh::UploadToDevice() {
  if (!device_) return D3DERR_INVALIDCALL;
  const DWORD o = data_.options;
  HRESULT hr = device_->CreateVertexBuffer(
      static_cast<UINT>(data_.vertices.size()),
      UsageFor(o, D3DXMESH_VB_WRITEONLY, D3DXMESH_VB_DYNAMIC, D3DXMESH_VB_SOFTWAREPROCESSING),
      data_.fvf, PoolFor(o, D3DXMESH_VB_SYSTEMMEM, D3DXMESH_VB_MANAGED), &vb_);
  if (SUCCEEDED(hr)) hr = Fill(vb_, data_.vertices);
  if (SUCCEEDED(hr)) {
    hr = device_->CreateIndexBuffer(
        static_cast<UINT>(data_.indices.size()),
        UsageFor(o, D3DXMESH_IB_WRITEONLY, D3DXMESH_IB_DYNAMIC, D3DXMESH_IB_SOFTWAREPROCESSING),
        (o & D3DXMESH_32BIT) ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
        PoolFor(o, D3DXMESH_IB_SYSTEMMEM, D3DXMESH_IB_MANAGED), &ib_);
  }
  if (SUCCEEDED(hr)) hr = Fill(ib_, data_.indices);
  // Nulling both pointers keeps the destructor from releasing them again and returns the mesh to
  // its plain-memory state. data_ is still whole, since it is emptied only after both fills
  // succeed.
  if (FAILED(hr)) {
    if (vb_) vb_->Release();
    if (ib_) ib_->Release();
    vb_ = nullptr;
    ib_ = nullptr;
    return hr;
  }
  // The device buffers hold the geometry from now on.
  NoInitVector<std::uint8_t>().swap(data_.vertices);
  NoInitVector<std::uint8_t>().swap(data_.indices);
  return S_OK;
}

// The table is not copied, so a user of the result that needs one has to sort again, as
// CloneMeshFVF does.
HRESULT Mesh::ReadBack(MeshData* out) {
  out->fvf = data_.fvf;
  out->options = data_.options;
  out->vertexCount = data_.vertexCount;
  out->faceCount = data_.faceCount;
  out->attributes = data_.attributes;
  if (!vb_) {
    out->vertices = data_.vertices;
    out->indices = data_.indices;
    return S_OK;
  }
  out->vertices.resize(static_cast<std::size_t>(data_.vertexCount) * FvfStride(data_.fvf));
  out->indices.resize(static_cast<std::size_t>(data_.faceCount) * 3 *
                      ((data_.options & D3DXMESH_32BIT) ? 4 : 2));
  HRESULT hr = Drain(vb_, &out->vertices);
  if (SUCCEEDED(hr)) hr = Drain(ib_, &out->indices);
  return hr;
}

HRESULT Mesh::CloneMeshFVF(DWORD options, DWORD fvf, IDirect3DDevice8* device, ID3DXMesh** clone) {
  if (!clone) return D3DERR_INVALIDCALL;
  *clone = nullptr;
  if (!FvfSupported(fvf)) return D3DERR_INVALIDCALL;
  // Allocation failures become a return code here, so they do not leave through the interface
  // call.
  try {
    MeshData src;
    HRESULT hr = ReadBack(&src);
    if (FAILED(hr)) return hr;
    MeshData dst;
    dst.fvf = fvf;
    dst.vertexCount = src.vertexCount;
    dst.faceCount = src.faceCount;
    const bool wideSource = (src.options & D3DXMESH_32BIT) != 0;
    // More than 0xFFFF vertices force 32-bit indices whatever the caller asked. 65535 vertices
    // have a top index of 65534 and may stay 16-bit; 65536 switch. The option bit is set to match,
    // because SortByAttribute and the upload read the index width from it.
    const bool wide = (options & D3DXMESH_32BIT) || dst.vertexCount > 0xFFFF;
    dst.options = options | (wide ? D3DXMESH_32BIT : 0);
    dst.vertices.resize(static_cast<std::size_t>(dst.vertexCount) * FvfStride(fvf));
    ConvertVertices(src.vertices.data(), src.fvf, dst.vertices.data(), fvf, dst.vertexCount);
    const std::size_t count = static_cast<std::size_t>(dst.faceCount) * 3;
    dst.indices.resize(count * (wide ? 4 : 2));
    if (wide == wideSource && count > 0 && src.indices.size() >= dst.indices.size()) {
      std::memcpy(dst.indices.data(), src.indices.data(), dst.indices.size());
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t v = 0;
        if (wideSource) {
          std::memcpy(&v, src.indices.data() + i * 4, 4);
        } else {
          std::uint16_t s;
          std::memcpy(&s, src.indices.data() + i * 2, 2);
          v = s;
        }
        if (wide) {
          std::memcpy(dst.indices.data() + i * 4, &v, 4);
        } else {
          // Narrowing keeps the value for any index below vertexCount, which is at most 0xFFFF on
          // this path.
          const std::uint16_t s = static_cast<std::uint16_t>(v);
          std::memcpy(dst.indices.data() + i * 2, &s, 2);
        }
      }
    }
    dst.attributes = std::move(src.attributes);
    // This must come before the upload, which empties the plain indices that the sort and the
    // table are built from.
    SortByAttribute(&dst);
    Mesh* mesh = new Mesh(std::move(dst), device);
    if (device) {
      hr = mesh->UploadToDevice();
      if (FAILED(hr)) {
        // The destructor is private, so a failed clone goes through its reference count.
        mesh->Release();
        return hr;
      }
    }
    *clone = mesh;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// A mesh in plain memory cannot be drawn. Sorting leaves one range per attribute, so the first
// match is the whole subset and the loop ends there.
HRESULT Mesh::DrawSubset(DWORD attribId) {
  if (!device_ || !vb_ || !ib_) return D3DERR_INVALIDCALL;
  for (const D3DXATTRIBUTERANGE& r : data_.table) {
    if (r.AttribId != attribId) continue;
    HRESULT hr = device_->SetVertexShader(data_.fvf);
    if (SUCCEEDED(hr)) hr = device_->SetStreamSource(0, vb_, FvfStride(data_.fvf));
    if (SUCCEEDED(hr)) hr = device_->SetIndices(ib_, 0);
    if (SUCCEEDED(hr)) {
      // The table counts faces and the call wants an index position: a range starting at face 2
      // starts at index 6.
      hr = device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, r.VertexStart, r.VertexCount,
                                         r.FaceStart * 3, r.FaceCount);
    }
    return hr;
  }
  return S_OK;  // no faces carry that attribute
}

HRESULT Mesh::GetDevice(IDirect3DDevice8** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = device_;
  if (!device_) return D3DERR_INVALIDCALL;
  device_->AddRef();
  return S_OK;
}

// The caller receives its own reference to release. For a mesh in plain memory the result is null
// and the call fails.
HRESULT Mesh::GetVertexBuffer(IDirect3DVertexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = vb_;
  if (!vb_) return D3DERR_INVALIDCALL;
  vb_->AddRef();
  return S_OK;
}

HRESULT Mesh::GetIndexBuffer(IDirect3DIndexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = ib_;
  if (!ib_) return D3DERR_INVALIDCALL;
  ib_->AddRef();
  return S_OK;
}

// In plain memory the flags are ignored and the pointer goes straight into data_, so it is valid
// only until that storage is replaced or freed.
HRESULT Mesh::LockVertexBuffer(DWORD flags, BYTE** data) {
  if (!data) return D3DERR_INVALIDCALL;
  if (vb_) return vb_->Lock(0, 0, data, flags);
  *data = data_.vertices.data();
  return S_OK;
}

HRESULT Mesh::UnlockVertexBuffer() {
  return vb_ ? vb_->Unlock() : S_OK;
}

HRESULT Mesh::LockIndexBuffer(DWORD flags, BYTE** data) {
  if (!data) return D3DERR_INVALIDCALL;
  if (ib_) return ib_->Lock(0, 0, data, flags);
  *data = data_.indices.data();
  return S_OK;
}

HRESULT Mesh::UnlockIndexBuffer() {
  return ib_ ? ib_->Unlock() : S_OK;
}

// Attributes live in plain memory even after an upload. Writing them does not update the table;
// cloning sorts again and builds a new one.
HRESULT Mesh::LockAttributeBuffer(DWORD, DWORD** data) {
  if (!data) return D3DERR_INVALIDCALL;
  *data = data_.attributes.data();
  return S_OK;
}

// Pass a null table to learn the count first. The incoming count is not read, so table must have
// room for every entry.
HRESULT Mesh::GetAttributeTable(D3DXATTRIBUTERANGE* table, DWORD* count) {
  if (!count) return D3DERR_INVALIDCALL;
  *count = static_cast<DWORD>(data_.table.size());
  if (table) std::memcpy(table, data_.table.data(), data_.table.size() * sizeof(*table));
  return S_OK;
}

}  // namespace vx
