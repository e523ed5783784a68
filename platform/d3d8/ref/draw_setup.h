// Turns device state into the pipeline's resolved form, once per draw.
#pragma once

#include "../src/device_state.h"
#include "../src/resources.h"
#include "pipeline.h"

namespace vx::d3d8::ref {

struct DrawTargets {
  Surface* color = nullptr;
  DepthSurface* depth = nullptr;
};

// False when the draw can change no pixel (an empty clip rectangle).
bool ResolveDraw(const DeviceState& state, const DrawTargets& targets, VertexState& vs,
                 PixelState& ps);

Mat4 ToMat4(const D3DMATRIX& m);
Mat4 Multiply(const Mat4& a, const Mat4& b);

}  // namespace vx::d3d8::ref
