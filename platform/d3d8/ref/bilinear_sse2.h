// Bilinear filtering of four pixels at once with wrapping on both axes, in
// SSE2, shared by the span sampler and the tile fast path so that both give
// the same texels: coordinates reduced into [0, 1), 8-bit weights, channels
// blended in 16 bits.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>

#include <cstdint>

#include "pipeline.h"

namespace vx::d3d8::ref::sse2 {

#define VX_SSE2_INLINE inline __attribute__((always_inline))

// floor() as the sampler computes it: truncation, less one where that rounded up.
VX_SSE2_INLINE __m128i Floor4(__m128 t) {
  const __m128i i = _mm_cvttps_epi32(t);
  return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(t, _mm_cvtepi32_ps(i))));
}

// A wrapped coordinate brought into [0, 1); NaN and far values read 0.
VX_SSE2_INLINE __m128 WrapReduce(__m128 t) {
  const __m128 inRange =
      _mm_and_ps(_mm_cmpgt_ps(t, _mm_set1_ps(-1e6f)), _mm_cmplt_ps(t, _mm_set1_ps(1e6f)));
  t = _mm_and_ps(t, inRange);
  return _mm_sub_ps(t, _mm_cvtepi32_ps(Floor4(t)));
}

// Texel positions on a wrapped axis of any size: first texel, the next, and
// the weight of the next.
VX_SSE2_INLINE void AxisAny(__m128 t, int size, __m128i& i0, __m128i& i1, __m128i& w) {
  const __m128 x = _mm_sub_ps(_mm_mul_ps(WrapReduce(t), _mm_set1_ps(static_cast<float>(size))),
                              _mm_set1_ps(0.5f));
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

// The same on a side that is a power of two: 24.8 fixed point wrapped by a mask.
VX_SSE2_INLINE void AxisPow2(__m128 t, int size, __m128i& i0, __m128i& i1, __m128i& w) {
  const __m128i x = _mm_add_epi32(
      _mm_cvttps_epi32(_mm_mul_ps(WrapReduce(t), _mm_set1_ps(static_cast<float>(size) * 256.0f))),
      _mm_set1_epi32((size << 8) - 128));
  const __m128i mask = _mm_set1_epi32(size - 1);
  i0 = _mm_and_si128(_mm_srai_epi32(x, 8), mask);
  i1 = _mm_and_si128(_mm_add_epi32(i0, _mm_set1_epi32(1)), mask);
  w = _mm_and_si128(x, _mm_set1_epi32(255));
}

// (a * (256 - w) + b * w + 128) >> 8 on eight 16-bit channels.
VX_SSE2_INLINE __m128i Lerp16(__m128i a, __m128i b, __m128i w) {
  const __m128i iw = _mm_sub_epi16(_mm_set1_epi16(256), w);
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, iw), _mm_mullo_epi16(b, w)),
                                    _mm_set1_epi16(128));
  return _mm_srli_epi16(sum, 8);
}

// Four texels of level `l` at (u, v); `Pow2Sides` when both sides are powers of two.
template <bool Pow2Sides>
VX_SSE2_INLINE __m128i BilinearWrap(const SamplerLevel& l, __m128 u, __m128 v) {
  __m128i ix0, ix1, wx, iy0, iy1, wy;
  if constexpr (Pow2Sides) {
    AxisPow2(u, l.width, ix0, ix1, wx);
    AxisPow2(v, l.height, iy0, iy1, wy);
  } else {
    AxisAny(u, l.width, ix0, ix1, wx);
    AxisAny(v, l.height, iy0, iy1, wy);
  }
  alignas(16) std::int32_t xa[4], xb[4], ya[4], yb[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(xa), ix0);
  _mm_store_si128(reinterpret_cast<__m128i*>(xb), ix1);
  _mm_store_si128(reinterpret_cast<__m128i*>(ya), iy0);
  _mm_store_si128(reinterpret_cast<__m128i*>(yb), iy1);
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
  const __m128i zero = _mm_setzero_si128();
  // Weights per channel: pixels 0 and 1 in the low half, 2 and 3 in the high.
  const __m128i wx16 = _mm_unpacklo_epi16(_mm_packs_epi32(wx, wx), _mm_packs_epi32(wx, wx));
  const __m128i wy16 = _mm_unpacklo_epi16(_mm_packs_epi32(wy, wy), _mm_packs_epi32(wy, wy));
  const __m128i wxLo = _mm_unpacklo_epi32(wx16, wx16), wxHi = _mm_unpackhi_epi32(wx16, wx16);
  const __m128i wyLo = _mm_unpacklo_epi32(wy16, wy16), wyHi = _mm_unpackhi_epi32(wy16, wy16);
  const __m128i c0 = corner(ra, xa), c1 = corner(ra, xb), c2 = corner(rb, xa), c3 = corner(rb, xb);
  const __m128i lo =
      Lerp16(Lerp16(_mm_unpacklo_epi8(c0, zero), _mm_unpacklo_epi8(c1, zero), wxLo),
             Lerp16(_mm_unpacklo_epi8(c2, zero), _mm_unpacklo_epi8(c3, zero), wxLo), wyLo);
  const __m128i hi =
      Lerp16(Lerp16(_mm_unpackhi_epi8(c0, zero), _mm_unpackhi_epi8(c1, zero), wxHi),
             Lerp16(_mm_unpackhi_epi8(c2, zero), _mm_unpackhi_epi8(c3, zero), wxHi), wyHi);
  return _mm_packus_epi16(lo, hi);
}

#undef VX_SSE2_INLINE

}  // namespace vx::d3d8::ref::sse2
#endif
