// Pixels of one surface in memory, with the lock rules shared by image
// surfaces, back buffers and texture levels. A version number grows at the end
// of every writable lock so that derived copies (a texture's sampling copy, a device's
// upload) know when to refresh.
#pragma once

#include <d3d8/d3d8.h>
#include <d3d8/pixel_memory.h>

#include <cstdint>
#include <functional>

namespace vx::d3d8 {

class SurfaceStorage {
 public:
  // Fails with E_OUTOFMEMORY when the pixels cannot be allocated.
  HRESULT Init(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage,
               D3DRESOURCETYPE type);

  HRESULT Describe(D3DSURFACE_DESC* desc) const;
  HRESULT Lock(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
  HRESULT Unlock();
  // Takes `memory` as the whole of the pixels, as a writable lock of all of
  // them would leave them; false (nothing changes) while locked, when not
  // lockable, or when the size is not pitch x height.
  bool Adopt(PixelMemory& memory);

  UINT Width() const { return width_; }
  UINT Height() const { return height_; }
  UINT Pitch() const { return pitch_; }
  D3DFORMAT Format() const { return format_; }
  bool Locked() const { return locked_; }
  std::uint64_t Version() const { return version_; }
  void Touch() { ++version_; }
  // May the application lock it at all (render targets and default-pool
  // textures may not).
  void SetLockable(bool lockable) { lockable_ = lockable; }
  // For pixels that really live elsewhere (the OpenGL device's frame): runs
  // before every lock to bring them here. Writes through the lock show in
  // Version().
  void SetFetch(std::function<void(SurfaceStorage&)> fetch) { fetch_ = std::move(fetch); }

  std::uint8_t* Bits() { return bits_.data(); }
  const std::uint8_t* Bits() const { return bits_.data(); }
  std::uint8_t* Row(UINT y) { return bits_.data() + static_cast<std::size_t>(y) * pitch_; }
  const std::uint8_t* Row(UINT y) const {
    return bits_.data() + static_cast<std::size_t>(y) * pitch_;
  }

 private:
  PixelArray<std::uint8_t> bits_;
  UINT width_ = 0;
  UINT height_ = 0;
  UINT pitch_ = 0;
  D3DFORMAT format_ = D3DFMT_UNKNOWN;
  D3DPOOL pool_ = D3DPOOL_DEFAULT;
  DWORD usage_ = 0;
  D3DRESOURCETYPE type_ = D3DRTYPE_SURFACE;
  bool locked_ = false;
  bool lockedForWrite_ = false;
  bool lockable_ = true;
  std::uint64_t version_ = 1;
  std::function<void(SurfaceStorage&)> fetch_;
};

}  // namespace vx::d3d8
