// Everything a device remembers between calls: render states, texture-stage
// states, transforms, material, viewport, vertex format and the bound
// resources. Reset and creation put every value back to the platform default.
#pragma once

#include <d3d8/d3d8.h>

namespace vx::d3d8 {

class Texture;
class VertexBuffer;
class IndexBuffer;

struct DeviceState {
  DWORD renderStates[VX_RENDERSTATE_COUNT];
  DWORD stageStates[VX_TEXTURE_STAGES][VX_TEXTURESTAGESTATE_COUNT];
  D3DMATRIX world;
  D3DMATRIX view;
  D3DMATRIX projection;
  D3DMATRIX textureTransforms[VX_TEXTURE_STAGES];
  D3DMATERIAL8 material;
  D3DVIEWPORT8 viewport;
  DWORD fvf = 0;

  // Bound resources; the device holds a reference of its own on each.
  Texture* textures[VX_TEXTURE_STAGES] = {};
  VertexBuffer* stream = nullptr;
  UINT streamStride = 0;
  IndexBuffer* indices = nullptr;
  UINT baseVertexIndex = 0;
};

// Sets every value to its default; bound resources are left to the caller.
// `autoDepth`: the device has an automatic depth buffer (ZENABLE defaults on).
void SetDefaultStates(DeviceState& state, bool autoDepth, UINT targetWidth, UINT targetHeight);

D3DMATRIX IdentityMatrix();

}  // namespace vx::d3d8
