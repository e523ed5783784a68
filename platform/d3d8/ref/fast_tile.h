// The common draw of textured, depth-tested opaque triangles: per tile, a
// depth pass that records which triangle each pixel shows, then one texture
// lookup per pixel shown, four pixels at a time. Its pixels are the general
// path's, bit for bit: every value comes from the same operations in the
// same order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline.h"
#include "raster.h"

namespace vx::d3d8::ref {

// Whether the draw's state suits FastTriangle at all (decided once per draw).
bool FastPathFits(const PixelState& ps);

// RasterizeTile for a draw that FastPathFits; triangles that do not suit
// the fast path take the general one, in their turn. `owed` and
// `colorOwed`: as RasterizeTile's. False, with nothing drawn, when the thread
// has no memory for the path's records.
bool FastTile(const PixelState& ps, const Triangle* const* triangles, std::size_t count, int x0,
              int y0, int x1, int y1, const std::uint32_t* owed,
              const std::uint32_t* colorOwed = nullptr);

// Makes the calling thread's records for FastTile now rather than at its
// first tile (a worker that starts while the program loads).
void PrepareFastTile();

}  // namespace vx::d3d8::ref
