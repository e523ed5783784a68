// Pixels described by bit masks (BMP bit fields, DDS pixel formats): each
// channel is a contiguous run of bits, scaled to 8 bits by rounding.
#pragma once

#include <cstdint>
#include <vector>

namespace vx::d3dx {

class ChannelMask {
 public:
  // False when the mask's bits are not contiguous.
  bool Set(std::uint32_t mask);
  bool Present() const { return bits_ != 0; }
  std::uint32_t Mask() const { return mask_; }
  unsigned Bits() const { return bits_; }
  std::uint8_t Extract(std::uint32_t pixel) const {
    std::uint32_t v = (pixel & mask_) >> shift_;
    if (!table_.empty()) return table_[v];
    return Scale(v);
  }

 private:
  std::uint8_t Scale(std::uint32_t v) const;

  std::uint32_t mask_ = 0;
  unsigned shift_ = 0;
  unsigned bits_ = 0;
  std::vector<std::uint8_t> table_;  // for masks of up to 16 bits
};

// Four channel masks; false when one is not contiguous or two overlap.
struct PixelMasks {
  ChannelMask r, g, b, a;
  bool Set(std::uint32_t rm, std::uint32_t gm, std::uint32_t bm, std::uint32_t am);
  // Writes B, G, R, A; without an alpha mask the pixel is opaque.
  void Unpack(std::uint32_t pixel, std::uint8_t* out) const {
    out[0] = b.Extract(pixel);
    out[1] = g.Extract(pixel);
    out[2] = r.Extract(pixel);
    out[3] = a.Present() ? a.Extract(pixel) : 0xFF;
  }
};

}  // namespace vx::d3dx
