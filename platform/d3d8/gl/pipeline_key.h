// The fixed-function state a draw needs, reduced to what changes the shaders:
// one key per distinct program. Resolved from device state exactly as the
// reference device resolves it, so both devices pick the same stages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../src/device_state.h"
#include "../src/vertex_format.h"

namespace vx::d3d8::gl {

constexpr int kStages = 2;  // texture stages blended, as on the reference device

enum class TexSource : std::uint8_t { Passthru, CameraNormal, CameraPosition, CameraReflection };
enum class Quantize : std::uint8_t { None, R5G6B5, R5G5B5 };

// Every field is a byte, so the key has no padding and compares as memory.
struct StageKey {
  std::uint8_t colorOp = 0, colorArg1 = 0, colorArg2 = 0;
  std::uint8_t alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
  std::uint8_t textured = 0;
  TexSource source = TexSource::Passthru;
  std::uint8_t set = 0;      // coordinate set read when passed through
  std::uint8_t setDims = 0;  // floats in that set; 0 when the vertex lacks it
  std::uint8_t transform = 0, projected = 0, count = 0;
};

struct PipelineKey {
  std::uint8_t transformed = 0, hasNormal = 0, hasDiffuse = 0, hasSpecular = 0;
  std::uint8_t lighting = 0, normalize = 0, localViewer = 0, flat = 0;
  // Material colour sources while lit: 0 the material, 1 vertex diffuse, 2 vertex specular.
  std::uint8_t diffuseFrom = 0, ambientFrom = 0, emissiveFrom = 0;
  std::uint8_t stageCount = 0;
  StageKey stages[kStages];
  std::uint8_t specularAdd = 0, alphaTest = 0, alphaFunc = 0;
  Quantize quantize = Quantize::None;  // dithered 16-bit target without blending

  bool operator==(const PipelineKey& other) const;
};

struct PipelineKeyHash {
  std::size_t operator()(const PipelineKey& key) const;
};

// The key for a draw with `state` into a target of `targetFormat`.
PipelineKey ResolvePipeline(const DeviceState& state, D3DFORMAT targetFormat);

}  // namespace vx::d3d8::gl
