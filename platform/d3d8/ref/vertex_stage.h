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
void ProcessVertices(const VertexState& vs, const std::uint8_t* data, unsigned stride,
                     unsigned first, unsigned count, ClipVertex* out,
                     ScreenVertex* screen = nullptr, bool oneByOne = false);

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
