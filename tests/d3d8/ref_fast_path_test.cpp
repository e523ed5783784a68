// The reference device draws opaque textured triangles whose texels are the
// pixels through a path of its own (depth first, then one lookup per pixel
// shown). Turning on an alpha test that passes everything sends the same
// draw through the general span shader; both pictures must agree exactly.
#include <d3d8/d3d8.h>
#include <d3d8/ref_control.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "device_harness.h"
#include "draw_helpers.h"

namespace vx::d3d8test {
namespace {

using testsupport::DeviceHarness;
using testsupport::DeviceSpec;

struct FastCase {
  const char* name;
  UINT texWidth, texHeight;
  DWORD filter;
  DWORD address;
  DWORD zfunc;
  bool zwrite;
  float small = 12.0f;  // the size of most triangles, in pixels; 0 for Mosaic's
};

// Pixels of `got` that differ from `want`, and pixels `want` drew (not black);
// the frames are of one size.
struct FrameDifference {
  int differing = 0, drawn = 0;
};
FrameDifference Compare(const std::vector<std::uint32_t>& got,
                        const std::vector<std::uint32_t>& want) {
  FrameDifference diff;
  for (std::size_t i = 0; i < got.size(); ++i) {
    diff.differing += got[i] != want[i];
    diff.drawn += (want[i] & 0xFFFFFFu) != 0;
  }
  return diff;
}

void PrintTo(const FastCase& c, std::ostream* os) {
  *os << c.name;
}

// Overlapping triangles of every size, mostly small, at random depths and
// perspective; some with a colour that is not white, some with a coordinate
// equal at all corners, some reaching far outside the target.
std::vector<TlVertex> Scene(std::uint32_t seed, float width, float height, float small) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<TlVertex> v;
  for (int i = 0; i < 900; ++i) {
    const float size = i % 50 == 0 ? 2.5f * width : (i % 7 == 0 ? 60.0f : small);
    const float cx = unit(rng) * width, cy = unit(rng) * height;
    const DWORD color = i % 11 == 0 ? 0xFF80C040u : 0xFFFFFFFFu;
    const bool flatU = i % 13 == 0;
    for (int k = 0; k < 3; ++k) {
      TlVertex p;
      p.x = cx + (unit(rng) - 0.5f) * size;
      p.y = cy + (unit(rng) - 0.5f) * size;
      p.z = unit(rng);
      p.rhw = 0.2f + unit(rng);
      p.color = color;
      p.u = flatU ? 0.375f : unit(rng) * 3.0f - 1.0f;
      p.v = unit(rng) * 3.0f - 1.0f;
      v.push_back(p);
    }
  }
  return v;
}

// The target tiled with triangles a few pixels across, each with planes of
// its own, so that most groups of four pixels show two or more triangles:
// cells of 3 by 3 pixels, split in two along a diagonal, corners jittered.
std::vector<TlVertex> Mosaic(std::uint32_t seed, float width, float height) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<TlVertex> v;
  constexpr float kCell = 3.0f;
  for (float y = 0; y < height; y += kCell) {
    for (float x = 0; x < width; x += kCell) {
      const float corners[4][2] = {{x, y}, {x + kCell, y}, {x, y + kCell}, {x + kCell, y + kCell}};
      for (const auto& triangle : {std::array{0, 1, 2}, std::array{1, 3, 2}}) {
        for (int k : triangle) {
          TlVertex p;
          p.x = corners[k][0] + (unit(rng) - 0.5f) * 0.8f;
          p.y = corners[k][1] + (unit(rng) - 0.5f) * 0.8f;
          p.z = unit(rng);
          p.rhw = 0.2f + unit(rng);
          p.color = 0xFFFFFFFFu;
          p.u = unit(rng) * 3.0f - 1.0f;
          p.v = unit(rng) * 3.0f - 1.0f;
          v.push_back(p);
        }
      }
    }
  }
  return v;
}

// Stage 0 shows the texture times the diffuse colour, alpha from the texture:
// where the diffuse colour is white, the texels are the pixels.
void ShowTexelsTimesDiffuse(IDirect3DDevice8* d, IDirect3DTexture8* texture) {
  d->SetTexture(0, texture);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

std::vector<std::uint32_t> Render(const FastCase& c, bool general) {
  DeviceHarness h;
  DeviceSpec spec;
  spec.width = 203;
  spec.height = 150;
  EXPECT_EQ(h.Open(spec), D3D_OK);
  if (!h.device) return {};
  IDirect3DDevice8* d = h.device;
  std::vector<std::uint32_t> texels(c.texWidth * c.texHeight);
  std::mt19937 rng(7);
  for (auto& t : texels) t = static_cast<std::uint32_t>(rng());
  IDirect3DTexture8* texture = MakeTexture(d, c.texWidth, c.texHeight, {texels});
  EXPECT_NE(texture, nullptr);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  ShowTexelsTimesDiffuse(d, texture);
  d->SetTextureStageState(0, D3DTSS_MAGFILTER, c.filter);
  d->SetTextureStageState(0, D3DTSS_MINFILTER, c.filter);
  d->SetTextureStageState(0, D3DTSS_ADDRESSU, c.address);
  d->SetTextureStageState(0, D3DTSS_ADDRESSV, c.address);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZFUNC, c.zfunc);
  d->SetRenderState(D3DRS_ZWRITEENABLE, c.zwrite);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, general);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  // Two draws, so that the second is tested against the first's depths.
  for (std::uint32_t seed : {1u, 2u}) {
    const auto v = c.small > 0 ? Scene(seed, 203, 150, c.small) : Mosaic(seed, 203, 150);
    EXPECT_EQ(Draw(d, kTlFvf, D3DPT_TRIANGLELIST, v, static_cast<UINT>(v.size() / 3)), D3D_OK);
  }
  auto pixels = h.ReadBackBuffer();
  d->SetTexture(0, nullptr);
  if (texture) texture->Release();
  return pixels;
}

class RefFastPathTest : public ::testing::TestWithParam<FastCase> {};

// The fast path in both its encodings (where the processor has AVX2; the
// SSE2 code alone elsewhere), against the general path.
TEST_P(RefFastPathTest, MatchesTheGeneralPathPixelForPixel) {
  const auto general = Render(GetParam(), true);
  ASSERT_FALSE(general.empty());
  for (bool avx2 : {true, false}) {
    SCOPED_TRACE(avx2 ? "AVX2 allowed" : "SSE2 only");
    vx::d3d8::SetRefAvx2(avx2);
    const auto fast = Render(GetParam(), false);
    vx::d3d8::SetRefAvx2(true);
    ASSERT_EQ(fast.size(), general.size());
    const FrameDifference diff = Compare(fast, general);
    EXPECT_EQ(diff.differing, 0);
    EXPECT_GT(diff.drawn, static_cast<int>(fast.size() / 2));  // the scene covers the target
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, RefFastPathTest,
    ::testing::Values(
        FastCase{"BilinearWrapPow2", 64, 32, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, D3DCMP_LESSEQUAL,
                 true},
        FastCase{"BilinearWrapAnySize", 48, 20, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, D3DCMP_LESSEQUAL,
                 true},
        FastCase{"BilinearWrapOddSides", 257, 129, D3DTEXF_LINEAR, D3DTADDRESS_WRAP,
                 D3DCMP_LESSEQUAL, true},
        FastCase{"BilinearWrapOneTexelWide", 1, 7, D3DTEXF_LINEAR, D3DTADDRESS_WRAP,
                 D3DCMP_LESSEQUAL, true},
        FastCase{"Mosaic", 48, 20, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, D3DCMP_LESSEQUAL, true, 0.0f},
        FastCase{"LessWithoutDepthWrites", 48, 20, D3DTEXF_LINEAR, D3DTADDRESS_WRAP, D3DCMP_LESS,
                 false},
        FastCase{"LessPointClamp", 16, 16, D3DTEXF_POINT, D3DTADDRESS_CLAMP, D3DCMP_LESS, true},
        FastCase{"BilinearMirror", 32, 8, D3DTEXF_LINEAR, D3DTADDRESS_MIRROR, D3DCMP_LESSEQUAL,
                 true}),
    [](const ::testing::TestParamInfo<FastCase>& info) { return std::string(info.param.name); });

// A draw of thousands of triangles is set up and binned in chunks on several
// threads; every pixel must still show the last rectangle drawn over it, on
// the general path (no depth test) and on the fast one (equal depths, LESSEQUAL).
TEST(RefBinningTest, TheLastTriangleDrawnWinsAcrossChunks) {
  constexpr int kW = 300, kH = 200, kRects = 3000;
  std::mt19937 rng(11);
  std::vector<TlVertex> v;
  std::vector<int> shown(kW * kH, -1);  // the rectangle each pixel should show
  for (int k = 0; k < kRects; ++k) {
    // Mostly small, some across several tiles, a few past the target's edges.
    const int size = k % 40 == 0 ? 160 : (k % 5 == 0 ? 40 : 6);
    const int x0 = static_cast<int>(rng() % (kW + 20)) - 10 - size / 2;
    const int y0 = static_cast<int>(rng() % (kH + 20)) - 10 - size / 2;
    const int x1 = x0 + 1 + static_cast<int>(rng() % size);
    const int y1 = y0 + 1 + static_cast<int>(rng() % size);
    const float u = (static_cast<float>(k % 16) + 0.5f) / 16.0f;
    const DWORD color = 0xFF000000u | (static_cast<DWORD>(k) * 2654435761u >> 8);
    for (const TlVertex& p :
         Rect(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1),
              static_cast<float>(y1), 0.5f, color, u, 0.5f, u, 0.5f)) {
      v.push_back(p);
    }
    // Pixel centres sit on whole coordinates; a rectangle owns its left and top edges.
    for (int y = std::max(y0, 0); y < std::min(y1, kH); ++y) {
      for (int x = std::max(x0, 0); x < std::min(x1, kW); ++x) shown[y * kW + x] = k;
    }
  }
  std::vector<std::uint32_t> texels(16);
  for (int i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (0x10u * i << 16) | (0xF0u - 0x10u * i);

  for (bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast path" : "general path");
    DeviceHarness h;
    DeviceSpec spec;
    spec.width = kW;
    spec.height = kH;
    ASSERT_EQ(h.Open(spec), D3D_OK);
    IDirect3DDevice8* d = h.device;
    IDirect3DTexture8* texture = fast ? MakeTexture(d, 16, 1, {texels}) : nullptr;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, fast ? D3DZB_TRUE : D3DZB_FALSE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    if (fast) {
      ShowTexelsTimesDiffuse(d, texture);
      for (TlVertex& p : v) p.color = 0xFFFFFFFFu;
    } else {
      d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    }
    ASSERT_EQ(Draw(d, kTlFvf, D3DPT_TRIANGLELIST, v, static_cast<UINT>(v.size() / 3)), D3D_OK);
    const auto pixels = h.ReadBackBuffer();
    ASSERT_EQ(pixels.size(), shown.size());
    int wrong = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const int k = shown[i];
      std::uint32_t want = 0;
      if (k >= 0) {
        want = fast ? texels[k % 16] : 0xFF000000u | (static_cast<DWORD>(k) * 2654435761u >> 8);
      }
      wrong += (pixels[i] & 0xFFFFFFu) != (want & 0xFFFFFFu);
    }
    EXPECT_EQ(wrong, 0);
    d->SetTexture(0, nullptr);
    if (texture) texture->Release();
  }
}

// Indexed draws, 16- and 32-bit, lists and strips, with a base vertex: each
// picks the triangles a plain list of the same corners draws, and skips a
// triangle whose index falls outside the declared vertex range.
struct IndexedCase {
  const char* name;
  D3DFORMAT format;
  D3DPRIMITIVETYPE type;
};

void PrintTo(const IndexedCase& c, std::ostream* os) {
  *os << c.name;
}

class RefIndexedDrawTest : public ::testing::TestWithParam<IndexedCase> {};

TEST_P(RefIndexedDrawTest, DrawsTheTrianglesItsIndicesName) {
  const IndexedCase& c = GetParam();
  constexpr int kW = 160, kH = 120;
  constexpr UINT kBase = 5;  // vertices before the ones the indices count from
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<TlVertex> vertices(kBase + 40);
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    TlVertex& v = vertices[i];
    v.x = unit(rng) * kW;
    v.y = unit(rng) * kH;
    v.z = unit(rng);
    v.rhw = 1.0f;
    v.color = 0xFF000000u | static_cast<DWORD>(rng() & 0xFFFFFF);
    v.u = v.v = 0.0f;
  }
  std::vector<std::uint32_t> indices;
  for (int i = 0; i < 60; ++i) indices.push_back(static_cast<std::uint32_t>(rng() % 40));
  indices[7] = 41;  // past the declared range: its triangles are skipped
  const UINT primitives = c.type == D3DPT_TRIANGLELIST ? 20 : 58;

  // The same triangles as a plain list, corner for corner.
  std::vector<TlVertex> expanded;
  for (UINT p = 0; p < primitives; ++p) {
    UINT k[3] = {3 * p, 3 * p + 1, 3 * p + 2};
    if (c.type == D3DPT_TRIANGLESTRIP) {
      k[0] = p, k[1] = p & 1 ? p + 2 : p + 1, k[2] = p & 1 ? p + 1 : p + 2;
    }
    if (indices[k[0]] >= 40 || indices[k[1]] >= 40 || indices[k[2]] >= 40) continue;
    for (UINT j : k) expanded.push_back(vertices[kBase + indices[j]]);
  }

  auto render = [&](bool indexed) -> std::vector<std::uint32_t> {
    DeviceHarness h;
    DeviceSpec spec;
    spec.width = kW;
    spec.height = kH;
    EXPECT_EQ(h.Open(spec), D3D_OK);
    if (!h.device) return {};
    IDirect3DDevice8* d = h.device;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    if (!indexed) {
      EXPECT_EQ(
          Draw(d, kTlFvf, D3DPT_TRIANGLELIST, expanded, static_cast<UINT>(expanded.size() / 3)),
          D3D_OK);
      return h.ReadBackBuffer();
    }
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    const UINT vbytes = static_cast<UINT>(vertices.size() * sizeof(TlVertex));
    const UINT width = c.format == D3DFMT_INDEX32 ? 4 : 2;
    const UINT ibytes = static_cast<UINT>(indices.size()) * width;
    EXPECT_EQ(d->CreateVertexBuffer(vbytes, 0, kTlFvf, D3DPOOL_MANAGED, &vb), D3D_OK);
    EXPECT_EQ(d->CreateIndexBuffer(ibytes, 0, c.format, D3DPOOL_MANAGED, &ib), D3D_OK);
    if (!vb || !ib) return {};
    BYTE* data = nullptr;
    EXPECT_EQ(vb->Lock(0, vbytes, &data, 0), D3D_OK);
    std::memcpy(data, vertices.data(), vbytes);
    vb->Unlock();
    EXPECT_EQ(ib->Lock(0, ibytes, &data, 0), D3D_OK);
    for (std::size_t i = 0; i < indices.size(); ++i) {
      if (width == 4) {
        std::memcpy(data + 4 * i, &indices[i], 4);
      } else {
        const std::uint16_t v16 = static_cast<std::uint16_t>(indices[i]);
        std::memcpy(data + 2 * i, &v16, 2);
      }
    }
    ib->Unlock();
    d->SetVertexShader(kTlFvf);
    d->SetStreamSource(0, vb, sizeof(TlVertex));
    d->SetIndices(ib, kBase);
    d->BeginScene();
    EXPECT_EQ(d->DrawIndexedPrimitive(c.type, 0, 40, 0, primitives), D3D_OK);
    d->EndScene();
    d->SetStreamSource(0, nullptr, 0);
    d->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
    return h.ReadBackBuffer();
  };
  const auto indexed = render(true);
  const auto listed = render(false);
  ASSERT_FALSE(indexed.empty());
  ASSERT_EQ(indexed.size(), listed.size());
  const FrameDifference diff = Compare(indexed, listed);
  EXPECT_EQ(diff.differing, 0);
  EXPECT_GT(diff.drawn, kW * kH / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RefIndexedDrawTest,
    ::testing::Values(IndexedCase{"List16", D3DFMT_INDEX16, D3DPT_TRIANGLELIST},
                      IndexedCase{"List32", D3DFMT_INDEX32, D3DPT_TRIANGLELIST},
                      IndexedCase{"Strip16", D3DFMT_INDEX16, D3DPT_TRIANGLESTRIP},
                      IndexedCase{"Strip32", D3DFMT_INDEX32, D3DPT_TRIANGLESTRIP}),
    [](const ::testing::TestParamInfo<IndexedCase>& info) { return std::string(info.param.name); });

// A depth clear of the whole buffer is written only where a draw needs it;
// what draws see must still be the cleared value, after partial clears too
// and with viewports on and off the tile grid.
TEST(RefDepthClearTest, DrawsSeeEveryClearWhereverTheyStart) {
  DeviceHarness h;
  DeviceSpec spec;
  spec.width = 150;
  spec.height = 100;
  ASSERT_EQ(h.Open(spec), D3D_OK);
  IDirect3DDevice8* d = h.device;
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  auto quad = [&](float z, DWORD color) {
    const auto v = Rect(0, 0, 150, 100, z, color);
    EXPECT_EQ(Draw(d, kTlFvf, D3DPT_TRIANGLELIST, v, 2), D3D_OK);
  };
  auto count = [&](std::uint32_t color) {
    int n = 0;
    for (std::uint32_t p : h.ReadBackBuffer()) n += (p & 0xFFFFFF) == (color & 0xFFFFFF);
    return n;
  };
  // Depth 0.25 everywhere: a quad at 0.5 is hidden, one at 0.25 is not.
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.25f, 0);
  quad(0.5f, 0xFFFF0000);
  EXPECT_EQ(count(0xFFFF0000), 0);
  quad(0.25f, 0xFF00FF00);
  EXPECT_EQ(count(0xFF00FF00), 150 * 100);

  // Cleared again, then a band reset to 1.0 by a partial clear.
  d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.25f, 0);
  const D3DRECT band = {0, 70, 150, 90};
  d->Clear(1, &band, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  quad(0.5f, 0xFF0000FF);
  EXPECT_EQ(count(0xFF0000FF), 150 * 20);

  // A viewport off the tile grid, after a clear of the whole buffer.
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.25f, 0);
  D3DVIEWPORT8 vp = {10, 20, 100, 70, 0.0f, 1.0f};
  d->SetViewport(&vp);
  quad(0.5f, 0xFFFF0000);
  EXPECT_EQ(count(0xFFFF0000), 0);
  quad(0.25f, 0xFFFFFFFF);
  EXPECT_EQ(count(0xFFFFFFFF), 100 * 70);
}

// A colour clear of the whole target is written by the tiles of the next
// textured draw: where the tile is its whole block, it must still leave the
// clear wherever it draws nothing; where a viewport's tile covers part of a
// block, the rest of the block must get the clear as well.
TEST(RefColorClearTest, TilesLeaveTheClearWhereverTheyDrawNothing) {
  constexpr int kW = 150, kH = 100;
  constexpr std::uint32_t kTexel = 0xFF3366CCu, kFirst = 0xFF00FF00u, kSecond = 0xFF0000FFu;
  DeviceHarness h;
  DeviceSpec size;
  size.width = kW;
  size.height = kH;
  ASSERT_EQ(h.Open(size), D3D_OK);
  IDirect3DDevice8* d = h.device;
  IDirect3DTexture8* texture = MakeTexture(d, 2, 2, {{kTexel, kTexel, kTexel, kTexel}});
  ASSERT_NE(texture, nullptr);
  ShowTexelsTimesDiffuse(d, texture);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  auto quad = [&](float x1, float y1) {
    const auto v = Rect(0, 0, x1, y1, 0.5f, 0xFFFFFFFFu);
    EXPECT_EQ(Draw(d, kTlFvf, D3DPT_TRIANGLELIST, v, 2), D3D_OK);
  };
  // Drawn on a clear, then cleared again to another colour: the memory
  // differs from the second clear everywhere.
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kFirst, 1.0f, 0);
  quad(kW, 40);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSecond, 1.0f, 0);
  // Tile (0, 0) is a whole block and is drawn in part; the viewport's other
  // tiles are parts of theirs.
  D3DVIEWPORT8 vp = {0, 0, 100, 70, 0.0f, 1.0f};
  d->SetViewport(&vp);
  quad(80, 66);
  const auto pixels = h.ReadBackBuffer();
  ASSERT_EQ(pixels.size(), std::size_t{kW} * kH);
  int wrong = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const std::uint32_t want = x < 80 && y < 66 ? kTexel : kSecond;
      wrong += (pixels[static_cast<std::size_t>(y) * kW + x] & 0xFFFFFFu) != (want & 0xFFFFFFu);
    }
  }
  EXPECT_EQ(wrong, 0);
  d->SetTexture(0, nullptr);
  texture->Release();
}

}  // namespace
}  // namespace vx::d3d8test
