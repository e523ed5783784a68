// Vertex processing: transformation, lighting without lights, vertex
// colours, texture coordinate generation and texture transforms.
#pragma once

#include <cstdint>

#include "pipeline.h"

namespace vx::d3d8::ref {

struct ScreenVertex;

// Transforms `count` vertices starting at vertex `first` of `data`, and puts
// those inside every clip plane on the screen when `screen` is given (the
// others get kVertexClipped). Most draws take a path four vertices wide;
// `oneByOne` takes the scalar one, whose results are the same to the bit.
// With `screenOnly`, where ScreenOnlyFits, vertices inside every clip plane
// may be left out of `out` and get no attributes on the screen (attr null):
// a triangle of them needs none, and one to be clipped makes them again.
void ProcessVertices(const VertexState& vs, const std::uint8_t* data, unsigned stride,
                     unsigned first, unsigned count, ClipVertex* out,
                     ScreenVertex* screen = nullptr, bool oneByOne = false,
                     bool screenOnly = false);

// Whether every vertex of the draw comes out white in diffuse, alpha too,
// and black in specular, with nothing per vertex: its screen vertices alone
// serve triangles that read no attribute beyond the diffuse colour and
// stage 0's coordinates.
bool ScreenOnlyFits(const VertexState& vs);

// Clip planes (bits of ClipVertex::outcode).
constexpr std::uint32_t kPlaneNear = 1u << 0;
constexpr std::uint32_t kPlaneFar = 1u << 1;
constexpr std::uint32_t kPlaneW = 1u << 6;
constexpr int kPlaneCount = 7;
constexpr std::uint32_t kAllPlanes = (1u << kPlaneCount) - 1;

// Signed distance of a vertex to plane `plane`; inside when >= 0.
float PlaneDistance(const float pos[4], int plane, float guard);
std::uint32_t Outcode(const float pos[4], float guard, std::uint32_t planes);

}  // namespace vx::d3d8::ref
