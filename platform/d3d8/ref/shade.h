// Shading of one span of a triangle: depth test, interpolation, texture
// stages, alpha test, blending, dithering and the writes to the targets.
#pragma once

#include "pipeline.h"
#include "raster.h"

namespace vx::d3d8::ref {

// Pixels x .. x + n - 1 of row y, all inside the triangle; n <= kTileSize.
void ShadeSpan(const PixelState& ps, const Triangle& t, int x, int y, int n);

}  // namespace vx::d3d8::ref
