// Small helpers for device tests: vertex layouts, drawing a vertex list,
// making textures, and comparing images against character maps.
#pragma once

#include <d3d8/d3d8.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vx::d3d8test {

// Screen-space vertex: position in pixels, depth, 1/w, colour, one coordinate set.
struct TlVertex {
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};
constexpr DWORD kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

struct ColorVertex {
  float x, y, z;
  DWORD color;
};
constexpr DWORD kColorFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

struct NormalVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
constexpr DWORD kNormalFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Draws `vertices` (a vertex type above) as `type` between BeginScene and EndScene.
template <class V>
HRESULT Draw(IDirect3DDevice8* device, DWORD fvf, D3DPRIMITIVETYPE type,
             const std::vector<V>& vertices, UINT primitives) {
  IDirect3DVertexBuffer8* vb = nullptr;
  const UINT bytes = static_cast<UINT>(vertices.size() * sizeof(V));
  HRESULT hr = device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb);
  if (FAILED(hr)) return hr;
  BYTE* data = nullptr;
  if (SUCCEEDED(vb->Lock(0, bytes, &data, 0))) {
    std::memcpy(data, vertices.data(), bytes);
    vb->Unlock();
  }
  device->SetVertexShader(fvf);
  device->SetStreamSource(0, vb, sizeof(V));
  device->BeginScene();
  hr = device->DrawPrimitive(type, 0, primitives);
  device->EndScene();
  device->SetStreamSource(0, nullptr, 0);
  vb->Release();
  return hr;
}

// A screen-space rectangle as two triangles sharing the diagonal from top left.
std::vector<TlVertex> Rect(float x0, float y0, float x1, float y1, float z, DWORD color,
                           float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);

// A managed A8R8G8B8 texture; `levels` holds each level's pixels, rows top-down.
IDirect3DTexture8* MakeTexture(IDirect3DDevice8* device, UINT width, UINT height,
                               const std::vector<std::vector<std::uint32_t>>& levels);

D3DMATRIX Identity();
// Left-handed perspective projection, as the utility library makes it.
D3DMATRIX PerspectiveFovLH(float fovY, float aspect, float zn, float zf);

// Compares pixels (A8R8G8B8, alpha ignored unless `withAlpha`) against a map
// of characters, each standing for the colour `legend` gives it.
::testing::AssertionResult MatchesMap(const std::vector<std::uint32_t>& pixels, UINT width,
                                      const std::vector<std::string>& map,
                                      const std::map<char, std::uint32_t>& legend, int tolerance,
                                      bool withAlpha);

}  // namespace vx::d3d8test
