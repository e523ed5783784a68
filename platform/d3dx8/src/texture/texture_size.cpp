// Texture sizing rules; see texture_size.h.
#include "texture_size.h"

#include <d3dx8/texture.h>

#include <algorithm>
#include <cstdint>

namespace vx::d3dx {
namespace {

// Smallest power of two not below `v`; 0 and 1 give 1. The 64 bits matter: for a UINT above 2^31
// the answer is 2^32, which 32 bits can't hold.
std::uint64_t NextPowerOfTwo(std::uint64_t v) {
  std::uint64_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Largest power of two not above `v`, so 5 gives 4; 0 gives 1.
std::uint64_t PowerOfTwoAtMost(std::uint64_t v) {
  std::uint64_t p = 1;
  while (p * 2 <= v) p <<= 1;
  return p;
}

}  // namespace

DeviceLimits LimitsFromCaps(const D3DCAPS8& caps) {
  DeviceLimits limits;
  limits.powerOfTwo = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
  limits.squareOnly = (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) != 0;
  limits.maxWidth = caps.MaxTextureWidth;
  limits.maxHeight = caps.MaxTextureHeight;
  limits.maxAspect = caps.MaxTextureAspectRatio;
  return limits;
}

// The order matters: rounding up and squaring can push a side over the limit, so shrinking follows
// them, and the aspect ratio is judged on the final large side.
TextureSize ChooseTextureSize(UINT pictureWidth, UINT pictureHeight, UINT requestedWidth,
                              UINT requestedHeight, const DeviceLimits& limits) {
  auto given = [](UINT v) { return v != 0 && v != D3DX_DEFAULT; };
  std::uint64_t w = std::max<UINT>(1, given(requestedWidth) ? requestedWidth : pictureWidth);
  std::uint64_t h = std::max<UINT>(1, given(requestedHeight) ? requestedHeight : pictureHeight);
  if (limits.powerOfTwo) w = NextPowerOfTwo(w), h = NextPowerOfTwo(h);
  // The larger of two powers of two is itself one, so this keeps the rounding above.
  if (limits.squareOnly) w = h = std::max(w, h);

  // Too large: shrink both sides by the same factor, so the picture keeps its shape.
  std::uint64_t maxW = limits.maxWidth ? limits.maxWidth : UINT32_MAX;
  std::uint64_t maxH = limits.maxHeight ? limits.maxHeight : UINT32_MAX;
  if (w > maxW || h > maxH) {
    // The tighter limit decides: 4096x1024 with a maximum of 2048x2048 gives 0.5, hence 2048x512.
    double f = std::min(double(maxW) / double(w), double(maxH) / double(h));
    w = std::clamp<std::uint64_t>(std::uint64_t(double(w) * f), 1, maxW);
    h = std::clamp<std::uint64_t>(std::uint64_t(double(h) * f), 1, maxH);
    // Rounds down this time, as rounding up could exceed the limit again.
    if (limits.powerOfTwo) w = PowerOfTwoAtMost(w), h = PowerOfTwoAtMost(h);
    if (limits.squareOnly) w = h = std::min(w, h);
  }
  // A very long strip: widen the short side until the device accepts the ratio.
  if (limits.maxAspect) {
    // A reference, so the assignment below changes `w` or `h` itself.
    std::uint64_t& small = w < h ? w : h;
    std::uint64_t large = std::max(w, h);
    // Division rounded up: 1000 at a ratio of 8 needs 125, which becomes 128 where powers of two
    // are required.
    std::uint64_t need = (large + limits.maxAspect - 1) / limits.maxAspect;
    if (small < need) small = limits.powerOfTwo ? NextPowerOfTwo(need) : need;
  }
  return {static_cast<UINT>(w), static_cast<UINT>(h)};
}

// Counts halvings down to 1x1, the first level included: 5x1, 2x1, 1x1 makes 3.
UINT FullMipCount(UINT width, UINT height) {
  UINT levels = 1;
  while (width > 1 || height > 1) {
    width = std::max<UINT>(1, width / 2);
    height = std::max<UINT>(1, height / 2);
    ++levels;
  }
  return levels;
}

}  // namespace vx::d3dx
