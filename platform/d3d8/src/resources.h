// The resources a device creates in memory: image surfaces and implicit
// surfaces (back buffer, depth buffer), textures with their levels, vertex and
// index buffers. Both devices share them; a device reads the memory directly
// (the reference device) or uploads it (the OpenGL device) using Version().
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "device_child.h"
#include "surface_storage.h"

namespace vx::d3d8 {

class Surface final : public DeviceChild<IDirect3DSurface8> {
 public:
  Surface(DeviceCore* device, D3DPOOL pool, bool heldByApp)
      : DeviceChild(device, pool, heldByApp) {}
  HRESULT Init(UINT width, UINT height, D3DFORMAT format, DWORD usage) {
    return storage_.Init(width, height, format, Pool(), usage, D3DRTYPE_SURFACE);
  }

  ULONG AddRef() override { return DeviceChild::AddRef(); }
  ULONG Release() override { return DeviceChild::Release(); }
  HRESULT GetDevice(IDirect3DDevice8** device) override { return DeviceChild::GetDevice(device); }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override { return storage_.Describe(desc); }
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    return storage_.Lock(locked, rect, flags);
  }
  HRESULT UnlockRect() override { return storage_.Unlock(); }

  SurfaceStorage& Storage() { return storage_; }

 private:
  SurfaceStorage storage_;
};

// The automatic depth/stencil buffer. Depth is kept as one 32-bit unsigned
// value per pixel, scaled to the format's depth bits; it cannot be locked.
class DepthSurface final : public DeviceChild<IDirect3DSurface8> {
 public:
  DepthSurface(DeviceCore* device) : DeviceChild(device, D3DPOOL_DEFAULT, false) {}
  HRESULT Init(UINT width, UINT height, D3DFORMAT format);

  ULONG AddRef() override { return DeviceChild::AddRef(); }
  ULONG Release() override { return DeviceChild::Release(); }
  HRESULT GetDevice(IDirect3DDevice8** device) override { return DeviceChild::GetDevice(device); }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT UnlockRect() override { return D3DERR_INVALIDCALL; }

  UINT Width() const { return width_; }
  UINT Height() const { return height_; }
  D3DFORMAT Format() const { return format_; }
  std::uint32_t* Values() { return values_.data(); }
  // The largest stored value: depth 1.0.
  std::uint32_t MaxValue() const { return maxValue_; }

  // Clears a device has yet to write: per 64x64 block of values (rows and
  // columns from 0), whether it still holds `value` rather than what
  // Values() has there. Only the device that draws with the surface uses it.
  struct PendingClear {
    std::vector<std::uint8_t> blocks;
    std::uint32_t value = 0;
    bool any = false;
  };
  PendingClear& Pending() { return pending_; }

 private:
  PendingClear pending_;
  PixelArray<std::uint32_t> values_;
  UINT width_ = 0;
  UINT height_ = 0;
  D3DFORMAT format_ = D3DFMT_UNKNOWN;
  std::uint32_t maxValue_ = 0;
};

class Texture;

// One mip level of a texture. It is no object of its own: its references
// are the texture's.
class TextureLevel final : public IDirect3DSurface8 {
 public:
  TextureLevel(Texture* owner, UINT index) : owner_(owner), index_(index) {}
  HRESULT Init(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage);
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override { return storage_.Describe(desc); }
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  // Every use of the pixels, reading or writing, first waits for levels
  // still being made (see PendingTextureLevels).
  SurfaceStorage& Storage();
  // The size, which no pending work changes.
  UINT Width() const { return storage_.Width(); }
  UINT Height() const { return storage_.Height(); }
  // The level as A8R8G8B8 rows (packed, width * height), refreshed when the
  // pixels changed since the last call. A8R8G8B8 levels, and X8R8G8B8 levels
  // adopted as opaque, are their own sampling copy. Level 0 is read without
  // waiting for the lower levels.
  const std::uint32_t* Texels();
  bool Adopt(PixelMemory& memory, bool opaque);

  ~TextureLevel() override = default;

 private:
  Texture* owner_;
  UINT index_;
  SurfaceStorage storage_;
  PixelArray<std::uint32_t> texels_;
  std::uint64_t texelsVersion_ = 0;
  std::uint64_t opaqueVersion_ = 0;  // the version whose X8R8G8B8 bytes are known opaque
};

class Texture final : public DeviceChild<IDirect3DTexture8> {
 public:
  Texture(DeviceCore* device, D3DPOOL pool) : DeviceChild(device, pool) {}
  HRESULT Init(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format);

  ULONG AddRef() override { return DeviceChild::AddRef(); }
  ULONG Release() override { return DeviceChild::Release(); }
  HRESULT GetDevice(IDirect3DDevice8** device) override { return DeviceChild::GetDevice(device); }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  UINT LevelCount() const { return static_cast<UINT>(levels_.size()); }
  TextureLevel& Level(UINT level) { return *levels_[level]; }
  D3DFORMAT Format() const { return format_; }

  void Defer(std::unique_ptr<PendingTextureLevels> pending) { pending_ = std::move(pending); }
  // Lets levels still being made finish; a no-op once they have.
  void Settle() {
    if (!pending_) return;
    std::unique_ptr<PendingTextureLevels> pending = std::move(pending_);
    pending->Finish(this);
  }

 private:
  std::vector<std::unique_ptr<TextureLevel>> levels_;
  D3DFORMAT format_ = D3DFMT_UNKNOWN;
  // After the levels, so that it goes first: its thread may read level 0.
  std::unique_ptr<PendingTextureLevels> pending_;
};

// Vertex and index buffers: plain bytes.
template <class Interface>
class Buffer : public DeviceChild<Interface> {
 public:
  Buffer(DeviceCore* device, D3DPOOL pool) : DeviceChild<Interface>(device, pool) {}
  HRESULT InitBytes(UINT length);

  ULONG AddRef() override { return DeviceChild<Interface>::AddRef(); }
  ULONG Release() override { return DeviceChild<Interface>::Release(); }
  HRESULT GetDevice(IDirect3DDevice8** device) override {
    return DeviceChild<Interface>::GetDevice(device);
  }
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;

  const std::uint8_t* Data() const { return bytes_.data(); }
  UINT Length() const { return static_cast<UINT>(bytes_.size()); }
  std::uint64_t Version() const { return version_; }

 protected:
  std::vector<std::uint8_t> bytes_;
  int locks_ = 0;
  std::uint64_t version_ = 1;
};

class VertexBuffer final : public Buffer<IDirect3DVertexBuffer8> {
 public:
  VertexBuffer(DeviceCore* device, D3DPOOL pool, DWORD usage, DWORD fvf)
      : Buffer(device, pool), usage_(usage), fvf_(fvf) {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VERTEXBUFFER; }
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;

 private:
  DWORD usage_;
  DWORD fvf_;
};

class IndexBuffer final : public Buffer<IDirect3DIndexBuffer8> {
 public:
  IndexBuffer(DeviceCore* device, D3DPOOL pool, DWORD usage, D3DFORMAT format)
      : Buffer(device, pool), usage_(usage), format_(format) {}
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_INDEXBUFFER; }
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  D3DFORMAT Format() const { return format_; }

 private:
  DWORD usage_;
  D3DFORMAT format_;
};

}  // namespace vx::d3d8
