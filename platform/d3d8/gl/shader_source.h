// GLSL for a pipeline key: a vertex shader that transforms, lights without
// lights and makes texture coordinates as the fixed-function pipeline does,
// and a fragment shader that blends the texture stages.
#pragma once

#include <string>

#include "pipeline_key.h"

namespace vx::d3d8::gl {

// Attribute locations the vertex shader reads.
constexpr int kAttrPosition = 0;
constexpr int kAttrNormal = 1;
constexpr int kAttrDiffuse = 2;
constexpr int kAttrSpecular = 3;
constexpr int kAttrTex0 = 4;  // coordinate set i at kAttrTex0 + i

std::string VertexShaderSource(const PipelineKey& key);
std::string FragmentShaderSource(const PipelineKey& key);

}  // namespace vx::d3d8::gl
