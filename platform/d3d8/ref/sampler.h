// Texture sampling of a span: addressing, point and bilinear filters, mip
// level choice. One filtering loop per filter and address mode combination,
// chosen once per span.
#pragma once

#include <cstdint>

#include "pipeline.h"

namespace vx::d3d8::ref {

// Samples n texels at (u[i], v[i]). `lod` is log2 of texels per pixel, or
// null when the sampler does not need it.
void SampleSpan(const SamplerState& s, const float* u, const float* v, const float* lod, int n,
                std::uint32_t* out);

}  // namespace vx::d3d8::ref
