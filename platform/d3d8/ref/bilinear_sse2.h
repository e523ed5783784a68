// Bilinear filtering of four pixels at once with wrapping on both axes, in
// SSE2, shared by the span sampler and the tile fast path so that both give
// the same texels: coordinates reduced into [0, 1), 8-bit weights, channels
// blended in 16 bits.
#pragma once

#ifdef __SSE2__
#include <emmintrin.h>

#include <cstddef>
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

// (a * (256 - w) + b * w + 128) >> 8 on eight 16-bit channels, before the
// shift, from `high` = a * 256 + 128: that plus (b - a) * w is the same sum,
// which lies in [0, 65408], so its 16-bit wrap-around changes nothing.
VX_SSE2_INLINE __m128i LerpSum16(__m128i high, __m128i a, __m128i b, __m128i w) {
  return _mm_add_epi16(high, _mm_mullo_epi16(_mm_sub_epi16(b, a), w));
}

// Two texels per pixel of two pixels, [first of 0, first of 1, second of 0,
// second of 1], blended by 16-bit weights w (four of pixel 0's, four of 1's):
// the sums before the shift.
VX_SSE2_INLINE __m128i LerpPairs(__m128i texels, __m128i w) {
  const __m128i z = _mm_setzero_si128();
  const __m128i a = _mm_unpacklo_epi8(texels, z), b = _mm_unpackhi_epi8(texels, z);
  // The first texels' channels in the high bytes, 128 in the low ones.
  const __m128i high = _mm_unpacklo_epi8(_mm_set1_epi8(static_cast<char>(0x80)), texels);
  return LerpSum16(high, a, b, w);
}

// Blends the sums of two rows by w: (a * (256 - w) + b * w + 128) >> 8 with
// a = top >> 8, b = bottom >> 8.
VX_SSE2_INLINE __m128i LerpRows(__m128i top, __m128i bottom, __m128i w) {
  const __m128i high = _mm_or_si128(_mm_and_si128(top, _mm_set1_epi16(static_cast<short>(0xFF00))),
                                    _mm_set1_epi16(128));
  return _mm_srli_epi16(LerpSum16(high, _mm_srli_epi16(top, 8), _mm_srli_epi16(bottom, 8), w), 8);
}

// Sides up to this long: texel offsets come from 16-bit multiplies.
constexpr int kMaxSide = 32767;

// Where four texels of a level are read and how they are blended: the first
// texel's column and row (16 bits each, column low) and the weights of the
// next column (low four 16-bit lanes) and row (high four).
struct Spot {
  __m128i texel, weights;
};

// Four texels of one level at (u, v), both axes wrapped; `Pow2Sides` when both
// sides are powers of two. Made once for many groups of four: the level's
// constants stay at hand. Both sides at most kMaxSide.
template <bool Pow2Sides>
class WrapFilter {
 public:
  explicit WrapFilter(const SamplerLevel& l)
      : texels_(l.texels),
        below_(l.texels ? l.texels + l.width : nullptr),
        pitch_(static_cast<std::size_t>(l.width)),
        width_(_mm_set1_epi32(l.width)),
        height_(_mm_set1_epi32(l.height)),
        rowStep_(_mm_set1_epi32(1 | l.width << 16)),
        lastPair_(_mm_set1_epi32(((l.width - 2) & 0xFFFF) | (l.height - 2) << 16)),
        scaleX_(_mm_set1_ps(static_cast<float>(l.width) * (Pow2Sides ? 256.0f : 1.0f))),
        scaleY_(_mm_set1_ps(static_cast<float>(l.height) * (Pow2Sides ? 256.0f : 1.0f))),
        fixedX_(_mm_set1_ps(static_cast<float>(l.width) * 256.0f)),
        fixedY_(_mm_set1_ps(static_cast<float>(l.height) * 256.0f)),
        biasX_(_mm_set1_epi32((l.width << 8) - 128)),
        biasY_(_mm_set1_epi32((l.height << 8) - 128)),
        maskX_(_mm_set1_epi32(l.width - 1)),
        maskY_(_mm_set1_epi32(l.height - 1)) {}

  VX_SSE2_INLINE __m128i operator()(__m128 u, __m128 v) const { return Fetch(Locate(u, v)); }

  VX_SSE2_INLINE Spot Locate(__m128 u, __m128 v) const {
    __m128i ix0, wx, iy0, wy;
    if constexpr (!Pow2Sides) {
      // The common case first: u and v in [0, 1), so that they reduce to
      // themselves, and past the first half texel. Neither holds for NaN.
      const __m128 x256 = Fixed(u, fixedX_), y256 = Fixed(v, fixedY_);
      const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
      const __m128 off = _mm_or_ps(_mm_or_ps(_mm_cmpnge_ps(x256, zero), _mm_cmpnlt_ps(u, one)),
                                   _mm_or_ps(_mm_cmpnge_ps(y256, zero), _mm_cmpnlt_ps(v, one)));
      if (!_mm_movemask_ps(off)) {
        AxisFixed(x256, ix0, wx);
        AxisFixed(y256, iy0, wy);
        return {_mm_or_si128(ix0, _mm_slli_epi32(iy0, 16)), _mm_packs_epi32(wx, wy)};
      }
    }
    // Coordinates already in [0, 1) reduce to themselves. As unsigned
    // integers those are the ones below 1.0's bits (not -0, not NaN).
    const __m128i sign = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i oneBits = _mm_set1_epi32(static_cast<int>(0x3F800000u ^ 0x80000000u));
    const __m128i inside =
        _mm_and_si128(_mm_cmplt_epi32(_mm_xor_si128(_mm_castps_si128(u), sign), oneBits),
                      _mm_cmplt_epi32(_mm_xor_si128(_mm_castps_si128(v), sign), oneBits));
    if (_mm_movemask_ps(_mm_castsi128_ps(inside)) != 15) u = WrapReduce(u), v = WrapReduce(v);
    if constexpr (Pow2Sides) {
      AxisPow2(u, scaleX_, biasX_, maskX_, ix0, wx);
      AxisPow2(v, scaleY_, biasY_, maskY_, iy0, wy);
    } else {
      const __m128 x256 = Fixed(u, fixedX_), y256 = Fixed(v, fixedY_);
      const __m128 zero = _mm_setzero_ps();
      if (!_mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(x256, zero), _mm_cmplt_ps(y256, zero)))) {
        AxisFixed(x256, ix0, wx);
        AxisFixed(y256, iy0, wy);
      } else {
        const __m128 half = _mm_set1_ps(0.5f);
        AxisAny(_mm_sub_ps(_mm_mul_ps(u, scaleX_), half), width_, ix0, wx);
        AxisAny(_mm_sub_ps(_mm_mul_ps(v, scaleY_), half), height_, iy0, wy);
      }
    }
    return {_mm_or_si128(ix0, _mm_slli_epi32(iy0, 16)), _mm_packs_epi32(wx, wy)};
  }

  // Asks for the lines the first pixel of `spot` reads (the others' are
  // mostly the same or next to them).
  VX_SSE2_INLINE void Prefetch(const Spot& spot) const {
    const char* first = reinterpret_cast<const char*>(
        texels_ +
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_madd_epi16(spot.texel, rowStep_))));
    _mm_prefetch(first, _MM_HINT_T0);
    _mm_prefetch(first + 4 * pitch_, _MM_HINT_T0);
  }

  VX_SSE2_INLINE __m128i Fetch(const Spot& spot) const {
    // Offsets of the first corners: column plus row times width, in one multiply-add.
    const __m128i offA = _mm_madd_epi16(spot.texel, rowStep_);
    alignas(16) std::uint32_t oa[4];  // never negative
    _mm_store_si128(reinterpret_cast<__m128i*>(oa), offA);
    const std::uint32_t* const texels = texels_;
    // Both corners of the first row for pixels 0 and 1 in top01, as [first
    // of pixel 0, first of 1, second of 0, second of 1]; 2 and 3 in top23;
    // the second row's in bottom01 and bottom23.
    __m128i top01, top23, bottom01, bottom23;
    // Away from the last column and row, the second texel follows the first
    // and the second row the first: two texels per load.
    if (!_mm_movemask_epi8(_mm_cmpgt_epi16(spot.texel, lastPair_))) {
      auto pair = [](const std::uint32_t* p) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
      };
      const std::uint32_t* const below = below_;
      top01 = _mm_unpacklo_epi32(pair(texels + oa[0]), pair(texels + oa[1]));
      top23 = _mm_unpacklo_epi32(pair(texels + oa[2]), pair(texels + oa[3]));
      bottom01 = _mm_unpacklo_epi32(pair(below + oa[0]), pair(below + oa[1]));
      bottom23 = _mm_unpacklo_epi32(pair(below + oa[2]), pair(below + oa[3]));
    } else {
      const __m128i ix0 = _mm_and_si128(spot.texel, _mm_set1_epi32(0xFFFF));
      const __m128i iy0 = _mm_srli_epi32(spot.texel, 16);
      const __m128i ix1 = Next(ix0, width_), iy1 = Next(iy0, height_);
      const __m128i rowB = _mm_madd_epi16(iy1, width_);
      alignas(16) std::uint32_t ob[4], oc[4], od[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(ob), _mm_add_epi32(_mm_sub_epi32(offA, ix0), ix1));
      _mm_store_si128(reinterpret_cast<__m128i*>(oc), _mm_add_epi32(rowB, ix0));
      _mm_store_si128(reinterpret_cast<__m128i*>(od), _mm_add_epi32(rowB, ix1));
      auto quad = [&](const std::uint32_t* first, const std::uint32_t* second, int a, int b) {
        return _mm_setr_epi32(
            static_cast<int>(texels[first[a]]), static_cast<int>(texels[first[b]]),
            static_cast<int>(texels[second[a]]), static_cast<int>(texels[second[b]]));
      };
      top01 = quad(oa, ob, 0, 1);
      top23 = quad(oa, ob, 2, 3);
      bottom01 = quad(oc, od, 0, 1);
      bottom23 = quad(oc, od, 2, 3);
    }
    // Weights per channel: pixels 0 and 1 in the low half, 2 and 3 in the high.
    const __m128i wx16 = _mm_unpacklo_epi16(spot.weights, spot.weights);
    const __m128i wy16 = _mm_unpackhi_epi16(spot.weights, spot.weights);
    const __m128i wxLo = _mm_unpacklo_epi32(wx16, wx16), wxHi = _mm_unpackhi_epi32(wx16, wx16);
    const __m128i wyLo = _mm_unpacklo_epi32(wy16, wy16), wyHi = _mm_unpackhi_epi32(wy16, wy16);
    // Each row across first, rounded, then the two rows.
    const __m128i lo = LerpRows(LerpPairs(top01, wxLo), LerpPairs(bottom01, wxLo), wyLo);
    const __m128i hi = LerpRows(LerpPairs(top23, wxHi), LerpPairs(bottom23, wxHi), wyHi);
    return _mm_packus_epi16(lo, hi);
  }

 private:
  // The first texel on one axis of a reduced coordinate t, and the weight of
  // the next: 24.8 fixed point, one period ahead to stay positive, wrapped by a mask.
  static VX_SSE2_INLINE void AxisPow2(__m128 t, __m128 scale, __m128i bias, __m128i mask,
                                      __m128i& i0, __m128i& w) {
    const __m128i x = _mm_add_epi32(_mm_cvttps_epi32(_mm_mul_ps(t, scale)), bias);
    i0 = _mm_and_si128(_mm_srai_epi32(x, 8), mask);
    w = _mm_and_si128(x, _mm_set1_epi32(255));
  }
  // The same on a side of any size, from x = t * size - 0.5. t lies in [0, 1]
  // (1 where a tiny negative one rounded up), so the texel before it is at
  // least -1 and at most size - 1: one fold is enough.
  static VX_SSE2_INLINE void AxisAny(__m128 x, __m128i size, __m128i& i0, __m128i& w) {
    const __m128i x0 = Floor4(x);
    w = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(x, _mm_cvtepi32_ps(x0)), _mm_set1_ps(256.0f)));
    i0 = _mm_add_epi32(x0, _mm_and_si128(_mm_srai_epi32(x0, 31), size));
  }
  // x = t * size - 0.5, times 256: t * (size * 256) - 128 rounds to exactly
  // that (scaling by a power of two commutes with rounding).
  static VX_SSE2_INLINE __m128 Fixed(__m128 t, __m128 size256) {
    return _mm_sub_ps(_mm_mul_ps(t, size256), _mm_set1_ps(128.0f));
  }
  // AxisAny where x >= 0 (below 2^15), from x * 256: past the first half
  // texel, x - floor(x) is exact, and so are floor(x) and its weight as x in
  // 24.8 fixed point.
  static VX_SSE2_INLINE void AxisFixed(__m128 x256, __m128i& i0, __m128i& w) {
    const __m128i f = _mm_cvttps_epi32(x256);
    i0 = _mm_srai_epi32(f, 8);
    w = _mm_and_si128(f, _mm_set1_epi32(255));
  }
  // The texel after i0 on an axis of `size`, wrapped.
  static VX_SSE2_INLINE __m128i Next(__m128i i0, __m128i size) {
    const __m128i i1 = _mm_add_epi32(i0, _mm_set1_epi32(1));
    return _mm_andnot_si128(_mm_cmpeq_epi32(i1, size), i1);
  }

  const std::uint32_t* texels_;
  const std::uint32_t* below_;  // the row after the first
  std::size_t pitch_;
  __m128i width_, height_;
  __m128i rowStep_;   // 1 and the width, as 16-bit pairs
  __m128i lastPair_;  // the last column and row where a texel and the next are side by side
  __m128 scaleX_, scaleY_;
  __m128 fixedX_, fixedY_;  // the sides times 256
  __m128i biasX_, biasY_, maskX_, maskY_;
};

#undef VX_SSE2_INLINE

}  // namespace vx::d3d8::ref::sse2
#endif
