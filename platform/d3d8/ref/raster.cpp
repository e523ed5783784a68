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
  const float q = 1.0f / v.pos[3];
  out.x = vs.vpX + (1.0f + v.pos[0] * q) * vs.vpHalfW;
  out.y = vs.vpY + (1.0f - v.pos[1] * q) * vs.vpHalfH;
  out.z = vs.minZ + v.pos[2] * q * (vs.maxZ - vs.minZ);
  out.q = q;
  out.attr = v.attr;
}

bool SetupTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                   const PixelState& ps, Cull cull, Triangle& t, ExtraPlanes& extra) {
  constexpr float scale = static_cast<float>(1 << kSubPixelBits);
  const ScreenVertex* v[3] = {&v0, &v1, &v2};
  std::int64_t fx[3], fy[3];
  for (int i = 0; i < 3; ++i) {
    // The clipper keeps positions inside the guard band; anything else (or
    // not a number) is refused before the fixed-point conversion could overflow.
    constexpr float limit = 1 << 20;
    if (!(std::fabs(v[i]->x) < limit && std::fabs(v[i]->y) < limit)) return false;
    fx[i] = RoundToInt(v[i]->x * scale);
    fy[i] = RoundToInt(v[i]->y * scale);
  }
  std::int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
  if (area == 0) return false;
  // Screen y grows downwards, so a positive area is a clockwise triangle.
  if (cull == Cull::Clockwise && area > 0) return false;
  if (cull == Cull::CounterClockwise && area < 0) return false;
  if (area < 0) {
    std::swap(fx[1], fx[2]);
    std::swap(fy[1], fy[2]);
    std::swap(v[1], v[2]);
    area = -area;
  }

  std::int64_t minFx = std::min({fx[0], fx[1], fx[2]}), maxFx = std::max({fx[0], fx[1], fx[2]});
  std::int64_t minFy = std::min({fy[0], fy[1], fy[2]}), maxFy = std::max({fy[0], fy[1], fy[2]});
  const std::int64_t one = std::int64_t{1} << kSubPixelBits;
  t.minX = static_cast<int>(std::max<std::int64_t>(CeilDiv(minFx, one), ps.clipX0));
  t.maxX = static_cast<int>(std::min<std::int64_t>(FloorDiv(maxFx, one), ps.clipX1 - 1));
  t.minY = static_cast<int>(std::max<std::int64_t>(CeilDiv(minFy, one), ps.clipY0));
  t.maxY = static_cast<int>(std::min<std::int64_t>(FloorDiv(maxFy, one), ps.clipY1 - 1));
  if (t.minX > t.maxX || t.minY > t.maxY) return false;

  for (int i = 0; i < 3; ++i) {
    const int j = (i + 1) % 3;
    const std::int64_t dx = fx[j] - fx[i], dy = fy[j] - fy[i];
    // Inside of a clockwise edge i -> j: dx * (py - yi) - dy * (px - xi) >= 0.
    // Top edges run right along a row, left edges run up; both own their pixels.
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    t.a[i] = -dy * one;
    t.b[i] = dx * one;
    t.c[i] = dy * fx[i] - dx * fy[i] - (topLeft ? 0 : 1);
  }

  // Plane equations in pixels, anchored at the first vertex.
  const float x0 = static_cast<float>(fx[0]) / scale, y0 = static_cast<float>(fy[0]) / scale;
  const float x1 = static_cast<float>(fx[1]) / scale - x0,
              y1 = static_cast<float>(fy[1]) / scale - y0;
  const float x2 = static_cast<float>(fx[2]) / scale - x0,
              y2 = static_cast<float>(fy[2]) / scale - y0;
  const float inv = 1.0f / (x1 * y2 - x2 * y1);
  t.x0 = x0;
  t.y0 = y0;
  auto plane = [&](float* p, float f0, float f1, float f2) {
    const float d1 = f1 - f0, d2 = f2 - f0;
    p[0] = f0;
    p[1] = (d1 * y2 - d2 * y1) * inv;
    p[2] = (d2 * x1 - d1 * x2) * inv;
  };
  plane(t.plane[kPlaneZ], v[0]->z, v[1]->z, v[2]->z);
  plane(t.plane[kPlaneQ], v[0]->q, v[1]->q, v[2]->q);
  const float* at[3] = {v[0]->attr, v[1]->attr, v[2]->attr};
  const float q[3] = {v[0]->q, v[1]->q, v[2]->q};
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
  t.constant = 0;
  attribute(kTex, t.plane[kPlaneU0]);
  attribute(kTex + 1, t.plane[kPlaneV0]);
  // Whether the diffuse colour is white needs no planes to tell.
  bool white = (ps.attrsUsed & (0xFu << kDiffuse)) == (0xFu << kDiffuse);
  for (int c = 0; c < 4; ++c) {
    const float f = at[0][kDiffuse + c];
    white = white && f == 1.0f && at[1][kDiffuse + c] == 1.0f && at[2][kDiffuse + c] == 1.0f;
  }
  t.white = white;
  constexpr std::uint32_t kInlineAttrs = (0xFu << kDiffuse) | (3u << kTex);
  if (white && !(ps.attrsUsed & ~kInlineAttrs)) {
    // Diffuse is read by every draw, so it is constant 1.0 here; the rest are unused.
    t.constant |= ~kInlineAttrs & ((1u << kAttrs) - 1);
    t.constant |= 0xFu << kDiffuse;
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

void RasterizeTile(const PixelState& ps, const Triangle* const* triangles, std::size_t count,
                   int x0, int y0, int x1, int y1) {
  if (FastPathFits(ps)) return FastTile(ps, triangles, count, x0, y0, x1, y1);
  for (std::size_t k = 0; k < count; ++k) RasterizeTriangle(ps, *triangles[k], x0, y0, x1, y1);
}

void RasterizeTriangle(const PixelState& ps, const Triangle& t, int x0, int y0, int x1, int y1) {
  const int top = std::max(t.minY, y0), bottom = std::min(t.maxY, y1 - 1);
  const int left = std::max(t.minX, x0), right = std::min(t.maxX, x1 - 1);
  for (int y = top; y <= bottom; ++y) {
    std::int64_t lo = left, hi = right;
    for (int e = 0; e < 3 && lo <= hi; ++e) {
      const std::int64_t a = t.a[e];
      const std::int64_t c = t.b[e] * y + t.c[e];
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
