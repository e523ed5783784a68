// Resource objects: creation checks, level chains, locks.
#include "resources.h"

#include <algorithm>
#include <new>

#include "formats.h"

namespace vx::d3d8 {

// Sets up depth surfaces, textures and buffers, and controls how their memory is reached. Each
// object is built empty and becomes usable only after its Init function succeeds. A texture owns
// its levels, and a level passes reference counting back to it. Levels may still be filled by
// deferred work, so access to their pixels first settles that work, except for reading level 0
// through Texels. Version numbers tell readers when contents changed: Texels decodes again only
// for a new version, and unlocking a buffer raises its version.
HRESULT DepthSurface::Init(UINT width, UINT height, D3DFORMAT format) {
  if (width == 0 || height == 0 || !IsDepthFormat(format)) return D3DERR_INVALIDCALL;
  if (!values_.Allocate(static_cast<std::size_t>(width) * height,
                        PixelArray<std::uint32_t>::Fill::Zero))
    return E_OUTOFMEMORY;
  width_ = width;
  height_ = height;
  format_ = format;
  UINT bits = DepthBits(format);
  // Shifting a 32-bit 1 by 32 is undefined, so 32-bit depth gets its maximum directly. 16 bits
  // give 65535 and 24 bits give 16777215.
  maxValue_ = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u;
  return D3D_OK;
}

HRESULT DepthSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = format_;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = D3DUSAGE_DEPTHSTENCIL;
  desc->Pool = D3DPOOL_DEFAULT;
  // Reports the size in the named format, not the memory in use: a 100 by 100 D16 surface gives
  // 20000 bytes, although its values take 40000.
  desc->Size = width_ * height_ * BytesPerPixel(format_);
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = width_;
  desc->Height = height_;
  return D3D_OK;
}

ULONG TextureLevel::AddRef() {
  return owner_->AddRef();
}
// This may destroy the texture and this level with it, so no member may be touched after the call.
ULONG TextureLevel::Release() {
  return owner_->Release();
}
HRESULT TextureLevel::GetDevice(IDirect3DDevice8** device) {
  return owner_->GetDevice(device);
}

// An X8R8G8B8 level also gets a texel buffer, because it can serve as its own copy only while its
// bytes are known to be opaque.
HRESULT TextureLevel::Init(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage) {
  HRESULT hr = storage_.Init(width, height, format, pool, usage, D3DRTYPE_SURFACE);
  if (FAILED(hr)) return hr;
  // Texels() fills every texel before the first read; A8R8G8B8 levels need none.
  if (format != D3DFMT_A8R8G8B8 && !texels_.Allocate(static_cast<std::size_t>(width) * height,
                                                     PixelArray<std::uint32_t>::Fill::None))
    return E_OUTOFMEMORY;
  return D3D_OK;
}

HRESULT TextureLevel::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  // Deferred work has to end before the caller gets a pointer, or both could use the same pixels
  // at once.
  owner_->Settle();
  return storage_.Lock(locked, rect, flags);
}

HRESULT TextureLevel::UnlockRect() {
  owner_->Settle();
  return storage_.Unlock();
}

SurfaceStorage& TextureLevel::Storage() {
  owner_->Settle();
  return storage_;
}

bool TextureLevel::Adopt(PixelMemory& memory, bool opaque) {
  owner_->Settle();
  if (!storage_.Adopt(memory)) return false;
  // Read after the adoption, so it names the adopted contents. Once the version moves on, the top
  // bytes may hold anything and Texels decodes again.
  if (opaque && storage_.Format() == D3DFMT_X8R8G8B8) opaqueVersion_ = storage_.Version();
  return true;
}

const std::uint32_t* TextureLevel::Texels() {
  if (index_ != 0) owner_->Settle();
  // Rows of 4-byte pixels have no padding (pitches round to 4 bytes).
  if (storage_.Format() == D3DFMT_A8R8G8B8 ||
      (storage_.Format() == D3DFMT_X8R8G8B8 && opaqueVersion_ == storage_.Version()))
    return reinterpret_cast<const std::uint32_t*>(storage_.Bits());
  if (texelsVersion_ != storage_.Version()) {
    const UINT w = storage_.Width();
    for (UINT y = 0; y < storage_.Height(); ++y) {
      DecodeRow(storage_.Format(), storage_.Row(y),
                texels_.data() + static_cast<std::size_t>(y) * w, w);
    }
    // Recorded only after all rows are decoded; until the version changes, later calls return the
    // same buffer without work.
    texelsVersion_ = storage_.Version();
  }
  return texels_.data();
}

HRESULT Texture::Init(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format) {
  if (width == 0 || height == 0 || !IsTextureFormat(format)) return D3DERR_INVALIDCALL;
  // Counts the levels down to 1 by 1. For 8 by 2 the chain is 8x2, 4x1, 2x1, 1x1, so full is 4; a
  // request for 0 levels then makes 4, and one for 5 is refused.
  UINT full = 1;
  for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
    ++full;
  if (levels == 0) levels = full;
  if (levels > full) return D3DERR_INVALIDCALL;
  format_ = format;
  try {
    UINT w = width, h = height;
    for (UINT i = 0; i < levels; ++i) {
      // The level keeps a plain pointer to this texture, which owns it and so outlives it.
      auto level = std::make_unique<TextureLevel>(this, i);
      HRESULT hr = level->Init(w, h, format, Pool(), usage);
      // Levels made before the failure stay in levels_, so a texture whose Init failed must not be
      // used.
      if (FAILED(hr)) return hr;
      // Textures in the default pool live where the application cannot reach them.
      level->Storage().SetLockable(Pool() != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC));
      levels_.push_back(std::move(level));
      // Stops at 1 on each side, matching the count above, so a narrow texture never gets a level
      // of size zero.
      w = std::max(1u, w / 2);
      h = std::max(1u, h / 2);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

HRESULT Texture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  return levels_[level]->GetDesc(desc);
}

HRESULT Texture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  if (!surface || level >= levels_.size()) return D3DERR_INVALIDCALL;
  // The reference is taken on the texture, and releasing the returned surface gives it back.
  AddRef();
  *surface = levels_[level].get();
  return D3D_OK;
}

bool AdoptTextureLevel(IDirect3DTexture8* texture, UINT level, PixelMemory& memory, bool opaque) {
  // Gives null for a null pointer or for another implementation's texture; both end in false with
  // nothing adopted.
  auto* ours = dynamic_cast<Texture*>(texture);
  if (!ours || level >= ours->LevelCount()) return false;
  return ours->Level(level).Adopt(memory, opaque);
}

bool DeferTextureLevels(IDirect3DTexture8* texture,
                        std::unique_ptr<PendingTextureLevels>& pending) {
  auto* ours = dynamic_cast<Texture*>(texture);
  // On false the work stays with the caller; on success the caller's pointer is left empty.
  if (!ours || !pending) return false;
  // Defer overwrites the stored work, so earlier work has to finish first or it would be dropped
  // without its Finish call.
  ours->Settle();  // work handed over before goes first
  ours->Defer(std::move(pending));
  return true;
}

HRESULT Texture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  return levels_[level]->LockRect(locked, rect, flags);
}

HRESULT Texture::UnlockRect(UINT level) {
  if (level >= levels_.size()) return D3DERR_INVALIDCALL;
  return levels_[level]->UnlockRect();
}

template <class Interface>
HRESULT Buffer<Interface>::InitBytes(UINT length) {
  if (length == 0) return D3DERR_INVALIDCALL;
  // Far more than any mesh needs; refused before the memory is touched.
  if (length > (1u << 28)) return D3DERR_OUTOFVIDEOMEMORY;
  try {
    // New buffers read as zero until they are written.
    bytes_.assign(length, 0);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return D3D_OK;
}

template <class Interface>
HRESULT Buffer<Interface>::Lock(UINT offset, UINT size, BYTE** data, DWORD flags) {
  (void)flags;
  if (!data) return D3DERR_INVALIDCALL;
  // Size 0 means everything from the offset on: in a 100-byte buffer, offset 40 locks 60 bytes.
  // The offset test keeps the subtraction from wrapping.
  if (size == 0 && offset <= bytes_.size()) size = static_cast<UINT>(bytes_.size()) - offset;
  // The sum is taken in 64 bits. In 32 bits, offset 40 plus size 0xFFFFFFF0 would wrap to 24 and
  // pass the range test.
  const std::uint64_t end = static_cast<std::uint64_t>(offset) + size;
  if (offset > bytes_.size() || end > bytes_.size()) return D3DERR_INVALIDCALL;
  // Locks are counted, so several may be open at once, each needing its own Unlock.
  ++locks_;
  *data = bytes_.data() + offset;
  return D3D_OK;
}

template <class Interface>
HRESULT Buffer<Interface>::Unlock() {
  if (locks_ == 0) return D3DERR_INVALIDCALL;
  --locks_;
  // Raised on every unlock, even if nothing was written, because the buffer does not track writes.
  ++version_;
  return D3D_OK;
}

// The member bodies are only in this source file, so both kinds must be instantiated here for
// other files to link.
template class Buffer<IDirect3DVertexBuffer8>;
template class Buffer<IDirect3DIndexBuffer8>;

HRESULT VertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = D3DFMT_VERTEXDATA;
  desc->Type = D3DRTYPE_VERTEXBUFFER;
  desc->Usage = usage_;
  desc->Pool = Pool();
  desc->Size = Length();
  desc->FVF = fvf_;
  return D3D_OK;
}

HRESULT IndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = format_;
  desc->Type = D3DRTYPE_INDEXBUFFER;
  desc->Usage = usage_;
  desc->Pool = Pool();
  // The size is in bytes, not indices: six 16-bit indices report 12.
  desc->Size = Length();
  return D3D_OK;
}

}  // namespace vx::d3d8
