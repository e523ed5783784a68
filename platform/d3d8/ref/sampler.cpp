// Texture sampling for the reference device.
#include "sampler.h"

#include <cmath>

#include "bilinear_sse2.h"

namespace vx::d3d8::ref {
namespace {

enum class Address { Wrap, Mirror, Clamp };

Address ToAddress(DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR:
      return Address::Mirror;
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_BORDER:
    case D3DTADDRESS_MIRRORONCE:
      return Address::Clamp;
    default:
      return Address::Wrap;
  }
}

// Texel index for integer coordinate i on an axis of `size` texels.
template <Address A>
inline int Fold(int i, int size) {
  if constexpr (A == Address::Wrap) {
    int r = i % size;
    return r < 0 ? r + size : r;
  } else if constexpr (A == Address::Mirror) {
    int period = 2 * size;
    int r = i % period;
    if (r < 0) r += period;
    return r < size ? r : period - 1 - r;
  } else {
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
  }
}

// floor() without a library call; |t| stays far below the int range here.
inline int FloorInt(float t) {
  int i = static_cast<int>(t);
  return i - (t < static_cast<float>(i));
}

// Large coordinates would overflow the integer conversion; bring them
// near the origin first, keeping their place in the pattern.
template <Address A>
inline float Reduce(float t) {
  if constexpr (A == Address::Clamp) {
    return t < -1.0f ? -1.0f : (t > 2.0f ? 2.0f : t);
  } else {
    if (!(t > -1e6f && t < 1e6f)) return 0.0f;  // NaN and far away
    if constexpr (A == Address::Wrap) {
      return t - static_cast<float>(FloorInt(t));
    } else {
      return t - 2.0f * static_cast<float>(FloorInt(t * 0.5f));
    }
  }
}

// Fold for an index at most one texel outside [0, size], as filtering of a
// reduced coordinate gives.
template <Address A>
inline int FoldNear(int i, int size) {
  if constexpr (A == Address::Wrap) {
    return i < 0 ? i + size : (i >= size ? i - size : i);
  } else {
    return Fold<A>(i, size);
  }
}

template <Address AU, Address AV>
inline std::uint32_t Point(const SamplerLevel& l, float u, float v) {
  int x = FloorInt(Reduce<AU>(u) * static_cast<float>(l.width));
  int y = FloorInt(Reduce<AV>(v) * static_cast<float>(l.height));
  return l.texels[FoldNear<AV>(y, l.height) * l.width + FoldNear<AU>(x, l.width)];
}

// Blends two texels with weight w (0..256) on the second, two channels at a time.
inline std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  const std::uint32_t iw = 256 - w;
  // The added halves round to nearest, so full scale stays full scale.
  std::uint32_t rb = ((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w + 0x00800080u) >> 8;
  std::uint32_t ag = ((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w + 0x00800080u;
  return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

template <Address AU, Address AV>
inline std::uint32_t Bilinear(const SamplerLevel& l, float u, float v) {
  float x = Reduce<AU>(u) * static_cast<float>(l.width) - 0.5f;
  float y = Reduce<AV>(v) * static_cast<float>(l.height) - 0.5f;
  int x0 = FloorInt(x), y0 = FloorInt(y);
  std::uint32_t wx = static_cast<std::uint32_t>((x - static_cast<float>(x0)) * 256.0f);
  std::uint32_t wy = static_cast<std::uint32_t>((y - static_cast<float>(y0)) * 256.0f);
  int xa = FoldNear<AU>(x0, l.width), xb = FoldNear<AU>(x0 + 1, l.width);
  const std::uint32_t* ra = l.texels + FoldNear<AV>(y0, l.height) * l.width;
  const std::uint32_t* rb = l.texels + FoldNear<AV>(y0 + 1, l.height) * l.width;
  return Lerp(Lerp(ra[xa], ra[xb], wx), Lerp(rb[xa], rb[xb], wx), wy);
}

template <Address AU, Address AV>
inline std::uint32_t Filtered(const SamplerLevel& l, DWORD filter, float u, float v) {
  return filter == D3DTEXF_POINT || filter == D3DTEXF_NONE ? Point<AU, AV>(l, u, v)
                                                           : Bilinear<AU, AV>(l, u, v);
}

// Bilinear filtering with wrapping on both axes of a texture whose sides are
// powers of two, the common case: coordinates in 24.8 fixed point, wrapped by
// masks.
void BilinearWrapPow2(const SamplerLevel& l, const float* u, const float* v, int n,
                      std::uint32_t* out) {
  const float sw = static_cast<float>(l.width) * 256.0f, sh = static_cast<float>(l.height) * 256.0f;
  const int mw = l.width - 1, mh = l.height - 1;
  for (int i = 0; i < n; ++i) {
    // Reduced to [0, 1) first, so the fixed-point values stay small and positive
    // after the half-texel shift (one period is added to keep them so).
    const int x = static_cast<int>(Reduce<Address::Wrap>(u[i]) * sw) - 128 + (l.width << 8);
    const int y = static_cast<int>(Reduce<Address::Wrap>(v[i]) * sh) - 128 + (l.height << 8);
    const int x0 = (x >> 8) & mw, x1 = (x0 + 1) & mw;
    const std::uint32_t* ra = l.texels + ((y >> 8) & mh) * l.width;
    const std::uint32_t* rb = l.texels + (((y >> 8) + 1) & mh) * l.width;
    const std::uint32_t wx = static_cast<std::uint32_t>(x & 255);
    out[i] = Lerp(Lerp(ra[x0], ra[x1], wx), Lerp(rb[x0], rb[x1], wx),
                  static_cast<std::uint32_t>(y & 255));
  }
}

#ifdef __SSE2__
// Bilinear<Wrap, Wrap> (or BilinearWrapPow2) four pixels at a time, with the same results.
template <bool Pow2Sides>
void BilinearWrap4(const SamplerLevel& l, const float* u, const float* v, int n,
                   std::uint32_t* out) {
  // Spans are short; the last group runs padded rather than one by one.
  float tailU[4] = {}, tailV[4] = {};
  std::uint32_t tailOut[4];
  const int whole = n & ~3;
  const sse2::WrapFilter<Pow2Sides> filter(l);
  for (int i = 0; i < n; i += 4) {
    const bool tail = i == whole;
    if (tail) {
      for (int k = 0; k < n - i; ++k) tailU[k] = u[i + k], tailV[k] = v[i + k];
    }
    const __m128i texels =
        filter(_mm_loadu_ps(tail ? tailU : u + i), _mm_loadu_ps(tail ? tailV : v + i));
    if (tail) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(tailOut), texels);
      for (int k = 0; k < n - i; ++k) out[i + k] = tailOut[k];
    } else {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), texels);
    }
  }
}
#endif

inline bool Pow2(int v) {
  return v > 0 && (v & (v - 1)) == 0;
}

template <Address AU, Address AV>
void SampleFixed(const SamplerState& s, const float* u, const float* v, int n, std::uint32_t* out) {
  const SamplerLevel& l = s.levels[s.firstLevel];
  if (s.magFilter == D3DTEXF_LINEAR || s.magFilter == D3DTEXF_ANISOTROPIC) {
    if constexpr (AU == Address::Wrap && AV == Address::Wrap) {
#ifdef __SSE2__
      if (l.width <= sse2::kMaxSide && l.height <= sse2::kMaxSide) {
        if (Pow2(l.width) && Pow2(l.height)) return BilinearWrap4<true>(l, u, v, n, out);
        return BilinearWrap4<false>(l, u, v, n, out);
      }
#endif
      if (Pow2(l.width) && Pow2(l.height)) return BilinearWrapPow2(l, u, v, n, out);
    }
    for (int i = 0; i < n; ++i) out[i] = Bilinear<AU, AV>(l, u[i], v[i]);
  } else {
    for (int i = 0; i < n; ++i) out[i] = Point<AU, AV>(l, u[i], v[i]);
  }
}

template <Address AU, Address AV>
void SampleLod(const SamplerState& s, const float* u, const float* v, const float* lod, int n,
               std::uint32_t* out) {
  const int last = s.levelCount - 1;
  const bool mips = s.mipFilter != D3DTEXF_NONE && s.levelCount > s.firstLevel + 1;
  for (int i = 0; i < n; ++i) {
    float d = lod[i] + s.lodBias;
    if (!(d > 0.0f)) {  // magnified (or NaN)
      out[i] = Filtered<AU, AV>(s.levels[s.firstLevel], s.magFilter, u[i], v[i]);
      continue;
    }
    if (!mips) {
      out[i] = Filtered<AU, AV>(s.levels[s.firstLevel], s.minFilter, u[i], v[i]);
      continue;
    }
    float level = static_cast<float>(s.firstLevel) + d;
    if (s.mipFilter == D3DTEXF_POINT) {
      int k = static_cast<int>(level + 0.5f);
      if (k > last) k = last;
      out[i] = Filtered<AU, AV>(s.levels[k], s.minFilter, u[i], v[i]);
    } else {
      int k = static_cast<int>(level);
      if (k >= last) {
        out[i] = Filtered<AU, AV>(s.levels[last], s.minFilter, u[i], v[i]);
        continue;
      }
      std::uint32_t w = static_cast<std::uint32_t>((level - static_cast<float>(k)) * 256.0f);
      out[i] = Lerp(Filtered<AU, AV>(s.levels[k], s.minFilter, u[i], v[i]),
                    Filtered<AU, AV>(s.levels[k + 1], s.minFilter, u[i], v[i]), w);
    }
  }
}

template <Address AU, Address AV>
void Sample(const SamplerState& s, const float* u, const float* v, const float* lod, int n,
            std::uint32_t* out) {
  if (lod) {
    SampleLod<AU, AV>(s, u, v, lod, n, out);
  } else {
    SampleFixed<AU, AV>(s, u, v, n, out);
  }
}

template <Address AU>
void SampleV(const SamplerState& s, const float* u, const float* v, const float* lod, int n,
             std::uint32_t* out) {
  switch (ToAddress(s.addressV)) {
    case Address::Wrap:
      return Sample<AU, Address::Wrap>(s, u, v, lod, n, out);
    case Address::Mirror:
      return Sample<AU, Address::Mirror>(s, u, v, lod, n, out);
    case Address::Clamp:
      return Sample<AU, Address::Clamp>(s, u, v, lod, n, out);
  }
}

}  // namespace

void SampleSpan(const SamplerState& s, const float* u, const float* v, const float* lod, int n,
                std::uint32_t* out) {
  switch (ToAddress(s.addressU)) {
    case Address::Wrap:
      return SampleV<Address::Wrap>(s, u, v, lod, n, out);
    case Address::Mirror:
      return SampleV<Address::Mirror>(s, u, v, lod, n, out);
    case Address::Clamp:
      return SampleV<Address::Clamp>(s, u, v, lod, n, out);
  }
}

}  // namespace vx::d3d8::ref
