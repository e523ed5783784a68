// Device test helpers.
#include "draw_helpers.h"

#include <cmath>
#include <cstdio>

namespace vx::d3d8test {

// Builds the geometry, textures and matrices that device tests draw with, and judges the resulting
// image. Rect yields six vertices, to be drawn as a triangle list of two primitives, and
// MakeTexture returns a texture the caller must release. MatchesMap goes the other way, turning
// pixels back into characters so that a failure can be read as a picture.
std::vector<TlVertex> Rect(float x0, float y0, float x1, float y1, float z, DWORD color, float u0,
                           float v0, float u1, float v1) {
  const TlVertex tl{x0, y0, z, 1, color, u0, v0}, tr{x1, y0, z, 1, color, u1, v0},
      br{x1, y1, z, 1, color, u1, v1}, bl{x0, y1, z, 1, color, u0, v1};
  // Both triangles run clockwise on screen when x0 < x1 and y0 < y1, so the default cull mode
  // keeps them.
  return {tl, tr, br, tl, br, bl};
}

// Each entry of levels must hold at least as many pixels as GetLevelDesc reports for that level.
// Returns null if the texture cannot be created.
IDirect3DTexture8* MakeTexture(IDirect3DDevice8* device, UINT width, UINT height,
                               const std::vector<std::vector<std::uint32_t>>& levels) {
  IDirect3DTexture8* texture = nullptr;
  if (FAILED(device->CreateTexture(width, height, static_cast<UINT>(levels.size()), 0,
                                   D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture))) {
    return nullptr;
  }
  for (UINT l = 0; l < levels.size(); ++l) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(l, &desc);
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(l, &locked, nullptr, 0))) continue;
    for (UINT y = 0; y < desc.Height; ++y) {
      // Rows are copied one by one because Pitch may be larger than Width * 4, while the source is
      // tightly packed.
      std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                  levels[l].data() + static_cast<std::size_t>(y) * desc.Width, desc.Width * 4);
    }
    texture->UnlockRect(l);
  }
  return texture;
}

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

D3DMATRIX PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
  D3DMATRIX m{};
  const float yScale = 1.0f / std::tan(fovY / 2);
  m._11 = yScale / aspect;
  m._22 = yScale;
  // These terms map depth to 0..1 after the divide by w, which _34 sets to the view z. With zn = 1
  // and zf = 101, _33 is 1.01 and _43 is -1.01: z = 1 gives 0, and z = 101 gives 101 / 101 = 1. zn
  // and zf must differ.
  m._33 = zf / (zf - zn);
  m._34 = 1;
  m._43 = -zn * zf / (zf - zn);
  return m;
}

::testing::AssertionResult MatchesMap(const std::vector<std::uint32_t>& pixels, UINT width,
                                      const std::vector<std::string>& map,
                                      const std::map<char, std::uint32_t>& legend, int tolerance,
                                      bool withAlpha) {
  // Only the number of rows is checked, so each row must itself hold width characters, and each
  // character needs a legend entry.
  if (pixels.size() != width * map.size()) {
    return ::testing::AssertionFailure()
           << "image has " << pixels.size() << " pixels, map " << width * map.size();
  }
  const std::uint32_t compared = withAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
  int differing = 0;
  std::string first;
  std::string actual;
  for (std::size_t y = 0; y < map.size(); ++y) {
    for (UINT x = 0; x < width; ++x) {
      const std::uint32_t got = pixels[y * width + x];
      const std::uint32_t want = legend.at(map[y][x]);
      bool same = true;
      for (int shift = 0; shift < (withAlpha ? 32 : 24); shift += 8) {
        const int a = static_cast<int>((got >> shift) & 255);
        const int b = static_cast<int>((want >> shift) & 255);
        if (std::abs(a - b) > tolerance) same = false;
      }
      char c = '?';
      for (const auto& [k, v] : legend) {
        // The drawn map wants an exact colour, so a pixel that is within tolerance but not equal
        // shows as '?' without being counted.
        if (((v ^ got) & compared) == 0) c = k;
      }
      actual += c;
      if (!same && differing++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "first at (%u, %zu): got %08X, want %08X", x, y, got,
                      want);
        first = text;
      }
    }
    actual += '\n';
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ; " << first << "\nactual:\n"
                                       << actual;
}

}  // namespace vx::d3d8test
