// Surface memory and locking.
#include "surface_storage.h"

#include "formats.h"

namespace vx::d3d8 {

HRESULT SurfaceStorage::Init(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage,
                             D3DRESOURCETYPE type) {
  UINT bpp = BytesPerPixel(format);
  if (width == 0 || height == 0 || bpp == 0) return D3DERR_INVALIDCALL;
  // Rows start on 4-byte boundaries, as callers of LockRect expect of a pitch.
  std::uint64_t pitch = (static_cast<std::uint64_t>(width) * bpp + 3) & ~std::uint64_t{3};
  std::uint64_t size = pitch * height;
  if (size > (std::uint64_t{1} << 31)) return E_OUTOFMEMORY;
  if (!bits_.Allocate(static_cast<std::size_t>(size), PixelArray<std::uint8_t>::Fill::Zero))
    return E_OUTOFMEMORY;
  width_ = width;
  height_ = height;
  pitch_ = static_cast<UINT>(pitch);
  format_ = format;
  pool_ = pool;
  usage_ = usage;
  type_ = type;
  return D3D_OK;
}

HRESULT SurfaceStorage::Describe(D3DSURFACE_DESC* desc) const {
  if (!desc) return D3DERR_INVALIDCALL;
  desc->Format = format_;
  desc->Type = type_;
  desc->Usage = usage_;
  desc->Pool = pool_;
  desc->Size = static_cast<UINT>(bits_.size());
  desc->MultiSampleType = D3DMULTISAMPLE_NONE;
  desc->Width = width_;
  desc->Height = height_;
  return D3D_OK;
}

HRESULT SurfaceStorage::Lock(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!locked || locked_ || !lockable_) return D3DERR_INVALIDCALL;
  std::size_t offset = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<UINT>(rect->right) > width_ || static_cast<UINT>(rect->bottom) > height_) {
      return D3DERR_INVALIDCALL;
    }
    offset = static_cast<std::size_t>(rect->top) * pitch_ +
             static_cast<std::size_t>(rect->left) * BytesPerPixel(format_);
  }
  if (fetch_) fetch_(*this);
  locked_ = true;
  lockedForWrite_ = !(flags & D3DLOCK_READONLY);
  locked->Pitch = static_cast<INT>(pitch_);
  locked->pBits = bits_.data() + offset;
  return D3D_OK;
}

bool SurfaceStorage::Adopt(PixelMemory& memory) {
  if (locked_ || !lockable_ || !bits_.Adopt(memory, std::size_t{pitch_} * height_)) return false;
  ++version_;
  return true;
}

HRESULT SurfaceStorage::Unlock() {
  if (!locked_) return D3DERR_INVALIDCALL;
  locked_ = false;
  if (lockedForWrite_) ++version_;
  return D3D_OK;
}

}  // namespace vx::d3d8
