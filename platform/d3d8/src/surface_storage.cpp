// Surface memory and locking.
#include "surface_storage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "formats.h"

namespace vx::d3d8 {

// Holds one surface's pixels in a zero-filled array and, for render targets of 2 or 4 bytes a
// pixel, a grid of blocks that lets a full clear be noted rather than written. ClearLater marks
// the blocks that owe the clear; SettleBlock, TakeClear or BeginWrite later pays the debt, moving
// `differs` into `changed`, which TakeChanges drains into one rectangle. Lock settles every block
// before handing out memory, and Unlock or Adopt raises the version. Sizes, pitch and grid all
// come from Init, so it has to succeed first.
HRESULT SurfaceStorage::Init(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, DWORD usage,
                             D3DRESOURCETYPE type) {
  UINT bpp = BytesPerPixel(format);
  if (width == 0 || height == 0 || bpp == 0) return D3DERR_INVALIDCALL;
  // Rows start on 4-byte boundaries, as callers of LockRect expect of a pitch.
  std::uint64_t pitch = (static_cast<std::uint64_t>(width) * bpp + 3) & ~std::uint64_t{3};
  std::uint64_t size = pitch * height;
  // As height is at least 1, this limit also bounds the pitch, so narrowing it to UINT below loses
  // nothing.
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
  if ((usage & D3DUSAGE_RENDERTARGET) && (bpp == 2 || bpp == 4)) {
    // Rounded up: a width of 100 gives 2 blocks, the second only partly inside the surface.
    blocksX_ = (width + kBlock - 1) / kBlock;
    blocksY_ = (height + kBlock - 1) / kBlock;
    // The memory starts zeroed: every block holds the pixel of zero bytes.
    Block fresh;
    // `differs` stays empty because zeroed memory matches clearValue_ 0, while `changed` makes the
    // first TakeChanges report the whole surface.
    fresh.changed = kWholeBlock;
    try {
      blocks_.assign(std::size_t{blocksX_} * blocksY_, fresh);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    clearValue_ = 0;
  }
  return D3D_OK;
}

void SurfaceStorage::Box::Add(const Box& b) {
  if (b.Empty()) return;
  x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0);
  x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
}

bool SurfaceStorage::ClearLater(const std::uint8_t* pixel) {
  if (blocks_.empty() || locked_) return false;
  std::uint32_t value = 0;
  std::memcpy(&value, pixel, BytesPerPixel(format_));
  const bool same = value == clearValue_;
  bool owes = false;
  for (Block& b : blocks_) {
    // Memory that held the old value differs from a new one everywhere.
    if (!same) b.differs = kWholeBlock;
    // A block whose memory already matches owes nothing, so clearing to zero right after Init
    // writes no pixels.
    b.owed = b.owed || !b.differs.Empty();
    owes = owes || b.owed;
  }
  clearValue_ = value;
  owes_ = owes;
  return true;
}

UINT SurfaceStorage::OwedBlocks(UINT bx0, UINT by0, UINT bx1, UINT by1) const {
  if (!owes_) return 0;
  UINT owed = 0;
  for (UINT by = by0; by < std::min(by1, blocksY_); ++by) {
    for (UINT bx = bx0; bx < std::min(bx1, blocksX_); ++bx) {
      owed += blocks_[std::size_t{by} * blocksX_ + bx].owed;
    }
  }
  return owed;
}

void SurfaceStorage::SettleBlock(UINT bx, UINT by) {
  if (bx >= blocksX_ || by >= blocksY_) return;
  Block& b = blocks_[std::size_t{by} * blocksX_ + bx];
  if (!b.owed) return;
  // Outside `differs` the memory holds the value already: only that box is
  // written (at a mirror's edge the last frame reached part of the block).
  const UINT x0 = bx * kBlock + b.differs.x0, x1 = std::min(width_, bx * kBlock + b.differs.x1);
  // Clips the blocks at the edge: with height 100, block row 1 starts at 64 and a full box would
  // run to 128, past the last row.
  const UINT y0 = by * kBlock + b.differs.y0, y1 = std::min(height_, by * kBlock + b.differs.y1);
  const bool wide = BytesPerPixel(format_) == 4;  // else 2, as only such targets keep blocks
  for (UINT y = y0; x0 < x1 && y < y1; ++y) {
    if (wide) {
      std::uint32_t* row = reinterpret_cast<std::uint32_t*>(Row(y)) + x0;
      std::fill_n(row, x1 - x0, clearValue_);
    } else {
      std::uint16_t* row = reinterpret_cast<std::uint16_t*>(Row(y)) + x0;
      // On a little-endian machine the two bytes ClearLater copied sit in the low half.
      std::fill_n(row, x1 - x0, static_cast<std::uint16_t>(clearValue_));
    }
  }
  // Only where the memory differed from the value does the picture change.
  b.changed.Add(b.differs);
  b.differs = Box{};
  // owes_ stays set even when this was the last debt, since threads settling other blocks share
  // it; true therefore means "perhaps", false means none.
  b.owed = false;
}

bool SurfaceStorage::TakeClear(UINT bx, UINT by, std::uint32_t& value) {
  if (bx >= blocksX_ || by >= blocksY_ || BytesPerPixel(format_) != 4) return false;
  Block& b = blocks_[std::size_t{by} * blocksX_ + bx];
  if (!b.owed) return false;
  value = clearValue_;
  b.changed.Add(b.differs);
  // Relies on the caller filling the block with `value`. Other pixels drawn there need BeginWrite,
  // or the next clear to the same value would skip them.
  b.differs = Box{};
  b.owed = false;
  return true;
}

void SurfaceStorage::Settle() {
  if (!owes_) return;
  for (UINT by = 0; by < blocksY_; ++by) {
    for (UINT bx = 0; bx < blocksX_; ++bx) SettleBlock(bx, by);
  }
  owes_ = false;
}

void SurfaceStorage::BeginWrite(UINT x0, UINT y0, UINT x1, UINT y1) {
  x1 = std::min(x1, width_);
  y1 = std::min(y1, height_);
  if (blocks_.empty() || x0 >= x1 || y0 >= y1) return;
  for (UINT by = y0 / kBlock; by <= (y1 - 1) / kBlock; ++by) {
    for (UINT bx = x0 / kBlock; bx <= (x1 - 1) / kBlock; ++bx) {
      // Settling after the write would paint the old clear over the new pixels.
      SettleBlock(bx, by);
      const UINT left = bx * kBlock, top = by * kBlock;
      // Columns 60 to 70 become 60..64 in block 0 and 0..6 in block 1.
      const Box written{static_cast<std::uint8_t>(std::max(x0, left) - left),
                        static_cast<std::uint8_t>(std::max(y0, top) - top),
                        static_cast<std::uint8_t>(std::min(x1, left + kBlock) - left),
                        static_cast<std::uint8_t>(std::min(y1, top + kBlock) - top)};
      Block& b = blocks_[std::size_t{by} * blocksX_ + bx];
      b.differs.Add(written);
      b.changed.Add(written);
    }
  }
}

void SurfaceStorage::TakeChanges(UINT& x0, UINT& y0, UINT& x1, UINT& y1) {
  if (blocks_.empty()) {
    x0 = 0, y0 = 0, x1 = width_, y1 = height_;
    return;
  }
  x0 = width_, y0 = height_, x1 = 0, y1 = 0;
  for (UINT by = 0; by < blocksY_; ++by) {
    for (UINT bx = 0; bx < blocksX_; ++bx) {
      Block& b = blocks_[std::size_t{by} * blocksX_ + bx];
      Box box = b.changed;
      // The debt itself remains, so settling it after this call reports the same box again next
      // time.
      if (b.owed) box.Add(b.differs);
      b.changed = Box{};
      if (box.Empty()) continue;
      x0 = std::min(x0, bx * kBlock + box.x0), y0 = std::min(y0, by * kBlock + box.y0);
      x1 = std::max(x1, bx * kBlock + box.x1), y1 = std::max(y1, by * kBlock + box.y1);
    }
  }
  x1 = std::min(x1, width_), y1 = std::min(y1, height_);
  if (x0 >= x1 || y0 >= y1) x0 = y0 = x1 = y1 = 0;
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
  // Runs before locked_ is set, so that the fetch can still use Adopt or ClearLater, which refuse
  // a locked surface.
  PrepareRead();
  locked_ = true;
  lockedForWrite_ = !(flags & D3DLOCK_READONLY);
  // Writes through the raw pointer cannot be observed, so the whole locked rectangle counts as
  // written.
  if (lockedForWrite_) {
    if (rect) {
      BeginWrite(static_cast<UINT>(rect->left), static_cast<UINT>(rect->top),
                 static_cast<UINT>(rect->right), static_cast<UINT>(rect->bottom));
    } else {
      BeginWrite(0, 0, width_, height_);
    }
  }
  locked->Pitch = static_cast<INT>(pitch_);
  locked->pBits = bits_.data() + offset;
  return D3D_OK;
}

bool SurfaceStorage::Adopt(PixelMemory& memory) {
  if (locked_ || !lockable_ || !bits_.Adopt(memory, std::size_t{pitch_} * height_)) return false;
  // The new pixels replace any owed clear, and nothing is known of how they compare with
  // clearValue_.
  for (Block& b : blocks_) b.owed = false, b.differs = kWholeBlock, b.changed = kWholeBlock;
  owes_ = false;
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
