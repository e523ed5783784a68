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
constexpr int kPlaneZ = 0;
constexpr int kPlaneQ = 1;
constexpr int kPlaneAttr = 2;
constexpr int kPlanes = kPlaneAttr + kAttrs;

struct Triangle {
  Triangle() {}  // SetupTriangle fills every field; nothing to clear first
  // Edge i covers pixel (x, y) when a*x + b*y + c >= 0 (the rule's bias is in c).
  std::int64_t a[3], b[3], c[3];
  int minX, minY, maxX, maxY;  // pixel bounds, inclusive, within the clip rectangle
  // Attributes equal at all three corners (bit per attribute): their plane
  // holds the value itself, with no perspective to undo.
  std::uint32_t constant;
  bool white;               // the diffuse colour is 1.0 at every corner, alpha too
  float x0, y0;             // where the planes are anchored
  float plane[kPlanes][3];  // value at (x0, y0), d/dx, d/dy
};
// The fast path loads the anchor and the first planes as one run of floats.
static_assert(offsetof(Triangle, plane) == offsetof(Triangle, x0) + 2 * sizeof(float));

struct ScreenVertex {
  float x, y, z, q;
  float attrQ[kAttrs];  // attribute times q
  float attr[kAttrs];
};

void ToScreen(const ClipVertex& v, const VertexState& vs, ScreenVertex& out);

enum class Cull { None, Clockwise, CounterClockwise };

// False when the triangle covers no pixel centre of the clip rectangle or is culled.
bool SetupTriangle(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                   const PixelState& ps, Cull cull, Triangle& t);

// Draws the part of each listed triangle that falls inside the tile.
void RasterizeTile(const PixelState& ps, const Triangle* const* triangles, std::size_t count,
                   int x0, int y0, int x1, int y1);

// The same for one triangle, by spans through the general shader.
void RasterizeTriangle(const PixelState& ps, const Triangle& t, int x0, int y0, int x1, int y1);

}  // namespace vx::d3d8::ref
