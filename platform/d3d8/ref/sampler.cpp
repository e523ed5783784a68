// Texture sampling for the reference device.
#include "sampler.h"

#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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
[[maybe_unused]] void BilinearWrapPow2(const SamplerLevel& l, const float* u, const float* v, int n,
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
// Floor of four floats as integers, the same as FloorInt on each.
inline __m128i Floor4(__m128 t) {
  const __m128i i = _mm_cvttps_epi32(t);
  return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(t, _mm_cvtepi32_ps(i))));
}

// Texel position on one wrapped axis for four coordinates, as Bilinear
// computes it: first texel, the one after it, and the weight of the second.
inline void WrapAxis4(__m128 t, int size, __m128i& i0, __m128i& i1, __m128i& w) {
  const __m128 inRange =
      _mm_and_ps(_mm_cmpgt_ps(t, _mm_set1_ps(-1e6f)), _mm_cmplt_ps(t, _mm_set1_ps(1e6f)));
  t = _mm_and_ps(t, inRange);
  t = _mm_sub_ps(t, _mm_cvtepi32_ps(Floor4(t)));
  const __m128 x =
      _mm_sub_ps(_mm_mul_ps(t, _mm_set1_ps(static_cast<float>(size))), _mm_set1_ps(0.5f));
  const __m128i x0 = Floor4(x);
  w = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(x, _mm_cvtepi32_ps(x0)), _mm_set1_ps(256.0f)));
  const __m128i n = _mm_set1_epi32(size);
  auto fold = [&](__m128i i) {
    i = _mm_add_epi32(i, _mm_and_si128(_mm_cmplt_epi32(i, _mm_setzero_si128()), n));
    return _mm_sub_epi32(i, _mm_and_si128(_mm_cmpgt_epi32(i, _mm_set1_epi32(size - 1)), n));
  };
  i0 = fold(x0);
  i1 = fold(_mm_add_epi32(x0, _mm_set1_epi32(1)));
}

// The same for a side that is a power of two, as BilinearWrapPow2 computes
// it: 24.8 fixed point wrapped by a mask.
inline void WrapAxisPow2x4(__m128 t, int size, __m128i& i0, __m128i& i1, __m128i& w) {
  const __m128 inRange =
      _mm_and_ps(_mm_cmpgt_ps(t, _mm_set1_ps(-1e6f)), _mm_cmplt_ps(t, _mm_set1_ps(1e6f)));
  t = _mm_and_ps(t, inRange);
  t = _mm_sub_ps(t, _mm_cvtepi32_ps(Floor4(t)));
  const __m128i x =
      _mm_add_epi32(_mm_cvttps_epi32(_mm_mul_ps(t, _mm_set1_ps(static_cast<float>(size) * 256.0f))),
                    _mm_set1_epi32((size << 8) - 128));
  const __m128i mask = _mm_set1_epi32(size - 1);
  i0 = _mm_and_si128(_mm_srai_epi32(x, 8), mask);
  i1 = _mm_and_si128(_mm_add_epi32(i0, _mm_set1_epi32(1)), mask);
  w = _mm_and_si128(x, _mm_set1_epi32(255));
}

// Lerp on eight 16-bit channels (two pixels): (a * (256 - w) + b * w + 128) >> 8.
inline __m128i Lerp16(__m128i a, __m128i b, __m128i w) {
  const __m128i iw = _mm_sub_epi16(_mm_set1_epi16(256), w);
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, iw), _mm_mullo_epi16(b, w)),
                                    _mm_set1_epi16(128));
  return _mm_srli_epi16(sum, 8);
}

// Bilinear<Wrap, Wrap> (or BilinearWrapPow2) four pixels at a time, with the same results.
template <bool Pow2Sides>
void BilinearWrap4(const SamplerLevel& l, const float* u, const float* v, int n,
                   std::uint32_t* out) {
  alignas(16) std::int32_t xa[4], xb[4], ya[4], yb[4];
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  // Spans are short; the last group runs padded rather than one by one.
  float tailU[4] = {}, tailV[4] = {};
  std::uint32_t tailOut[4];
  const int whole = n & ~3;
  for (; i < n; i += 4) {
    const bool tail = i == whole;
    if (tail) {
      for (int k = 0; k < n - i; ++k) tailU[k] = u[i + k], tailV[k] = v[i + k];
    }
    __m128i ix0, ix1, wx, iy0, iy1, wy;
    const auto axis = Pow2Sides ? WrapAxisPow2x4 : WrapAxis4;
    axis(_mm_loadu_ps(tail ? tailU : u + i), l.width, ix0, ix1, wx);
    axis(_mm_loadu_ps(tail ? tailV : v + i), l.height, iy0, iy1, wy);
    _mm_store_si128(reinterpret_cast<__m128i*>(xa), ix0);
    _mm_store_si128(reinterpret_cast<__m128i*>(xb), ix1);
    _mm_store_si128(reinterpret_cast<__m128i*>(ya), iy0);
    _mm_store_si128(reinterpret_cast<__m128i*>(yb), iy1);
    // Each corner's four texels straight into a register: going through
    // memory would stall on forwarding four small stores to one load.
    const std::uint32_t* ra[4];
    const std::uint32_t* rb[4];
    for (int k = 0; k < 4; ++k) {
      ra[k] = l.texels + ya[k] * l.width;
      rb[k] = l.texels + yb[k] * l.width;
    }
    auto corner = [](const std::uint32_t* const* rows, const std::int32_t* x) {
      return _mm_setr_epi32(static_cast<int>(rows[0][x[0]]), static_cast<int>(rows[1][x[1]]),
                            static_cast<int>(rows[2][x[2]]), static_cast<int>(rows[3][x[3]]));
    };
    // Weights per channel: pixels 0 and 1 in the low half, 2 and 3 in the high.
    const __m128i wx16 = _mm_unpacklo_epi16(_mm_packs_epi32(wx, wx), _mm_packs_epi32(wx, wx));
    const __m128i wy16 = _mm_unpacklo_epi16(_mm_packs_epi32(wy, wy), _mm_packs_epi32(wy, wy));
    const __m128i wxLo = _mm_unpacklo_epi32(wx16, wx16), wxHi = _mm_unpackhi_epi32(wx16, wx16);
    const __m128i wyLo = _mm_unpacklo_epi32(wy16, wy16), wyHi = _mm_unpackhi_epi32(wy16, wy16);
    const __m128i c0 = corner(ra, xa), c1 = corner(ra, xb), c2 = corner(rb, xa),
                  c3 = corner(rb, xb);
    const __m128i lo =
        Lerp16(Lerp16(_mm_unpacklo_epi8(c0, zero), _mm_unpacklo_epi8(c1, zero), wxLo),
               Lerp16(_mm_unpacklo_epi8(c2, zero), _mm_unpacklo_epi8(c3, zero), wxLo), wyLo);
    const __m128i hi =
        Lerp16(Lerp16(_mm_unpackhi_epi8(c0, zero), _mm_unpackhi_epi8(c1, zero), wxHi),
               Lerp16(_mm_unpackhi_epi8(c2, zero), _mm_unpackhi_epi8(c3, zero), wxHi), wyHi);
    const __m128i texels = _mm_packus_epi16(lo, hi);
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
      if (Pow2(l.width) && Pow2(l.height)) return BilinearWrap4<true>(l, u, v, n, out);
      return BilinearWrap4<false>(l, u, v, n, out);
#else
      if (Pow2(l.width) && Pow2(l.height)) return BilinearWrapPow2(l, u, v, n, out);
#endif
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
