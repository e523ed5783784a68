// The fast path for the common draw, four pixels at a time in SSE2 (its
// depth pass and texturing in the AVX2 encoding where the processor has it). No fused
// multiply-add anywhere: every product is rounded on its own, as in the
// general path.
#include "fast_tile.h"

#include <d3d8/ref_control.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>

#include "bilinear_sse2.h"
#include "sampler.h"

#ifdef __SSE2__
#include <emmintrin.h>
#include <xmmintrin.h>
#define VX_FAST_TILE 1
#endif

namespace vx::d3d8::ref {

#ifdef VX_FAST_TILE
namespace {

#define VX_INLINE inline __attribute__((always_inline))
#define VX_INLINE_LAMBDA __attribute__((always_inline))

enum SamplerKind { kGeneric, kWrapPow2, kWrapAny };

// Four texels at (u, v): through the span sampler, or a filter of the fast
// path's own. Locate finds where they are read, Fetch reads and blends them.
template <int S>
class Sampler {
 public:
  explicit Sampler(const SamplerState& s) : s_(s) {}
  VX_INLINE sse2::Spot Locate(__m128 u, __m128 v) const {
    return {_mm_castps_si128(u), _mm_castps_si128(v)};
  }
  VX_INLINE void Prefetch(const sse2::Spot&) const {}
  VX_INLINE __m128i Fetch(const sse2::Spot& spot) const {
    alignas(16) float us[4], vs[4];
    alignas(16) std::uint32_t out[4];
    _mm_store_ps(us, _mm_castsi128_ps(spot.texel));
    _mm_store_ps(vs, _mm_castsi128_ps(spot.weights));
    SampleSpan(s_, us, vs, nullptr, 4, out);
    return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
  }

 private:
  const SamplerState& s_;
};

template <>
class Sampler<kWrapPow2> : public sse2::WrapFilter<true> {
 public:
  explicit Sampler(const SamplerState& s) : WrapFilter(s.levels[s.firstLevel]) {}
};

template <>
class Sampler<kWrapAny> : public sse2::WrapFilter<false> {
 public:
  explicit Sampler(const SamplerState& s) : WrapFilter(s.levels[s.firstLevel]) {}
};

// Depths in stored units, as the span shader rounds them (scale below 2^31).
VX_INLINE __m128i ToDepth(__m128 z, __m128d scale) {
  const __m128 v = _mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d lo = _mm_min_pd(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(v), scale), half), scale);
  const __m128d hi =
      _mm_min_pd(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), scale), half), scale);
  return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
}

constexpr int kIdStride = kTileSize + 4;  // room for a group of four past the tile
constexpr std::uint32_t kNoTriangle = 0xFFFFFFFFu;

// Blocks of 8 x 8 pixels, 8 x 8 of them to a tile, for the depth bounds below.
constexpr int kBlockShift = 3;
constexpr int kBlocksPerRow = kTileSize >> kBlockShift;
static_assert(kBlocksPerRow * kBlocksPerRow == 64, "one bit per block in a 64-bit mask");

// The pixels of a tile that the draw's triangles have won so far: which
// triangle (index into the tile's list) each shows. Depths go straight to the
// depth buffer; colours are shaded once per pixel, for the last triangle that
// passed the depth test there, which is the one whose colour would be left.
struct Winners {
  alignas(16) std::uint32_t id[kTileSize * kIdStride];
  int x0, y0, x1, y1;          // the tile
  std::uint32_t* depth;        // the depth of pixel (x0, y0), in the target or a copy of the tile's
  std::size_t depthPitch;      // from one row's depths to the next
  std::uint8_t* color;         // the colour of pixel (x0, y0), likewise
  std::size_t colorPitch;      // bytes from one row's colours to the next
  int minX, minY, maxX, maxY;  // pixels won, bounds inclusive; empty when minX > maxX
  // Resolve's groups of four between finding their texels and reading them:
  // where each group is and which lanes it stores, and its texels' spot.
  static constexpr int kGroups = kTileSize * kTileSize / 4;
  sse2::Spot spots[kGroups];
  std::size_t groupAt[kGroups];  // bytes from the tile's first pixel in the colour target
  std::uint8_t groupLanes[kGroups];
  // Per block, a depth no stored depth of the block exceeds. The fast and the
  // general path only ever lower stored depths (LESS and LESSEQUAL write what
  // passed), so a bound stays true as the draw goes on; blocks written since
  // their bound was taken are `loose`, worth measuring again before a
  // triangle is turned away.
  std::uint32_t bound[64];
  std::uint64_t unknown;  // blocks not measured yet
  std::uint64_t loose;
  std::uint32_t reach[64];  // how far the triangles written into a loose block may reach
};

// The blocks of rows by0..by1 and columns bx0..bx1, one bit each.
inline std::uint64_t BlockMask(int bx0, int by0, int bx1, int by1) {
  const std::uint64_t row = (std::uint64_t{2} << bx1) - (std::uint64_t{1} << bx0);
  std::uint64_t mask = 0;
  for (int by = by0; by <= by1; ++by) mask |= row << (kBlocksPerRow * by);
  return mask;
}

// One triangle's pass over the tile, clipped to the pixels it covers.
// Per 4-bit lane mask, the lanes it leaves alone (all ones) and those it sets.
alignas(16) constexpr std::uint32_t kKeepLanes[16 * 4] = {
#define VX_LANE(m, k) ((m) >> (k)&1 ? 0u : 0xFFFFFFFFu)
#define VX_LANES(m) VX_LANE(m, 0), VX_LANE(m, 1), VX_LANE(m, 2), VX_LANE(m, 3)
    VX_LANES(0),  VX_LANES(1),  VX_LANES(2),  VX_LANES(3), VX_LANES(4),  VX_LANES(5),
    VX_LANES(6),  VX_LANES(7),  VX_LANES(8),  VX_LANES(9), VX_LANES(10), VX_LANES(11),
    VX_LANES(12), VX_LANES(13), VX_LANES(14), VX_LANES(15)};
#undef VX_LANES
#undef VX_LANE

struct Job {
  const Triangle* t;
  std::uint32_t index;
  int left, top, right, bottom;  // inclusive
  std::uint32_t low, high;       // DepthRange
};

// floor(n / d) for d > 0, from an estimate n * (1 / d) in double precision;
// the remainder says which way it is off. For the edge values here (corners
// within 2^20 pixels: |n| below 2^59, d a multiple of 256, so |n / d| below
// 2^51) that is a unit or two at most. A 64-bit integer division takes
// several times longer.
inline std::int64_t FloorDiv(std::int64_t n, std::int64_t d, double inverse) {
  std::int64_t q = static_cast<std::int64_t>(static_cast<double>(n) * inverse);
  std::int64_t r = n - q * d;
  while (r < 0) --q, r += d;
  while (r >= d) ++q, r -= d;
  return q;
}

// Where edge e limits a row, stepped from row to row without division: the
// first (a > 0) or last (a < 0) pixel inside is floor(n / d) (plus one where
// a > 0 and the division is not exact), with n = q * d + r, 0 <= r < d.
struct EdgeWalk {
  std::int64_t q, r, d, stepQ, stepR;
  int side;  // 1: limits the left end, -1: the right end, 0: the whole row
  std::int64_t b, c;

  void Start(const Triangle& t, int e, int y) {
    const std::int64_t a = t.A(e);
    b = t.B(e), c = t.C(e);
    side = a > 0 ? 1 : (a < 0 ? -1 : 0);
    if (!side) {  // stepped all the same, harmlessly
      q = r = stepQ = stepR = 0;
      d = 1;
      return;
    }
    // a > 0: x >= -(b y + c) / a; a < 0: x <= (b y + c) / -a.
    d = a > 0 ? a : -a;
    const std::int64_t n = a > 0 ? -(b * y + c) : b * y + c;
    const std::int64_t step = a > 0 ? -b : b;
    const double inverse = 1.0 / static_cast<double>(d);
    q = FloorDiv(n, d, inverse);
    r = n - q * d;
    stepQ = FloorDiv(step, d, inverse);
    stepR = step - stepQ * d;
  }
  void Next() {
    q += stepQ;
    r += stepR;
    const std::int64_t carry = r >= d;  // without a branch: it goes either way, unpredictably
    q += carry;
    r -= d & -carry;
  }
};

// The edge walks of a triangle at once, in 32 bits, for the triangles whose
// walks stay well within them over the job's rows. Each lane walks
// floor((d - 1 - (b y + c)) / d) for an edge with d = |a|: the first pixel
// inside for an edge that limits the left end (lanes 0 and 1), the last one
// negated for an edge that limits the right end (lanes 2 and 3), so that one
// maximum finds both ends; a lane without an edge offers no limit. Edges
// along a row (a = 0) only bound the rows.
struct EdgeWalk32 {
  __m128i q, r, d, dLess, stepQ, stepR;
  int top, bottom;

  // Inlined, so that the walk stays in registers from here through the rows
  // rather than going through memory once per job.
  VX_INLINE bool Start(const Triangle& t, const Job& job) {
    top = job.top, bottom = job.bottom;
    std::int64_t A[3], B[3], C[3];
    for (int e = 0; e < 3; ++e) {
      A[e] = t.A(e), B[e] = t.B(e), C[e] = t.C(e);
      if (A[e] != 0) continue;
      // b y + c >= 0 on the rows inside.
      const std::int64_t b = B[e], c = C[e];
      if (b > 0) {
        const std::int64_t n = -c;  // y >= n / b
        const std::int64_t first = n >= 0 ? (n + b - 1) / b : -(-n / b);
        if (first > top) top = static_cast<int>(std::min<std::int64_t>(first, bottom + 1));
      } else if (b < 0) {
        const std::int64_t n = c, m = -b;  // y <= n / m
        const std::int64_t last = n >= 0 ? n / m : -((-n + m - 1) / m);
        if (last < bottom) bottom = static_cast<int>(std::max<std::int64_t>(last, top - 1));
      } else if (c < 0) {
        bottom = top - 1;
      }
    }
    q = r = d = dLess = stepQ = stepR = _mm_setzero_si128();
    if (top > bottom) return true;
    constexpr std::int64_t kLimit = std::int64_t{1} << 29;
    // Lanes without an edge: far out on their side, never moving.
    alignas(16) std::int32_t lq[4] = {-kLimit, -kLimit, -kLimit, -kLimit}, lr[4] = {},
                             ld[4] = {1, 1, 1, 1}, lsq[4] = {}, lsr[4] = {};
    int lanes[2] = {0, 2};  // the next free lane on each side
    const std::int64_t rows = bottom - top;
    // The three edges' reciprocals by one division of four lanes (two of two
    // without AVX) rather than three in a row: each lane rounds as its own
    // division would.
    using Doubles = double __attribute__((vector_size(32)));
    const Doubles divisors = {static_cast<double>(A[0] ? (A[0] > 0 ? A[0] : -A[0]) : 1),
                              static_cast<double>(A[1] ? (A[1] > 0 ? A[1] : -A[1]) : 1),
                              static_cast<double>(A[2] ? (A[2] > 0 ? A[2] : -A[2]) : 1), 1.0};
    const Doubles inverses = Doubles{1.0, 1.0, 1.0, 1.0} / divisors;
    for (int e = 0; e < 3; ++e) {
      if (A[e] == 0) continue;
      // a > 0: x >= -(b y + c) / a, the least such x being the ceiling;
      // a < 0: x <= (b y + c) / -a, so -x >= -(b y + c) / -a, likewise.
      const std::int64_t dd = A[e] > 0 ? A[e] : -A[e];
      if (dd >= kLimit) return false;
      const std::int64_t n = dd - 1 - (B[e] * top + C[e]);
      const std::int64_t step = -B[e];
      const double inverse = inverses[e];
      const std::int64_t qq = FloorDiv(n, dd, inverse), sq = FloorDiv(step, dd, inverse);
      // q ends between q + rows * stepQ and rows more.
      const std::int64_t end = qq + rows * sq;
      if (qq <= -kLimit || qq >= kLimit || sq <= -kLimit || sq >= kLimit || end <= -kLimit ||
          end + rows >= kLimit) {
        return false;
      }
      const int side = A[e] > 0 ? 0 : 1;
      if (lanes[side] == 2 * side + 2) return false;  // three edges on one side: not a triangle
      const int k = lanes[side]++;
      lq[k] = static_cast<std::int32_t>(qq), lr[k] = static_cast<std::int32_t>(n - qq * dd);
      ld[k] = static_cast<std::int32_t>(dd);
      lsq[k] = static_cast<std::int32_t>(sq), lsr[k] = static_cast<std::int32_t>(step - sq * dd);
    }
    auto load = [](const std::int32_t* v) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(v));
    };
    q = load(lq), r = load(lr), d = load(ld), stepQ = load(lsq), stepR = load(lsr);
    dLess = _mm_sub_epi32(d, _mm_set1_epi32(1));
    return true;
  }

  // The span of the next row (empty where left > right), unbounded by the job.
  VX_INLINE void Row(int& left, int& right) {
    const __m128i swapped = _mm_shuffle_epi32(q, _MM_SHUFFLE(2, 3, 0, 1));
    const __m128i more = _mm_cmpgt_epi32(q, swapped);
    const __m128i v = _mm_or_si128(_mm_and_si128(more, q), _mm_andnot_si128(more, swapped));
    left = _mm_cvtsi128_si32(v);
    right = -_mm_cvtsi128_si32(_mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2)));
    q = _mm_add_epi32(q, stepQ);
    r = _mm_add_epi32(r, stepR);
    const __m128i carry = _mm_cmpgt_epi32(r, dLess);  // all ones: one more
    q = _mm_sub_epi32(q, carry);
    r = _mm_sub_epi32(r, _mm_and_si128(carry, d));
  }
};

// What the depth test of one triangle's groups of four needs, kept in registers.
template <bool LessEqual, bool Ordered>
struct DepthTest {
  const PixelState& ps;
  const Winners& win;
  std::uint32_t index;
  __m128 x0, zStep;
  __m128d scale;
  __m128i bias, lanes, indices;

  DepthTest(const PixelState& p, const Job& job, const Winners& w)
      : ps(p),
        win(w),
        index(job.index),
        x0(_mm_set1_ps(job.t->x0)),
        zStep(_mm_set1_ps(job.t->plane[kPlaneZ][1])),
        scale(_mm_set1_pd(p.depthScale)),
        bias(_mm_set1_epi32(static_cast<int>(0x80000000u))),
        lanes(_mm_setr_epi32(0, 1, 2, 3)),
        indices(_mm_set1_epi32(static_cast<int>(job.index))) {}

  // The pixels cx + k for the bits k of `bits`, all inside the triangle and
  // the tile, tested; those that pass take the triangle's index and depth.
  // Returns them.
  VX_INLINE unsigned Group(std::uint32_t* depthRow, std::uint32_t* idRow, __m128 zBase, int cx,
                           unsigned bits) const {
    const bool whole = cx + 4 <= win.x1;  // all four lanes inside the tile
    __m128i stored;
    if (whole) {
      stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depthRow + (cx - win.x0)));
    } else {
      alignas(16) std::uint32_t part[4] = {};
      for (int k = 0; k < win.x1 - cx; ++k) part[k] = depthRow[cx - win.x0 + k];
      stored = _mm_load_si128(reinterpret_cast<const __m128i*>(part));
    }
    auto* ids = reinterpret_cast<__m128i*>(idRow + (cx - win.x0));
    const __m128 fx = _mm_sub_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(cx), lanes)), x0);
    const __m128i depth = ToDepth(_mm_add_ps(zBase, _mm_mul_ps(zStep, fx)), scale);
    // Unsigned comparison through the sign bit.
    const __m128i greater =
        _mm_cmpgt_epi32(_mm_xor_si128(depth, bias), _mm_xor_si128(stored, bias));
    if constexpr (Ordered) {
      const __m128i shown = _mm_loadu_si128(ids);
      const __m128i later =
          LessEqual ? _mm_cmpgt_epi32(indices, shown) : _mm_cmpgt_epi32(shown, indices);
      const __m128i equal = _mm_cmpeq_epi32(depth, stored);
      const __m128i fails = _mm_or_si128(greater, _mm_andnot_si128(later, equal));
      bits &= ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(fails)));
    } else if constexpr (LessEqual) {
      bits &= ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(greater)));
    } else {
      bits &= ~static_cast<unsigned>(
          _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(greater, _mm_cmpeq_epi32(depth, stored)))));
    }
    if (!bits) return 0;
    if (whole) {
      // The tile's own pixels: blended in place.
      const __m128i keep = _mm_load_si128(
          reinterpret_cast<const __m128i*>(kKeepLanes + 4 * static_cast<std::size_t>(bits)));
      _mm_storeu_si128(ids, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(ids), keep),
                                         _mm_andnot_si128(keep, indices)));
      if (ps.depthWrite) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(depthRow + (cx - win.x0)),
                         _mm_or_si128(_mm_and_si128(stored, keep), _mm_andnot_si128(keep, depth)));
      }
    } else {
      alignas(16) std::uint32_t d[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(d), depth);
      for (unsigned b = bits; b; b &= b - 1) {
        const int k = __builtin_ctz(b);
        idRow[cx - win.x0 + k] = index;
        if (ps.depthWrite) depthRow[cx - win.x0 + k] = d[k];
      }
    }
    return bits;
  }

  // Pixels left .. right of a row, all inside the triangle and the tile; whether any passed.
  // Groups start at the span, the last one moved back to end with it: a
  // pixel it tests again passes or fails as before and is left the same.
  VX_INLINE bool Span(std::uint32_t* depthRow, std::uint32_t* idRow, __m128 zBase, int left,
                      int right) const {
    unsigned won = 0;
    for (int cx = left;; cx += 4) {
      if (cx + 3 < right) {
        won |= Group(depthRow, idRow, zBase, cx, 15u);
        continue;
      }
      // The last group: four pixels ending at the span's end, or the whole of a shorter span.
      const int last = std::max(left, right - 3);
      won |= Group(depthRow, idRow, zBase, last, 15u >> (last + 3 - right));
      return won != 0;
    }
  }
};

// Coverage and depth test of one triangle; passing pixels take its index and depth.
// Ordered: the draw writes depths and the tile's triangles may come in any
// order; the test then also settles equal depths by drawing order (the last
// one wins with LESSEQUAL, the first with LESS), so that every pixel ends as
// drawing in order would leave it. Indices compare as signed, kNoTriangle
// being -1: before every triangle with LESSEQUAL, after every one with LESS.
template <bool LessEqual, bool Ordered>
VX_INLINE void CoverTile(const PixelState& ps, const Job& job, Winners& win) {
  const Triangle& t = *job.t;
  const float* pz = t.plane[kPlaneZ];
  const DepthTest<LessEqual, Ordered> test(ps, job, win);
  // Whether any pixel was won; the pixels won then lie in the job's
  // rectangle, which is as good a bound as their own for the tile's.
  bool won = false;
  int top = job.top, bottom = job.bottom;
  const std::size_t pitch = win.depthPitch;
  std::uint32_t* depthRow = win.depth + static_cast<std::size_t>(job.top - win.y0) * pitch;
  std::uint32_t* idRow = win.id + (job.top - win.y0) * kIdStride;
  // Row y, whose depths and indices are at depthRow and idRow.
  auto row = [&](int y, int left, int right) VX_INLINE_LAMBDA {
    const float dy = static_cast<float>(y) - t.y0;
    const __m128 zBase = _mm_set1_ps(pz[0] + pz[2] * dy);
    won |= test.Span(depthRow, idRow, zBase, left, right);
  };
  EdgeWalk32 fast;
  if (fast.Start(t, job)) {
    top = fast.top, bottom = fast.bottom;
    depthRow += static_cast<std::size_t>(fast.top - job.top) * pitch;
    idRow += (fast.top - job.top) * kIdStride;
    for (int y = fast.top; y <= fast.bottom; ++y, depthRow += pitch, idRow += kIdStride) {
      int lo, hi;
      fast.Row(lo, hi);
      lo = std::max(lo, job.left);
      hi = std::min(hi, job.right);
      if (lo <= hi) row(y, lo, hi);
    }
  } else {
    EdgeWalk walk[3];
    for (int e = 0; e < 3; ++e) walk[e].Start(t, e, job.top);
    for (int y = job.top; y <= job.bottom; ++y, depthRow += pitch, idRow += kIdStride) {
      std::int64_t lo = job.left, hi = job.right;
      for (EdgeWalk& w : walk) {
        if (w.side > 0) {
          lo = std::max(lo, w.q + (w.r != 0));
        } else if (w.side < 0) {
          hi = std::min(hi, w.q);
        } else if (w.b * y + w.c < 0) {
          hi = lo - 1;
        }
        w.Next();
      }
      if (lo <= hi) row(y, static_cast<int>(lo), static_cast<int>(hi));
    }
  }
  if (won) {
    win.minX = std::min(win.minX, job.left);
    win.maxX = std::max(win.maxX, job.right);
    win.minY = std::min(win.minY, top);
    win.maxY = std::max(win.maxY, bottom);
    if (Ordered) {
      std::uint64_t written =
          BlockMask((job.left - win.x0) >> kBlockShift, (top - win.y0) >> kBlockShift,
                    (job.right - win.x0) >> kBlockShift, (bottom - win.y0) >> kBlockShift);
      win.loose |= written;
      for (; written; written &= written - 1) {
        std::uint32_t& reach = win.reach[__builtin_ctzll(written)];
        reach = std::max(reach, job.high);
      }
    }
  }
}

template <bool LessEqual, bool Ordered>
void Cover(const PixelState& ps, const Job& job, Winners& win) {
  CoverTile<LessEqual, Ordered>(ps, job, win);
}

// The same in the AVX2 encoding: the same operations on four pixels at a
// time, without SSE2's register copies.
template <bool LessEqual, bool Ordered>
__attribute__((target("avx2"))) void CoverAvx2(const PixelState& ps, const Job& job, Winners& win) {
  CoverTile<LessEqual, Ordered>(ps, job, win);
}

// The stored depths of block `b` measured again.
__attribute__((noinline)) void TightenBound(Winners& win, int b) {
  const int bx = win.x0 + ((b % kBlocksPerRow) << kBlockShift);
  const int by = win.y0 + ((b / kBlocksPerRow) << kBlockShift);
  const int ex = std::min(bx + (1 << kBlockShift), win.x1);
  const int ey = std::min(by + (1 << kBlockShift), win.y1);
  const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
  __m128i top = _mm_set1_epi32(std::numeric_limits<int>::min());  // 0, biased
  auto fold = [&](__m128i v) {
    v = _mm_xor_si128(v, bias);
    const __m128i more = _mm_cmpgt_epi32(v, top);
    top = _mm_or_si128(_mm_and_si128(more, v), _mm_andnot_si128(more, top));
  };
  if (ex - bx == 8) {
    for (int y = by; y < ey; ++y) {
      const auto* row = reinterpret_cast<const __m128i*>(
          win.depth + static_cast<std::size_t>(y - win.y0) * win.depthPitch + (bx - win.x0));
      fold(_mm_loadu_si128(row));
      fold(_mm_loadu_si128(row + 1));
    }
  } else {
    for (int y = by; y < ey; ++y) {
      const std::uint32_t* row = win.depth + static_cast<std::size_t>(y - win.y0) * win.depthPitch;
      for (int x = bx - win.x0; x < ex - win.x0; x += 4) {
        __m128i v;
        if (x + 4 <= ex - win.x0) {
          v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        } else {
          alignas(16) std::uint32_t part[4] = {};
          for (int k = 0; k < ex - win.x0 - x; ++k) part[k] = row[x + k];
          v = _mm_load_si128(reinterpret_cast<const __m128i*>(part));
        }
        fold(v);
      }
    }
  }
  alignas(16) std::int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), top);
  const std::int32_t m = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
  win.bound[b] = static_cast<std::uint32_t>(m) ^ 0x80000000u;
  win.unknown &= ~(std::uint64_t{1} << b);
  win.loose &= ~(std::uint64_t{1} << b);
  win.reach[b] = 0;
}

// The stored depths the triangle's plane can round to over the job's
// rectangle, widened by one: `low` is 0 and `high` the largest value when
// there is no telling. The pixels' depths are rounded float sums, none of
// which can be off by nearly 2^-18 of the magnitudes summed; rounding to
// stored units keeps the order.
void DepthRange(const PixelState& ps, const Triangle& t, Job& job) {
  const double z = t.plane[kPlaneZ][0], dx = t.plane[kPlaneZ][1], dy = t.plane[kPlaneZ][2];
  const double xl = dx * (job.left - static_cast<double>(t.x0));
  const double xr = dx * (job.right - static_cast<double>(t.x0));
  const double yt = dy * (job.top - static_cast<double>(t.y0));
  const double yb = dy * (job.bottom - static_cast<double>(t.y0));
  const double size = std::fabs(z) + std::max(std::fabs(xl), std::fabs(xr)) +
                      std::max(std::fabs(yt), std::fabs(yb));
  const double slack = size * 0x1p-18;
  const double low = z + std::min(xl, xr) + std::min(yt, yb) - slack;
  const double high = z + std::max(xl, xr) + std::max(yt, yb) + slack;
  auto stored = [&](double v) {
    return static_cast<std::uint32_t>(
        std::min(std::min(v, 1.0) * ps.depthScale + 0.5, ps.depthScale));
  };
  job.low = 0;
  job.high = std::numeric_limits<std::uint32_t>::max();
  if (!(low > 0.0 && high > 0.0)) return;  // partly below the range, or not a number
  const std::uint32_t l = stored(low), h = stored(high);
  job.low = l > 0 ? l - 1 : 0;
  if (h < std::numeric_limits<std::uint32_t>::max()) job.high = h + 1;
}

// Whether every pixel of the job's rectangle is sure to fail the depth test:
// the least depth the triangle's plane can round to there lies above every
// stored depth. A block is measured when first asked about, and a loose one
// again only when all that was written into it lies nearer than the
// triangle, as a triangle behind a surface drawn already does; otherwise
// measuring would hardly ever help.
bool Hidden(const Job& job, Winners& win) {
  if (job.low == 0) return false;
  const int bx0 = (job.left - win.x0) >> kBlockShift, bx1 = (job.right - win.x0) >> kBlockShift;
  const int by0 = (job.top - win.y0) >> kBlockShift, by1 = (job.bottom - win.y0) >> kBlockShift;
  const std::uint64_t blocks = BlockMask(bx0, by0, bx1, by1);
  for (std::uint64_t m = win.unknown & blocks; m; m &= m - 1) {
    TightenBound(win, __builtin_ctzll(m));
  }
  std::uint64_t measure = 0;
  for (int by = by0; by <= by1; ++by) {
    for (int bx = bx0; bx <= bx1; ++bx) {
      const int b = by * kBlocksPerRow + bx;
      if (win.bound[b] < job.low) continue;
      if (!(win.loose >> b & 1) || win.reach[b] >= job.low) return false;
      measure |= std::uint64_t{1} << b;
    }
  }
  for (std::uint64_t m = measure; m; m &= m - 1) {
    const int b = __builtin_ctzll(m);
    TightenBound(win, b);
    if (win.bound[b] >= job.low) return false;
  }
  return true;
}

void Forget(Winners& win) {
  if (win.minX > win.maxX) return;
  for (int y = win.minY; y <= win.maxY; ++y) {
    std::uint32_t* row = win.id + (y - win.y0) * kIdStride;
    std::fill(row + (win.minX - win.x0), row + (win.maxX - win.x0) + 1, kNoTriangle);
  }
  win.minX = win.minY = std::numeric_limits<int>::max();
  win.maxX = win.maxY = std::numeric_limits<int>::min();
}

// Where the planes of one triangle put a group of four on a row: the values
// at the row's start and their steps along it.
struct RowPlanes {
  __m128 x0, q, qx, u, ux, v, vx;
  __m128 constU, constV;  // all ones where the coordinate is the value itself
  bool constant;          // either is
};

// Read as runs of floats: the anchor and the first planes, the Q, u and v planes in turn.
static_assert(kPlaneU0 == kPlaneQ + 1 && kPlaneV0 == kPlaneU0 + 1);

VX_INLINE void LoadRow(const Triangle& t, float y, RowPlanes& r) {
  const __m128 anchor = _mm_loadu_ps(&t.x0);              // x0, y0, ...
  const __m128 q = _mm_loadu_ps(&t.plane[kPlaneQ][0]);    // q, dq/dx, dq/dy, u
  const __m128 uv = _mm_loadu_ps(&t.plane[kPlaneU0][1]);  // du/dx, du/dy, v, dv/dx
  const __m128 vy = _mm_load_ss(&t.plane[kPlaneV0][2]);
  // Values at the row's start: q, u and v at the anchor plus their steps down.
  const __m128 at = _mm_shuffle_ps(q, uv, _MM_SHUFFLE(2, 2, 3, 0));  // q, u, v, v
  const __m128 down = _mm_shuffle_ps(_mm_shuffle_ps(q, uv, _MM_SHUFFLE(1, 1, 2, 2)), vy,
                                     _MM_SHUFFLE(0, 0, 2, 0));  // dq/dy, du/dy, dv/dy, dv/dy
  const __m128 dy = _mm_set1_ps(y - t.y0);
  const __m128 start = _mm_add_ps(at, _mm_mul_ps(down, dy));
  auto lane = [](__m128 v, int k) {
    switch (k) {
      case 0:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
      case 1:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
      case 2:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
      default:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    }
  };
  r.x0 = lane(anchor, 0);
  r.q = lane(start, 0);
  r.qx = lane(q, 1);
  // A constant coordinate's plane is its value and no steps: the row's start is that value.
  r.u = lane(start, 1);
  r.ux = lane(uv, 0);
  r.v = lane(start, 2);
  r.vx = lane(uv, 3);
  r.constant = (t.constant >> kTex & 3) != 0;
  if (r.constant) {  // rare: only then are the masks read
    const __m128i bits = _mm_setr_epi32(1 << kTex, 1 << (kTex + 1), 0, 0);
    const __m128 constant = _mm_castsi128_ps(
        _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(t.constant)), bits), bits));
    r.constU = lane(constant, 0);
    r.constV = lane(constant, 1);
  }
}

// Texture coordinates of the four pixels from column x on, by one triangle's row planes.
VX_INLINE void Coordinates(const RowPlanes& r, __m128 x, __m128& u, __m128& v) {
  const __m128 fx = _mm_sub_ps(x, r.x0);  // exact: the anchor is near (see Fits)
  const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f), _mm_add_ps(r.q, _mm_mul_ps(r.qx, fx)));
  const __m128 uAt = _mm_mul_ps(_mm_add_ps(r.u, _mm_mul_ps(r.ux, fx)), w);
  const __m128 vAt = _mm_mul_ps(_mm_add_ps(r.v, _mm_mul_ps(r.vx, fx)), w);
  if (!r.constant) {
    u = uAt, v = vAt;
    return;
  }
  u = _mm_or_ps(_mm_and_ps(r.constU, r.u), _mm_andnot_ps(r.constU, uAt));
  v = _mm_or_ps(_mm_and_ps(r.constV, r.v), _mm_andnot_ps(r.constV, vAt));
}

// The row planes of the last two triangles a row's groups showed.
class RowCache {
 public:
  explicit RowCache(const Triangle* const* triangles) : triangles_(triangles) {}
  void Start(float y) {
    y_ = y;
    id_[0] = id_[1] = kNoTriangle;
  }
  // Triangle `id`'s planes; the other entry stays until the next call.
  VX_INLINE const RowPlanes& Get(std::uint32_t id) {
    if (id_[last_] != id) {
      last_ ^= 1;
      if (id_[last_] != id) {
        LoadRow(*triangles_[id], y_, planes_[last_]);
        id_[last_] = id;
      }
    }
    return planes_[last_];
  }

 private:
  const Triangle* const* triangles_;
  float y_ = 0;
  std::uint32_t id_[2] = {kNoTriangle, kNoTriangle};
  int last_ = 0;
  RowPlanes planes_[2] = {};
};

// Texture coordinates of a group whose lanes show three or four triangles:
// each lane from its own, loaded straight from the triangles (x0 and y0 sit
// just before the planes, and stage 0's u and v planes follow one another).
VX_INLINE void MixedCoordinates(const Triangle* const* tr, __m128 fx0, __m128 fy, __m128& u,
                                __m128& v) {
  auto load = [&](int k, const float* (*at)(const Triangle&)) { return _mm_loadu_ps(at(*tr[k])); };
  const auto anchor = [](const Triangle& t) { return &t.x0; };                 // x0, y0, z, dz/dx
  const auto qPlane = [](const Triangle& t) { return &t.plane[kPlaneZ][2]; };  // dz/dy, Q
  const auto uPlane = [](const Triangle& t) { return &t.plane[kPlaneU0][0]; };
  const auto vRest = [](const Triangle& t) { return &t.plane[kPlaneV0][1]; };
  __m128 r0 = load(0, anchor), r1 = load(1, anchor), r2 = load(2, anchor), r3 = load(3, anchor);
  _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
  const __m128 ax = r0, ay = r1;
  __m128 zy = load(0, qPlane), q0 = load(1, qPlane), q1 = load(2, qPlane), q2 = load(3, qPlane);
  _MM_TRANSPOSE4_PS(zy, q0, q1, q2);
  __m128 q3 = load(0, uPlane), s0 = load(1, uPlane), s1 = load(2, uPlane), s2 = load(3, uPlane);
  _MM_TRANSPOSE4_PS(q3, s0, s1, s2);
  __m128 s3 = load(0, vRest), v2 = load(1, vRest), t2 = load(2, vRest), t3 = load(3, vRest);
  _MM_TRANSPOSE4_PS(s3, v2, t2, t3);
  // q0..q2: the Q plane; q3, s0, s1: u; s2, s3, v2: v.
  const __m128i constant =
      _mm_setr_epi32(static_cast<int>(tr[0]->constant), static_cast<int>(tr[1]->constant),
                     static_cast<int>(tr[2]->constant), static_cast<int>(tr[3]->constant));
  const __m128i bitU = _mm_set1_epi32(1 << kTex), bitV = _mm_set1_epi32(1 << (kTex + 1));
  const __m128 constU = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(constant, bitU), bitU));
  const __m128 constV = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(constant, bitV), bitV));
  const __m128 dy = _mm_sub_ps(fy, ay);
  const __m128 fx = _mm_sub_ps(fx0, ax);
  const __m128 w = _mm_div_ps(_mm_set1_ps(1.0f),
                              _mm_add_ps(_mm_add_ps(q0, _mm_mul_ps(q2, dy)), _mm_mul_ps(q1, fx)));
  const __m128 uAt =
      _mm_mul_ps(_mm_add_ps(_mm_add_ps(q3, _mm_mul_ps(s1, dy)), _mm_mul_ps(s0, fx)), w);
  const __m128 vAt =
      _mm_mul_ps(_mm_add_ps(_mm_add_ps(s2, _mm_mul_ps(v2, dy)), _mm_mul_ps(s3, fx)), w);
  // A coordinate that is the same at all three corners is that value, unscaled.
  u = _mm_or_ps(_mm_and_ps(constU, q3), _mm_andnot_ps(constU, uAt));
  v = _mm_or_ps(_mm_and_ps(constV, s2), _mm_andnot_ps(constV, vAt));
}

// Texels of the pixels won, each from its triangle, then the winners forgotten.
// First every group's texel spot, asking for its lines, then the texels read
// and stored, by when most have come in. Most groups of four show one
// triangle and most others two, whose planes for the row are kept while the
// groups after them show them too.
template <int S>
VX_INLINE void ResolveTile(const PixelState& ps, const Triangle* const* triangles, Winners& win) {
  if (win.minX > win.maxX) return;
  const Sampler<S> sample(ps.stages[0].sampler);
  const __m128i none = _mm_set1_epi32(static_cast<int>(kNoTriangle));
  const __m128 lanes = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
  const int first = win.x0 + ((win.minX - win.x0) & ~3);
  RowCache cache(triangles);
  int groups = 0;
  for (int y = win.minY; y <= win.maxY; ++y) {
    const std::uint32_t* idRow = win.id + (y - win.y0) * kIdStride;
    cache.Start(static_cast<float>(y));
    const std::size_t row = static_cast<std::size_t>(y - win.y0) * win.colorPitch;
    // Pixel centres; exact (far below 2^24).
    __m128 x = _mm_add_ps(_mm_set1_ps(static_cast<float>(first - 4)), lanes);
    for (int cx = first; cx <= win.maxX; cx += 4) {
      x = _mm_add_ps(x, _mm_set1_ps(4.0f));
      const std::uint32_t* ids = idRow + (cx - win.x0);
      const __m128i idv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids));
      __m128 u, v;
      unsigned live = 15u;
      const std::uint32_t id0 = static_cast<std::uint32_t>(_mm_cvtsi128_si32(idv));
      const __m128i asFirst = _mm_cmpeq_epi32(idv, _mm_shuffle_epi32(idv, 0));
      if (_mm_movemask_ps(_mm_castsi128_ps(asFirst)) == 15 && id0 != kNoTriangle) {
        // The most common group: one triangle in all four lanes.
        Coordinates(cache.Get(id0), x, u, v);
      } else {
        const __m128i empty = _mm_cmpeq_epi32(idv, none);
        live = ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(empty))) & 15u;
        if (!live) continue;
        // Lanes without a triangle go with the first one, and are not stored.
        const std::uint32_t a = ids[__builtin_ctz(live)];
        const __m128i inA =
            _mm_or_si128(_mm_cmpeq_epi32(idv, _mm_set1_epi32(static_cast<int>(a))), empty);
        const unsigned restA = ~static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(inA))) & 15u;
        if (!restA) {
          Coordinates(cache.Get(a), x, u, v);
        } else {
          const std::uint32_t b = ids[__builtin_ctz(restA)];
          const __m128 inB =
              _mm_castsi128_ps(_mm_cmpeq_epi32(idv, _mm_set1_epi32(static_cast<int>(b))));
          if ((static_cast<unsigned>(_mm_movemask_ps(inB)) | (15u & ~restA)) == 15u) {
            __m128 ub, vb;
            Coordinates(cache.Get(a), x, u, v);
            Coordinates(cache.Get(b), x, ub, vb);
            u = _mm_or_ps(_mm_andnot_ps(inB, u), _mm_and_ps(inB, ub));
            v = _mm_or_ps(_mm_andnot_ps(inB, v), _mm_and_ps(inB, vb));
          } else {
            const Triangle* tr[4];
            for (int k = 0; k < 4; ++k) tr[k] = triangles[ids[k] == kNoTriangle ? a : ids[k]];
            MixedCoordinates(tr, x, _mm_set1_ps(static_cast<float>(y)), u, v);
          }
        }
      }
      const sse2::Spot spot = sample.Locate(u, v);
      sample.Prefetch(spot);
      win.spots[groups] = spot;
      win.groupAt[groups] = row + 4 * static_cast<std::size_t>(cx - win.x0);
      win.groupLanes[groups] = static_cast<std::uint8_t>(live);
      ++groups;
    }
  }
  std::uint8_t* const origin = win.color;
  for (int g = 0; g < groups; ++g) {
    const __m128i texels = sample.Fetch(win.spots[g]);
    const unsigned live = win.groupLanes[g];
    std::uint8_t* out = origin + win.groupAt[g];
    if (live == 15u) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), texels);
    } else {
      alignas(16) std::uint32_t c[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(c), texels);
      for (unsigned b = live; b; b &= b - 1) {
        const int k = __builtin_ctz(b);
        std::memcpy(out + 4 * k, &c[k], 4);
      }
    }
  }
  Forget(win);
}

template <int S>
void Resolve(const PixelState& ps, const Triangle* const* triangles, Winners& win) {
  ResolveTile<S>(ps, triangles, win);
}

// The same in the AVX2 encoding, still four pixels at a time: its
// three-operand forms save the many register copies of SSE2's, and the
// pixels are the same (no fused multiply-add: that is another extension).
template <int S>
__attribute__((target("avx2"))) void ResolveAvx2(const PixelState& ps,
                                                 const Triangle* const* triangles, Winners& win) {
  ResolveTile<S>(ps, triangles, win);
}

std::atomic<bool> avx2Allowed{true};

bool UseAvx2() {
  static const bool present = __builtin_cpu_supports("avx2");
  return present && avx2Allowed.load(std::memory_order_relaxed);
}

using CoverFn = void (*)(const PixelState&, const Job&, Winners&);
using ResolveFn = void (*)(const PixelState&, const Triangle* const*, Winners&);

bool Pow2(int v) {
  return v > 0 && (v & (v - 1)) == 0;
}

// The pass of `t` over the tile, or false when the triangle must take the general path.
bool Fits(const Triangle& t, const Winners& win, Job& job) {
  if (!t.white) return false;
  job.t = &t;
  job.left = std::max(t.minX, win.x0);
  job.top = std::max(t.minY, win.y0);
  job.right = std::min(t.maxX, win.x1 - 1);
  job.bottom = std::min(t.maxY, win.y1 - 1);
  if (job.left > job.right || job.top > job.bottom) return true;
  // Pixel offsets from the anchor are exact in float only this near it,
  // which is what makes them equal to the span shader's.
  constexpr float kNear = 32768.0f;
  for (int x : {win.x0, win.x0 + kTileSize + 3}) {
    const float d = static_cast<float>(x) - t.x0;
    if (!(d > -kNear && d < kNear)) return false;
  }
  return true;
}

// Triangles of the fast path gathered up to one of the general path, or a
// full batch: large enough for the whole list of a busy tile, as the
// decision to sort is taken per batch and a short remainder rarely earns it.
constexpr std::size_t kBatch = 1024;

// What a thread keeps from one tile to the next, made at its first tile. As
// thread storage it would be copied or cleared into every thread the program
// starts, the loaders' included, before the thread ran at all.
struct TileScratch {
  Winners win;  // every resolve leaves it with no pixel won
  Job jobs[kBatch];
  std::uint32_t order[kBatch];                  // places in the batch, about nearest first
  std::uint32_t depths[kTileSize * kTileSize];  // a tile's own copy (see FastTile)
  alignas(16) std::uint32_t colors[kTileSize * kTileSize];  // likewise
};

TileScratch* ThreadScratch() {
  thread_local std::unique_ptr<TileScratch> scratch;
  if (!scratch) {
    scratch.reset(new (std::nothrow) TileScratch);
    if (!scratch) return nullptr;
    Winners& w = scratch->win;
    std::fill(std::begin(w.id), std::end(w.id), kNoTriangle);
    w.minX = w.minY = std::numeric_limits<int>::max();
    w.maxX = w.maxY = std::numeric_limits<int>::min();
  }
  return scratch.get();
}

}  // namespace

bool FastPathFits(const PixelState& ps) {
  return ps.texelsOnWhite && ps.depth && ps.depthTest &&
         (ps.depthFunc == D3DCMP_LESSEQUAL || ps.depthFunc == D3DCMP_LESS) &&
         ps.depthScale < 2147483647.0;
}

// Copies the tile's depths (or its colours) from `from` to `to`, rows
// `pitch` values apart there; by stores that go past the cache where `stream`.
void CopyDepths(const std::uint32_t* from, std::size_t fromPitch, std::uint32_t* to,
                std::size_t toPitch, int width, int height, bool stream) {
  for (int y = 0; y < height; ++y, from += fromPitch, to += toPitch) {
    int x = 0;
    if (stream && (reinterpret_cast<std::uintptr_t>(to) & 15) == 0) {
      for (; x + 4 <= width; x += 4) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + x),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)));
      }
    }
    std::copy(from + x, from + width, to + x);
  }
}

void PrepareFastTile() {
  ThreadScratch();
}

bool FastTile(const PixelState& ps, const Triangle* const* triangles, std::size_t count, int x0,
              int y0, int x1, int y1, const std::uint32_t* owed, const std::uint32_t* colorOwed) {
  TileScratch* scratch = ThreadScratch();
  if (!scratch) return false;
  const SamplerState& s = ps.stages[0].sampler;
  const SamplerLevel& l = s.levels[s.firstLevel];
  const bool avx2 = UseAvx2();
  ResolveFn resolve = avx2 ? ResolveAvx2<kGeneric> : Resolve<kGeneric>;
  if ((s.magFilter == D3DTEXF_LINEAR || s.magFilter == D3DTEXF_ANISOTROPIC) &&
      s.addressU == D3DTADDRESS_WRAP && s.addressV == D3DTADDRESS_WRAP &&
      l.width <= sse2::kMaxSide && l.height <= sse2::kMaxSide) {
    if (Pow2(l.width) && Pow2(l.height)) {
      resolve = avx2 ? ResolveAvx2<kWrapPow2> : Resolve<kWrapPow2>;
    } else {
      resolve = avx2 ? ResolveAvx2<kWrapAny> : Resolve<kWrapAny>;
    }
  }
  // With depth writes the winner of a pixel is decided by depth and drawing
  // order alone, so where the tile's triangles overlap much they go nearest
  // first, and those behind what is drawn already are turned away whole.
  // Otherwise, and without depth writes (the last to pass wins), they go in
  // drawing order.
  const bool lessEqual = ps.depthFunc == D3DCMP_LESSEQUAL;
  const CoverFn sortedCover = avx2 ? (lessEqual ? CoverAvx2<true, true> : CoverAvx2<false, true>)
                                   : (lessEqual ? Cover<true, true> : Cover<false, true>);
  const CoverFn plainCover = avx2 ? (lessEqual ? CoverAvx2<true, false> : CoverAvx2<false, false>)
                                  : (lessEqual ? Cover<true, false> : Cover<false, false>);

  Winners& win = scratch->win;
  win.x0 = x0, win.y0 = y0, win.x1 = x1, win.y1 = y1;
  win.loose = 0;
  std::fill(std::begin(win.reach), std::end(win.reach), 0u);
  std::uint32_t* const target = ps.depth + static_cast<std::size_t>(y0) * ps.depthPitch + x0;
  win.depth = target;
  win.depthPitch = ps.depthPitch;
  // A tile that still owes its depth clear is drawn on a copy of its own,
  // cleared in the cache, and written to the target once, past the cache:
  // the target's lines are neither read for the clear nor kept after it.
  std::uint32_t* const own = scratch->depths;
  bool local = owed != nullptr;
  if (local) {
    // Whole rows of the copy, four values a store: what lies past the tile is never read.
    const __m128i value = _mm_set1_epi32(static_cast<int>(*owed));
    for (int i = 0; i < (y1 - y0) * kTileSize; i += 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(own + i), value);
    }
    win.depth = own;
    win.depthPitch = kTileSize;
    // Every block's bound is the value cleared to.
    std::fill(std::begin(win.bound), std::end(win.bound), *owed);
    win.unknown = 0;
  } else {
    // Nothing known of the tile's depths yet: each block is measured when first asked about.
    win.unknown = ~std::uint64_t{0};
    // The tile's depths are read soon, in no order the hardware could guess;
    // ask for them all now.
    for (int y = 0; y < y1 - y0; ++y) {
      const char* row = reinterpret_cast<const char*>(target + y * ps.depthPitch);
      for (int x = 0; x < x1 - x0; x += 16) _mm_prefetch(row + 4 * std::size_t(x), _MM_HINT_T0);
    }
  }

  // So is a tile that owes its colour clear, for the same reason.
  std::uint32_t* const colorTarget = reinterpret_cast<std::uint32_t*>(
      ps.color + static_cast<std::size_t>(y0) * ps.colorPitch + 4 * static_cast<std::size_t>(x0));
  const std::size_t colorPitch = ps.colorPitch / 4;
  std::uint32_t* const ownColors = scratch->colors;
  bool localColor = colorOwed != nullptr;
  if (localColor) {
    const __m128i value = _mm_set1_epi32(static_cast<int>(*colorOwed));
    for (int i = 0; i < (y1 - y0) * kTileSize; i += 4) {
      _mm_store_si128(reinterpret_cast<__m128i*>(ownColors + i), value);
    }
    win.color = reinterpret_cast<std::uint8_t*>(ownColors);
    win.colorPitch = 4 * kTileSize;
  } else {
    win.color = reinterpret_cast<std::uint8_t*>(colorTarget);
    win.colorPitch = ps.colorPitch;
  }

  Job* jobs = scratch->jobs;
  std::uint32_t* order = scratch->order;
  std::size_t batched = 0;
  // Pixels the batch covers, about: each triangle's area, or its rectangle's where less.
  double area = 0;
  const double tileArea = static_cast<double>(x1 - x0) * (y1 - y0);
  auto flush = [&] {
    const bool sorted = ps.depthWrite && area >= 1.5 * tileArea;
    if (sorted) {
      // Nearest first, about: by the least depth each can have, in up to 256
      // steps over the batch's range of them, in drawing order within a
      // step. Any order draws the same pixels; this one turns most away.
      std::uint32_t least = std::numeric_limits<std::uint32_t>::max(), most = 0;
      for (std::size_t i = 0; i < batched; ++i) {
        DepthRange(ps, *jobs[i].t, jobs[i]);
        least = std::min(least, jobs[i].low);
        most = std::max(most, jobs[i].low);
      }
      const std::uint32_t range = most - least;
      const int shift = range >> 8 ? 32 - 8 - __builtin_clz(range) : 0;
      std::uint32_t starts[257] = {};
      for (std::size_t i = 0; i < batched; ++i) ++starts[((jobs[i].low - least) >> shift) + 1];
      for (int b = 1; b <= 256; ++b) starts[b] += starts[b - 1];
      for (std::size_t i = 0; i < batched; ++i) {
        order[starts[(jobs[i].low - least) >> shift]++] = static_cast<std::uint32_t>(i);
      }
      for (std::size_t i = 0; i < batched; ++i) {
        const Job& job = jobs[order[i]];
        if (!Hidden(job, win)) sortedCover(ps, job, win);
      }
    } else {
      for (std::size_t i = 0; i < batched; ++i) plainCover(ps, jobs[i], win);
    }
    batched = 0;
    area = 0;
  };
  // Twice a triangle's area from two of its edges, in pixels.
  constexpr double kPerPixel = 1.0 / static_cast<double>(std::int64_t{1} << (4 * kSubPixelBits));
  for (std::size_t k = 0; k < count; ++k) {
    // The tile's triangles lie scattered through the draw's lists; ask for
    // the ones a little ahead while this one is drawn.
    constexpr std::size_t kAhead = 4;
    if (k + kAhead < count) {
      const char* next = reinterpret_cast<const char*>(triangles[k + kAhead]);
      for (std::size_t b = 0; b < sizeof(Triangle); b += 64) {
        _mm_prefetch(next + b, _MM_HINT_T0);
      }
    }
    Job& job = jobs[batched];
    job.index = static_cast<std::uint32_t>(k);
    const Triangle& t = *triangles[k];
    if (Fits(t, win, job)) {
      if (job.left > job.right || job.top > job.bottom) continue;
      const double twice = std::fabs(static_cast<double>(t.A(0)) * static_cast<double>(t.B(1)) -
                                     static_cast<double>(t.A(1)) * static_cast<double>(t.B(0)));
      const double rect =
          static_cast<double>(job.right - job.left + 1) * (job.bottom - job.top + 1);
      area += std::min(0.5 * kPerPixel * twice, rect);
      if (++batched == kBatch) flush();
    } else {
      // Drawn in order: what the tile has won so far first, on the target's depths.
      flush();
      resolve(ps, triangles, win);
      if (local) {
        CopyDepths(own, kTileSize, target, ps.depthPitch, x1 - x0, y1 - y0, false);
        win.depth = target;
        win.depthPitch = ps.depthPitch;
        local = false;
      }
      if (localColor) {
        CopyDepths(ownColors, kTileSize, colorTarget, colorPitch, x1 - x0, y1 - y0, false);
        win.color = reinterpret_cast<std::uint8_t*>(colorTarget);
        win.colorPitch = ps.colorPitch;
        localColor = false;
      }
      RasterizeTriangle(ps, t, x0, y0, x1, y1);
      const int left = std::max(t.minX, x0), right = std::min(t.maxX, x1 - 1);
      const int top = std::max(t.minY, y0), bottom = std::min(t.maxY, y1 - 1);
      if (ps.depthWrite && left <= right && top <= bottom) {
        win.loose |= BlockMask((left - x0) >> kBlockShift, (top - y0) >> kBlockShift,
                               (right - x0) >> kBlockShift, (bottom - y0) >> kBlockShift);
      }
    }
  }
  flush();
  resolve(ps, triangles, win);
  if (local) CopyDepths(own, kTileSize, target, ps.depthPitch, x1 - x0, y1 - y0, true);
  if (localColor) {
    CopyDepths(ownColors, kTileSize, colorTarget, colorPitch, x1 - x0, y1 - y0, true);
  }
  if (local || localColor) _mm_sfence();  // the streamed stores done before the draw is
  return true;
}

#else

bool FastPathFits(const PixelState&) {
  return false;
}

bool FastTile(const PixelState&, const Triangle* const*, std::size_t, int, int, int, int,
              const std::uint32_t*, const std::uint32_t*) {
  return false;
}

void PrepareFastTile() {}

#endif

}  // namespace vx::d3d8::ref

namespace vx::d3d8 {

void SetRefAvx2(bool allowed) {
#ifdef VX_FAST_TILE
  ref::avx2Allowed.store(allowed, std::memory_order_relaxed);
#else
  (void)allowed;
#endif
}

}  // namespace vx::d3d8
