// Triangle setup and rasterisation: fixed-point edge functions with the
// top-left rule, pixel centres at integer coordinates, spans found row by
// row, and plane equations for perspective-correct interpolation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline.h"

namespace vx::d3d8::ref {

constexpr int kSubPixelBits = 8;

// Planes interpolated across a triangle: z, 1/w, then each attribute / w.
// The first four (z, 1/w and the first stage's coordinates) are kept in the
// triangle itself; the rest, which few triangles need, come after it.
constexpr int kPlaneZ = 0;
constexpr int kPlaneQ = 1;
constexpr int kPlaneU0 = 2;  // stage 0's u, then v
constexpr int kPlaneV0 = 3;
constexpr int kInlinePlanes = 4;
constexpr int kPlanes = 2 + kAttrs;

// The plane of attribute `a`.
constexpr int PlaneOf(int a) {
  return a == kTex ? kPlaneU0 : a == kTex + 1 ? kPlaneV0 : kInlinePlanes + (a < kTex ? a : a - 2);
}

// The planes past the inline ones: diffuse, specular, stage 1's coordinates.
struct ExtraPlanes {
  float plane[kPlanes - kInlinePlanes][3];
};

// Two cache lines: the fast path reads a tile's triangles in no order the
// hardware could guess.
struct alignas(64) Triangle {
  Triangle() {}  // SetupTriangle fills every field; nothing to clear first
  // Edge i, from corner i to the next, covers pixel (x, y) when
  // A(i)*x + B(i)*y + C(i) >= 0 (the rule's bias is in C). The corners are
  // kept in fixed point, clockwise.
  std::int32_t fx[3], fy[3];
  int minX, minY, maxX, maxY;  // pixel bounds, inclusive, within the clip rectangle
  // Attributes equal at all three corners (bit per attribute): their plane
  // holds the value itself, with no perspective to undo.
  std::uint32_t constant;
  bool white;                     // the diffuse colour is 1.0 at every corner, alpha too
  std::uint8_t owned;             // bit per edge: a top or left edge, which owns its pixels
  float x0, y0;                   // where the planes are anchored
  float plane[kInlinePlanes][3];  // value at (x0, y0), d/dx, d/dy
  // The other planes; none when the triangle is white and the draw reads no
  // attribute but the diffuse colour and stage 0's coordinates.
  const ExtraPlanes* extra;

  static constexpr int Next(int e) { return e == 2 ? 0 : e + 1; }
  std::int64_t A(int e) const {
    return -(std::int64_t{fy[Next(e)]} - fy[e]) * (1 << kSubPixelBits);
  }
  std::int64_t B(int e) const { return (std::int64_t{fx[Next(e)]} - fx[e]) * (1 << kSubPixelBits); }
  std::int64_t C(int e) const {
    const std::int64_t dx = std::int64_t{fx[Next(e)]} - fx[e];
    const std::int64_t dy = std::int64_t{fy[Next(e)]} - fy[e];
    return dy * fx[e] - dx * fy[e] - ((owned >> e) & 1 ? 0 : 1);
  }

  // Plane k, whether kept inline, after the triangle, or implied.
  const float* Plane(int k) const {
    static constexpr float kWhite[3] = {1.0f, 0.0f, 0.0f}, kZero[3] = {};
    if (k < kInlinePlanes) return plane[k];
    if (extra) return extra->plane[k - kInlinePlanes];
    return k < PlaneOf(kDiffuse) + 4 ? kWhite : kZero;
  }
};
// The fast path loads the anchor and the inline planes as one run of floats.
static_assert(offsetof(Triangle, plane) == offsetof(Triangle, x0) + 2 * sizeof(float));
static_assert(sizeof(Triangle) <= 128);

// A vertex on the screen, with what every triangle of it would otherwise
// work out again: the fixed-point position and whether the diffuse colour is
// white. Its attributes stay where they are.
struct ScreenVertex {
  float z, q, u, v;     // u and v: stage 0's coordinates, as attr[kTex] and attr[kTex + 1]
  std::int32_t fx, fy;  // position in 1 / 2^kSubPixelBits pixels
  std::uint32_t flags;
  const float* attr;  // kAttrs of them
};
// Set-up loads z, q, u and v as one run of floats.
static_assert(offsetof(ScreenVertex, v) == offsetof(ScreenVertex, z) + 3 * sizeof(float));
constexpr std::uint32_t kVertexClipped = 1u << 0;    // outside a clip plane: not set up here
constexpr std::uint32_t kVertexOffLimits = 1u << 1;  // too far out for fixed point, or not a number
constexpr std::uint32_t kVertexWhite = 1u << 2;      // diffuse 1.0, alpha too

// A vertex inside every clip plane onto the screen.
void ToScreen(const ClipVertex& v, const VertexState& vs, ScreenVertex& out);

enum class Cull { None, Clockwise, CounterClockwise };

// False when the triangle covers no pixel centre of the clip rectangle or is culled.
// Planes past the inline ones go to `extra`, and t.extra points there, when
// the triangle needs them.
bool SetupTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                   const PixelState& ps, Cull cull, Triangle& t, ExtraPlanes& extra);
// SetupTriangle in the encoding this processor runs best (AVX2's where it has
// it), for callers that set up many; and in SSE2's alone. All give the same
// records.
using SetupTriangleFn = bool (*)(const ScreenVertex&, const ScreenVertex&, const ScreenVertex&,
                                 const PixelState&, Cull, Triangle&, ExtraPlanes&);
SetupTriangleFn SetupTriangleHere();
bool SetupTriangleSse2(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                       const PixelState& ps, Cull cull, Triangle& t, ExtraPlanes& extra);

// Draws the part of each listed triangle that falls inside the tile.
// `owed`, when given, is a depth clear the tile has yet to take: every
// depth of the tile is that value before the triangles are drawn, and is
// written as the tile is. `colorOwed`, likewise, is a clear of the tile's
// colours (4-byte pixels) it has yet to take.
void RasterizeTile(const PixelState& ps, const Triangle* const* triangles, std::size_t count,
                   int x0, int y0, int x1, int y1, const std::uint32_t* owed = nullptr,
                   const std::uint32_t* colorOwed = nullptr);

// The same for one triangle, by spans through the general shader.
void RasterizeTriangle(const PixelState& ps, const Triangle& t, int x0, int y0, int x1, int y1);

}  // namespace vx::d3d8::ref
