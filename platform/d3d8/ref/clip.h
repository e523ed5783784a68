// Homogeneous clipping of a triangle against the planes its vertices are
// outside of (near and far, the guard band, w > 0).
#pragma once

#include "pipeline.h"

namespace vx::d3d8::ref {

constexpr int kMaxClipVertices = 3 + 7 + 2;

// Writes the clipped polygon to `out` and returns its vertex count (0 when
// nothing is left).
int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, float guard,
                 ClipVertex* out);

}  // namespace vx::d3d8::ref
