// Contiguity checks and scaling tables for masked channels.
#include "channel_masks.h"

#include "../image.h"

namespace vx::d3dx {

// Finds the lowest set bit, then counts the unbroken run above it: 0x07E0 gives shift 5 and 6
// bits. A zero mask is accepted and leaves the channel absent.
bool ChannelMask::Set(std::uint32_t mask) {
  mask_ = mask;
  shift_ = 0;
  bits_ = 0;
  table_.clear();
  if (mask == 0) return true;
  while (((mask >> shift_) & 1u) == 0) ++shift_;
  std::uint64_t run = std::uint64_t{mask} >> shift_;
  while (run & 1u) {
    ++bits_;
    run >>= 1;
  }
  if (run != 0) return false;  // a gap in the mask
  // Wider masks get no table, so Extract scales each pixel instead.
  if (bits_ <= 16) {
    table_.resize(std::size_t{1} << bits_);
    for (std::uint32_t v = 0; v < table_.size(); ++v) table_[v] = Scale(v);
  }
  return true;
}

std::uint8_t ChannelMask::Scale(std::uint32_t v) const {
  return ScaleTo8(v, bits_);
}

// Overlaps are tested first, so that failure leaves all four channels as they were.
bool PixelMasks::Set(std::uint32_t rm, std::uint32_t gm, std::uint32_t bm, std::uint32_t am) {
  if ((rm & gm) || (rm & bm) || (rm & am) || (gm & bm) || (gm & am) || (bm & am)) return false;
  return r.Set(rm) && g.Set(gm) && b.Set(bm) && a.Set(am);
}

}  // namespace vx::d3dx
