// Pixels of one surface in memory, with the lock rules shared by image
// surfaces, back buffers and texture levels. A version number grows at the end
// of every writable lock so that derived copies (a texture's sampling copy, a device's
// upload) know when to refresh.
#pragma once

#include <d3d8/d3d8.h>
#include <d3d8/pixel_memory.h>

#include <cstdint>
#include <functional>
#include <vector>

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
  // Makes Bits() hold the pixels for a reader that does not lock: the fetch
  // runs and clears still owed are written.
  void PrepareRead() {
    if (fetch_) fetch_(*this);
    Settle();
  }

  // Render targets keep, per block of kBlock x kBlock pixels (rows and
  // columns from 0), a clear still owed, where the memory may differ from
  // the last clear's value and what changed since the frame was last shown,
  // so that a frame costs what is drawn rather than its size. A clear of
  // everything is only noted: a block is written when something first needs
  // it, and a block known to hold the cleared value already is never written
  // again. Bits() and Row() show the pixels as they are in memory; Lock()
  // settles first. Distinct blocks may be settled and begun from different
  // threads at once.
  static constexpr UINT kBlock = 64;
  // Notes a clear of every pixel to `pixel` (BytesPerPixel bytes); false when
  // the surface keeps no blocks, and the caller writes the clear itself.
  bool ClearLater(const std::uint8_t* pixel);
  bool Owes() const { return owes_; }
  // Blocks in columns [bx0, bx1) and rows [by0, by1) that owe a clear.
  UINT OwedBlocks(UINT bx0, UINT by0, UINT bx1, UINT by1) const;
  UINT BlocksX() const { return blocksX_; }
  UINT BlocksY() const { return blocksY_; }
  // Writes the clear block (bx, by) still owes, if any.
  void SettleBlock(UINT bx, UINT by);
  // For a caller about to write every pixel of block (bx, by) itself, 4-byte
  // pixels only: the clear the block owes, now counted as written; false
  // when it owes none (or keeps 2-byte pixels) and the memory holds the
  // pixels already.
  bool TakeClear(UINT bx, UINT by, std::uint32_t& value);
  // Writes every clear still owed.
  void Settle();
  // The pixels in [x0, x1) x [y0, y1) are about to be written (or were just
  // written, into blocks settled first): the blocks they touch get any clear
  // they owe first, and the pixels count as changed.
  void BeginWrite(UINT x0, UINT y0, UINT x1, UINT y1);
  // The pixels that may differ from when this was last called, as one
  // rectangle (all of them for a surface without blocks); empty when nothing
  // changed. Owed clears count as changes, so settle them before showing
  // the pixels.
  void TakeChanges(UINT& x0, UINT& y0, UINT& x1, UINT& y1);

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

  // Pixels of a block, relative to its corner: [x0, x1) x [y0, y1).
  struct Box {
    std::uint8_t x0 = kBlock, y0 = kBlock, x1 = 0, y1 = 0;  // empty
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    void Add(const Box& b);
  };
  struct Block {
    bool owed = false;  // holds clearValue_, memory not written yet
    Box differs;        // where memory may differ from clearValue_
    Box changed;        // what changed since TakeChanges
  };
  static constexpr Box kWholeBlock{0, 0, kBlock, kBlock};
  std::vector<Block> blocks_;
  UINT blocksX_ = 0;
  UINT blocksY_ = 0;
  std::uint32_t clearValue_ = 0;  // the pixel's bytes, in memory order
  bool owes_ = false;
};

}  // namespace vx::d3d8
