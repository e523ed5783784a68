// Triangle setup and span generation.
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "fast_tile.h"
#include "shade.h"

namespace vx::d3d8::ref {
namespace {

inline std::int64_t FloorDiv(std::int64_t n, std::int64_t d) {  // d > 0
  return n >= 0 ? n / d : -((-n + d - 1) / d);
}

inline std::int64_t CeilDiv(std::int64_t n, std::int64_t d) {
  return -FloorDiv(-n, d);
}

// lrint for the fixed-point positions (well inside 32 bits), without a call.
inline std::int64_t RoundToInt(float v) {
#ifdef __SSE2__
  return _mm_cvtss_si32(_mm_set_ss(v));
#else
  return std::lrint(v);
#endif
}

}  // namespace

void ToScreen(const ClipVertex& v, const VertexState& vs, ScreenVertex& out) {
  constexpr float scale = static_cast<float>(1 << kSubPixelBits);
  const float q = 1.0f / v.pos[3];
  const float x = vs.vpX + (1.0f + v.pos[0] * q) * vs.vpHalfW;
  const float y = vs.vpY + (1.0f - v.pos[1] * q) * vs.vpHalfH;
  out.z = vs.minZ + v.pos[2] * q * (vs.maxZ - vs.minZ);
  out.q = q;
  out.u = v.attr[kTex];
  out.v = v.attr[kTex + 1];
  out.attr = v.attr;
  out.flags = 0;
  // The clipper keeps positions inside the guard band; anything else (or
  // not a number) is refused before the fixed-point conversion could overflow.
  constexpr float limit = 1 << 20;
  if (std::fabs(x) < limit && std::fabs(y) < limit) {
    out.fx = RoundToInt(x * scale);
    out.fy = RoundToInt(y * scale);
  } else {
    out.fx = out.fy = 0;
    out.flags |= kVertexOffLimits;
  }
  const float* d = v.attr + kDiffuse;
  if (d[0] == 1.0f && d[1] == 1.0f && d[2] == 1.0f && d[3] == 1.0f) out.flags |= kVertexWhite;
}

namespace {

// The set-up, compiled once per encoding below.
__attribute__((always_inline)) inline bool SetupIn(const ScreenVertex& v0, const ScreenVertex& v1,
                                                   const ScreenVertex& v2, const PixelState& ps,
                                                   Cull cull, Triangle& t, ExtraPlanes& extra) {
  constexpr float scale = static_cast<float>(1 << kSubPixelBits);
  if ((v0.flags | v1.flags | v2.flags) & kVertexOffLimits) return false;
  // Fixed-point positions are below 2^28 in size: their differences fit 32
  // bits, products of two need 64.
  const std::int64_t area =
      std::int64_t{v1.fx - v0.fx} * (v2.fy - v0.fy) - std::int64_t{v2.fx - v0.fx} * (v1.fy - v0.fy);
  if (area == 0) return false;
  // Screen y grows downwards, so a positive area is a clockwise triangle.
  if (cull == Cull::Clockwise && area > 0) return false;
  if (cull == Cull::CounterClockwise && area < 0) return false;
  const ScreenVertex* v[3] = {&v0, area < 0 ? &v2 : &v1, area < 0 ? &v1 : &v2};
#ifdef __SSE2__
  // The corners as (x, y, -x, -y), so that one maximum gives the bounds on both sides.
  auto corner = [](const ScreenVertex& c) {
    const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&c.fx));
    return _mm_unpacklo_epi64(p, _mm_sub_epi32(_mm_setzero_si128(), p));
  };
  auto greater = [](__m128i a, __m128i b, __m128i g) {  // g: a > b
    return _mm_or_si128(_mm_and_si128(g, a), _mm_andnot_si128(g, b));
  };
  auto max = [&](__m128i a, __m128i b) { return greater(a, b, _mm_cmpgt_epi32(a, b)); };
  auto min = [&](__m128i a, __m128i b) { return greater(b, a, _mm_cmpgt_epi32(a, b)); };
  const __m128i c0 = corner(*v[0]), c1 = corner(*v[1]), c2 = corner(*v[2]);
  // Pixel centres inside the bounds: ceil and floor of the fixed-point
  // corners, within the clip rectangle. outer: max x, max y, -min x, -min y.
  const __m128i clip = _mm_setr_epi32(ps.clipX1 - 1, ps.clipY1 - 1, -ps.clipX0, -ps.clipY0);
  const __m128i outer = min(_mm_srai_epi32(max(max(c0, c1), c2), kSubPixelBits), clip);
  const __m128i extent = _mm_add_epi32(outer, _mm_shuffle_epi32(outer, _MM_SHUFFLE(1, 0, 3, 2)));
  if (_mm_movemask_ps(_mm_castsi128_ps(extent)) & 3) return false;
  const __m128i bounds =
      _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(_mm_sub_epi32(_mm_setzero_si128(), outer)),
                                      _mm_castsi128_ps(outer), _MM_SHUFFLE(1, 0, 3, 2)));

  // Inside of a clockwise edge i -> j: dx * (py - yi) - dy * (px - xi) >= 0.
  // Top edges run right along a row, left edges run up; both own their pixels.
  const __m128i xy01 = _mm_unpacklo_epi32(c0, c1), xy20 = _mm_unpacklo_epi32(c2, c0);
  const __m128i fx = _mm_unpacklo_epi64(xy01, xy20);  // x0, x1, x2, x0
  const __m128i fy = _mm_unpackhi_epi64(xy01, xy20);
  const __m128i dx = _mm_sub_epi32(_mm_shuffle_epi32(fx, _MM_SHUFFLE(0, 3, 2, 1)), fx);
  const __m128i dy = _mm_sub_epi32(_mm_shuffle_epi32(fy, _MM_SHUFFLE(0, 3, 2, 1)), fy);
  const __m128i zero = _mm_setzero_si128();
  const __m128i owns =
      _mm_or_si128(_mm_cmpgt_epi32(zero, dy),
                   _mm_and_si128(_mm_cmpeq_epi32(dy, zero), _mm_cmpgt_epi32(dx, zero)));
  t.owned = static_cast<std::uint8_t>(_mm_movemask_ps(_mm_castsi128_ps(owns)) & 7);
  // Each store's last value is overwritten by the next one.
  static_assert(offsetof(Triangle, fy) == offsetof(Triangle, fx) + 12 &&
                offsetof(Triangle, minX) == offsetof(Triangle, fy) + 12 &&
                offsetof(Triangle, maxY) == offsetof(Triangle, minX) + 12);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t.fx), fx);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(t.fy), fy);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&t.minX), bounds);

  // Plane equations in pixels, anchored at the first vertex.
  const __m128 unit = _mm_set1_ps(1.0f / scale);  // a power of two: as exact as dividing
  const __m128 px = _mm_mul_ps(_mm_cvtepi32_ps(fx), unit),
               py = _mm_mul_ps(_mm_cvtepi32_ps(fy), unit);
  const __m128 rx = _mm_sub_ps(px, _mm_shuffle_ps(px, px, 0));  // 0, x1, x2, 0
  const __m128 ry = _mm_sub_ps(py, _mm_shuffle_ps(py, py, 0));
  _mm_storel_pi(reinterpret_cast<__m64*>(&t.x0), _mm_unpacklo_ps(px, py));
  const __m128 vx1 = _mm_shuffle_ps(rx, rx, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128 vx2 = _mm_shuffle_ps(rx, rx, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128 vy1 = _mm_shuffle_ps(ry, ry, _MM_SHUFFLE(1, 1, 1, 1));
  const __m128 vy2 = _mm_shuffle_ps(ry, ry, _MM_SHUFFLE(2, 2, 2, 2));
  const __m128 vinv =
      _mm_div_ps(_mm_set1_ps(1.0f), _mm_sub_ps(_mm_mul_ps(vx1, vy2), _mm_mul_ps(vx2, vy1)));
  const float x1 = _mm_cvtss_f32(vx1), y1 = _mm_cvtss_f32(vy1);
  const float x2 = _mm_cvtss_f32(vx2), y2 = _mm_cvtss_f32(vy2), inv = _mm_cvtss_f32(vinv);
  const float* at[3] = {v[0]->attr, v[1]->attr, v[2]->attr};
  const float q[3] = {v[0]->q, v[1]->q, v[2]->q};
  {
    // The inline planes side by side: z, 1/w, u / w and v / w, each lane
    // computed exactly as the scalar lines below would.
    __m128 f[3], raw[3];
    const __m128 ones = _mm_set1_ps(1.0f);
    for (int i = 0; i < 3; ++i) {
      raw[i] = _mm_loadu_ps(&v[i]->z);  // z, q, u, v
      const __m128 qq = _mm_shuffle_ps(raw[i], raw[i], _MM_SHUFFLE(1, 1, 1, 1));
      f[i] = _mm_mul_ps(raw[i], _mm_shuffle_ps(ones, qq, _MM_SHUFFLE(0, 0, 0, 0)));  // 1, 1, q, q
    }
    const __m128 d1 = _mm_sub_ps(f[1], f[0]), d2 = _mm_sub_ps(f[2], f[0]);
    __m128 ddx = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d1, vy2), _mm_mul_ps(d2, vy1)), vinv);
    __m128 ddy = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d2, vx1), _mm_mul_ps(d1, vx2)), vinv);
    // Coordinates equal at all corners keep the value itself; unused ones are zero.
    const __m128 coords = _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, -1));
    const __m128i usedBits = _mm_setr_epi32(0, 0, 1 << kTex, 1 << (kTex + 1));
    const __m128 used = _mm_castsi128_ps(_mm_cmpeq_epi32(
        _mm_and_si128(_mm_set1_epi32(static_cast<int>(ps.attrsUsed)), usedBits), usedBits));
    const __m128 equal =
        _mm_and_ps(coords, _mm_and_ps(_mm_cmpeq_ps(raw[0], raw[1]), _mm_cmpeq_ps(raw[0], raw[2])));
    const __m128 flat = _mm_or_ps(equal, _mm_andnot_ps(used, coords));
    __m128 base = _mm_or_ps(_mm_and_ps(equal, raw[0]), _mm_andnot_ps(equal, f[0]));
    base = _mm_and_ps(base, used);
    ddx = _mm_andnot_ps(flat, ddx);
    ddy = _mm_andnot_ps(flat, ddy);
    t.constant = static_cast<std::uint32_t>(_mm_movemask_ps(flat) >> 2) << kTex;
    __m128 r0 = base, r1 = ddx, r2 = ddy, r3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(t.plane[0], r0);  // each store's fourth float is the next plane's first
    _mm_storeu_ps(t.plane[1], r1);
    _mm_storeu_ps(t.plane[2], r2);
    _mm_storel_pi(reinterpret_cast<__m64*>(t.plane[3]), r3);
    _mm_store_ss(&t.plane[3][2], _mm_movehl_ps(r3, r3));
  }
#else
  const std::int32_t fx[3] = {v[0]->fx, v[1]->fx, v[2]->fx};
  const std::int32_t fy[3] = {v[0]->fy, v[1]->fy, v[2]->fy};

  // Pixel centres inside the bounds: ceil and floor of the fixed-point corners.
  const std::int32_t minFx = std::min(fx[0], std::min(fx[1], fx[2]));
  const std::int32_t maxFx = std::max(fx[0], std::max(fx[1], fx[2]));
  const std::int32_t minFy = std::min(fy[0], std::min(fy[1], fy[2]));
  const std::int32_t maxFy = std::max(fy[0], std::max(fy[1], fy[2]));
  constexpr int shift = kSubPixelBits;
  t.minX = std::max(-((-minFx) >> shift), ps.clipX0);
  t.maxX = std::min(maxFx >> shift, ps.clipX1 - 1);
  t.minY = std::max(-((-minFy) >> shift), ps.clipY0);
  t.maxY = std::min(maxFy >> shift, ps.clipY1 - 1);
  if (t.minX > t.maxX || t.minY > t.maxY) return false;

  // Inside of a clockwise edge i -> j: dx * (py - yi) - dy * (px - xi) >= 0.
  // Top edges run right along a row, left edges run up; both own their pixels.
  unsigned owned = 0;
  for (int i = 0; i < 3; ++i) {
    const int j = i == 2 ? 0 : i + 1;
    const std::int32_t dx = fx[j] - fx[i], dy = fy[j] - fy[i];
    t.fx[i] = fx[i];
    t.fy[i] = fy[i];
    owned |= static_cast<unsigned>((dy == 0 && dx > 0) || dy < 0) << i;
  }
  t.owned = static_cast<std::uint8_t>(owned);

  // Plane equations in pixels, anchored at the first vertex.
  const float x0 = static_cast<float>(fx[0]) / scale, y0 = static_cast<float>(fy[0]) / scale;
  const float x1 = static_cast<float>(fx[1]) / scale - x0,
              y1 = static_cast<float>(fy[1]) / scale - y0;
  const float x2 = static_cast<float>(fx[2]) / scale - x0,
              y2 = static_cast<float>(fy[2]) / scale - y0;
  const float inv = 1.0f / (x1 * y2 - x2 * y1);
  t.x0 = x0;
  t.y0 = y0;
  const float* at[3] = {v[0]->attr, v[1]->attr, v[2]->attr};
  const float q[3] = {v[0]->q, v[1]->q, v[2]->q};
  t.constant = 0;
#endif
  auto plane = [&](float* p, float f0, float f1, float f2) {
    const float d1 = f1 - f0, d2 = f2 - f0;
    p[0] = f0;
    p[1] = (d1 * y2 - d2 * y1) * inv;
    p[2] = (d2 * x1 - d1 * x2) * inv;
  };
  // The plane of an attribute read by no step of this draw is constant zero;
  // one equal at all corners holds the value itself.
  auto attribute = [&](int a, float* p) {
    const float f = at[0][a];
    if (!((ps.attrsUsed >> a) & 1)) {
      t.constant |= 1u << a;
      p[0] = p[1] = p[2] = 0.0f;
    } else if (f == at[1][a] && f == at[2][a]) {
      t.constant |= 1u << a;
      p[0] = f;
      p[1] = p[2] = 0.0f;
    } else {
      plane(p, at[0][a] * q[0], at[1][a] * q[1], at[2][a] * q[2]);
    }
  };
#ifndef __SSE2__
  plane(t.plane[kPlaneZ], v[0]->z, v[1]->z, v[2]->z);
  plane(t.plane[kPlaneQ], q[0], q[1], q[2]);
  attribute(kTex, t.plane[kPlaneU0]);
  attribute(kTex + 1, t.plane[kPlaneV0]);
#endif
  // Diffuse is read by every draw; white needs no planes to tell.
  constexpr std::uint32_t kDiffuseBits = 0xFu << kDiffuse;
  t.white = (ps.attrsUsed & kDiffuseBits) == kDiffuseBits &&
            (v0.flags & v1.flags & v2.flags & kVertexWhite) != 0;
  constexpr std::uint32_t kInlineAttrs = kDiffuseBits | (3u << kTex);
  if (t.white && !(ps.attrsUsed & ~kInlineAttrs)) {
    // Diffuse is constant 1.0 here; the rest are unused.
    t.constant |= (~kInlineAttrs & ((1u << kAttrs) - 1)) | kDiffuseBits;
    t.extra = nullptr;
    return true;
  }
  for (int a = 0; a < kAttrs; ++a) {
    if (a == kTex || a == kTex + 1) continue;
    attribute(a, extra.plane[PlaneOf(a) - kInlinePlanes]);
  }
  t.extra = &extra;
  return true;
}

bool SetupSse2(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
               const PixelState& ps, Cull cull, Triangle& t, ExtraPlanes& extra) {
  return SetupIn(v0, v1, v2, ps, cull, t, extra);
}

#if defined(__SSE2__) && defined(__x86_64__)
// The same operations in the AVX2 encoding, whose three-operand forms spare
// SSE2's register copies (no fused multiply-add: that is another extension).
__attribute__((target("avx2"))) bool SetupAvx2(const ScreenVertex& v0, const ScreenVertex& v1,
                                               const ScreenVertex& v2, const PixelState& ps,
                                               Cull cull, Triangle& t, ExtraPlanes& extra) {
  return SetupIn(v0, v1, v2, ps, cull, t, extra);
}
#endif

SetupTriangleFn ChooseSetup() {
#if defined(__SSE2__) && defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return SetupAvx2;
#endif
  return SetupSse2;
}

}  // namespace

SetupTriangleFn SetupTriangleHere() {
  static const SetupTriangleFn setup = ChooseSetup();
  return setup;
}

bool SetupTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                   const PixelState& ps, Cull cull, Triangle& t, ExtraPlanes& extra) {
  return SetupTriangleHere()(v0, v1, v2, ps, cull, t, extra);
}

bool SetupTriangleSse2(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                       const PixelState& ps, Cull cull, Triangle& t, ExtraPlanes& extra) {
  return SetupSse2(v0, v1, v2, ps, cull, t, extra);
}

void RasterizeTile(const PixelState& ps, const Triangle* const* triangles, std::size_t count,
                   int x0, int y0, int x1, int y1, const std::uint32_t* owed,
                   const std::uint32_t* colorOwed) {
  if (FastPathFits(ps) && FastTile(ps, triangles, count, x0, y0, x1, y1, owed, colorOwed)) return;
  if (colorOwed) {
    for (int y = y0; y < y1; ++y) {
      auto* row =
          reinterpret_cast<std::uint32_t*>(ps.color + static_cast<std::size_t>(y) * ps.colorPitch) +
          x0;
      std::fill(row, row + (x1 - x0), *colorOwed);
    }
  }
  if (owed) {
    for (int y = y0; y < y1; ++y) {
      std::fill(ps.depth + static_cast<std::size_t>(y) * ps.depthPitch + x0,
                ps.depth + static_cast<std::size_t>(y) * ps.depthPitch + x1, *owed);
    }
  }
  for (std::size_t k = 0; k < count; ++k) RasterizeTriangle(ps, *triangles[k], x0, y0, x1, y1);
}

void RasterizeTriangle(const PixelState& ps, const Triangle& t, int x0, int y0, int x1, int y1) {
  const int top = std::max(t.minY, y0), bottom = std::min(t.maxY, y1 - 1);
  const int left = std::max(t.minX, x0), right = std::min(t.maxX, x1 - 1);
  for (int y = top; y <= bottom; ++y) {
    std::int64_t lo = left, hi = right;
    for (int e = 0; e < 3 && lo <= hi; ++e) {
      const std::int64_t a = t.A(e);
      const std::int64_t c = t.B(e) * y + t.C(e);
      if (a > 0) {
        lo = std::max(lo, CeilDiv(-c, a));
      } else if (a < 0) {
        hi = std::min(hi, FloorDiv(c, -a));
      } else if (c < 0) {
        hi = lo - 1;
      }
    }
    if (lo <= hi) ShadeSpan(ps, t, static_cast<int>(lo), y, static_cast<int>(hi - lo + 1));
  }
}

}  // namespace vx::d3d8::ref
