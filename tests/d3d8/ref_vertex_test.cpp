// The vertex stage's four-wide path must give what the scalar path gives, to
// the bit, for every vertex of a run: positions, colours, coordinates, clip
// codes and the screen positions. The runs mix vertices inside the view with
// ones behind the eye, far outside the guard band, not a number, and with
// zero-length normals, at counts that leave a tail the wide path hands on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "../../platform/d3d8/ref/draw_setup.h"
#include "../../platform/d3d8/ref/pipeline.h"
#include "../../platform/d3d8/ref/raster.h"
#include "../../platform/d3d8/ref/vertex_stage.h"
#include "device_harness.h"
#include "draw_helpers.h"

namespace vx::d3d8::ref {
namespace {

Mat4 Perspective() {
  Mat4 m{};
  m.m[0][0] = 1.3f, m.m[1][1] = 1.7f, m.m[2][2] = 1.0005f, m.m[2][3] = 1.0f, m.m[3][2] = -0.5f;
  return m;
}

Mat4 Spin(float a) {
  Mat4 m{};
  m.m[0][0] = std::cos(a), m.m[0][2] = -std::sin(a), m.m[1][1] = 1.2f;
  m.m[2][0] = std::sin(a), m.m[2][2] = std::cos(a);
  m.m[3][0] = 0.3f, m.m[3][1] = -0.2f, m.m[3][2] = 4.0f, m.m[3][3] = 1.0f;
  return m;
}

// Vertices of `layout` whose floats are mostly near the view, with every
// fifth somewhere odd.
std::vector<std::uint8_t> Vertices(const VertexLayout& layout, unsigned count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<std::uint8_t> data(std::size_t{layout.size} * count);
  const float odd[] = {0.0f, 1e30f, -7.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()};
  for (unsigned i = 0; i < count; ++i) {
    std::uint8_t* v = data.data() + std::size_t{layout.size} * i;
    for (UINT b = 0; b + 4 <= layout.size; b += 4) {
      const float f = unit(rng) * 2.0f;
      std::memcpy(v + b, &f, 4);
    }
    if (i % 5 == 3) {
      const float f = odd[(i / 5) % 5];
      std::memcpy(v + 4 * (i % 3), &f, 4);  // one position coordinate
    }
    if (layout.normal >= 0 && i % 7 == 2) std::memset(v + layout.normal, 0, 12);
    const int colors[2] = {layout.diffuse, layout.specular};
    for (int c : colors) {
      if (c < 0) continue;
      const std::uint32_t argb = i % 3 == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rng());
      std::memcpy(v + c, &argb, 4);
    }
  }
  return data;
}

struct Case {
  const char* name;
  DWORD fvf;
  bool lighting, normalize;
  int diffuseFrom;  // -1: the material's
  TexCoordSource::Kind kind[2];
  int set[2];
  bool transform[2];
  int stages;
};

TEST(RefVertexStage, WidePathMatchesScalarPath) {
  const Case cases[] = {
      {"the saver's draw: lit, camera normals through a transform",
       D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
       true,
       false,
       -1,
       {TexCoordSource::CameraNormal, TexCoordSource::Passthru},
       {0, 0},
       {true, false},
       1},
      {"normalised normals, untransformed",
       D3DFVF_XYZ | D3DFVF_NORMAL,
       true,
       true,
       -1,
       {TexCoordSource::CameraNormal, TexCoordSource::Passthru},
       {0, 0},
       {false, false},
       1},
      {"camera normals without normals in the vertex",
       D3DFVF_XYZ | D3DFVF_TEX1,
       true,
       false,
       -1,
       {TexCoordSource::CameraNormal, TexCoordSource::Passthru},
       {0, 0},
       {true, false},
       1},
      {"vertex colours, two coordinate sets, one transformed",
       D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2 | (1u << 18),
       false,
       false,
       -1,
       {TexCoordSource::Passthru, TexCoordSource::Passthru},
       {1, 0},
       {true, false},
       2},
      {"lit with the diffuse colour from the vertex, a missing set",
       D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
       true,
       false,
       0,
       {TexCoordSource::Passthru, TexCoordSource::Passthru},
       {0, 3},
       {false, true},
       2},
      {"positions alone",
       D3DFVF_XYZ,
       true,
       false,
       -1,
       {TexCoordSource::CameraNormal, TexCoordSource::Passthru},
       {0, 0},
       {true, false},
       1},
      {"one-float and four-float sets",
       D3DFVF_XYZ | D3DFVF_TEX2 | (3u << 16) | (2u << 18),
       false,
       false,
       -1,
       {TexCoordSource::Passthru, TexCoordSource::Passthru},
       {0, 1},
       {true, true},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VertexState vs;
    vs.layout = VertexLayout::Parse(c.fvf);
    ASSERT_TRUE(vs.layout.valid);
    vs.worldView = Spin(0.7f);
    vs.worldViewProj = Multiply(vs.worldView, Perspective());
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) vs.normalMatrix[i][j] = vs.worldView.m[j][i] * 0.9f;
    }
    vs.lighting = c.lighting;
    vs.normalize = c.normalize;
    vs.diffuseFrom = c.diffuseFrom;
    const float material[4] = {0.2f, 0.4f, 0.6f, 0.8f};
    std::memcpy(vs.materialDiffuse, material, sizeof material);
    std::memcpy(vs.materialAmbient, material, sizeof material);
    vs.ambientLevel[0] = vs.ambientLevel[1] = vs.ambientLevel[2] = 1.0f;
    vs.stageCount = c.stages;
    for (int s = 0; s < c.stages; ++s) {
      TexCoordSource& src = vs.tex[s];
      src.kind = c.kind[s];
      src.set = c.set[s];
      src.transform = c.transform[s];
      src.count = 2;
      for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
          src.matrix.m[i][j] = 0.25f * static_cast<float>(i + 1) - 0.5f * j;
      }
    }
    vs.vpX = 16, vs.vpY = 8, vs.vpHalfW = 320, vs.vpHalfH = 240, vs.minZ = 0.1f, vs.maxZ = 0.9f;
    vs.guard = 2.0f;

    for (unsigned count : {1u, 4u, 7u, 64u, 203u}) {
      const std::vector<std::uint8_t> data = Vertices(vs.layout, count + 2, count);
      std::vector<ClipVertex> wide(count), scalar(count);
      std::vector<ScreenVertex> wideScreen(count), scalarScreen(count);
      ProcessVertices(vs, data.data(), vs.layout.size, 2, count, wide.data(), wideScreen.data());
      ProcessVertices(vs, data.data(), vs.layout.size, 2, count, scalar.data(), scalarScreen.data(),
                      true);
      unsigned clipped = 0;
      for (unsigned i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, std::memcmp(wide[i].pos, scalar[i].pos, sizeof wide[i].pos));
        EXPECT_EQ(0, std::memcmp(wide[i].attr, scalar[i].attr, sizeof wide[i].attr));
        EXPECT_EQ(wide[i].outcode, scalar[i].outcode);
        const ScreenVertex &a = wideScreen[i], &b = scalarScreen[i];
        EXPECT_EQ(a.flags, b.flags);
        if (b.flags & kVertexClipped) {
          ++clipped;
          continue;
        }
        EXPECT_EQ(0, std::memcmp(&a.z, &b.z, 4 * sizeof(float)));
        EXPECT_EQ(a.fx, b.fx);
        EXPECT_EQ(a.fy, b.fy);
        EXPECT_EQ(a.attr, wide[i].attr);
      }
      if (count >= 64) {
        EXPECT_GT(clipped, 0u);         // the odd vertices were there
        EXPECT_LT(clipped, count / 2);  // and most were not odd
      }
    }
  }
}

// The saver's kind of draw (lit white by the ambient light, coordinates from
// the camera-space normal) keeps the vertices inside every clip plane on the
// screen only, and makes them again for a triangle that has to be cut. A
// floor that runs from behind the eye to the distance, started a few
// vertices into its buffer, must come out as it does flat shaded, which
// keeps every vertex whole.
TEST(RefVertexStage, TrianglesCutAtTheNearPlaneMatchWhereVerticesAreKeptWhole) {
  using namespace vx::d3d8test;
  constexpr int kW = 160, kH = 120, kCells = 24, kStart = 5;
  std::vector<NormalVertex> v(kStart);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int j = 0; j < kCells; ++j) {
    for (int i = 0; i < kCells; ++i) {
      const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
      for (int k : {0, 1, 2, 1, 3, 2}) {
        const float x = -3.0f + 0.25f * (i + corners[k][0]), z = -0.8f + 0.5f * (j + corners[k][1]);
        v.push_back({x, -0.3f + 0.05f * std::sin(x * z), z, unit(rng), 1.0f, unit(rng), 0, 0});
      }
    }
  }
  std::vector<std::uint32_t> texels(32 * 32);
  for (auto& t : texels) t = static_cast<std::uint32_t>(rng()) | 0xFF000000u;

  std::vector<std::uint32_t> frames[2];
  for (bool flat : {false, true}) {
    testsupport::DeviceHarness h;
    testsupport::DeviceSpec size;
    size.width = kW;
    size.height = kH;
    ASSERT_EQ(h.Open(size), D3D_OK);
    IDirect3DDevice8* d = h.device;
    IDirect3DTexture8* texture = MakeTexture(d, 32, 32, {texels});
    ASSERT_NE(texture, nullptr);
    const D3DMATRIX identity = Identity();
    const D3DMATRIX projection = PerspectiveFovLH(1.2f, 4.0f / 3.0f, 0.5f, 40.0f);
    d->SetTransform(D3DTS_WORLD, &identity);
    d->SetTransform(D3DTS_VIEW, &identity);
    d->SetTransform(D3DTS_PROJECTION, &projection);
    D3DMATERIAL8 material{};
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = {1, 1, 1, 1};
    d->SetMaterial(&material);
    d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFFu);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    d->SetRenderState(D3DRS_SHADEMODE, flat ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
    d->SetTexture(0, texture);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    D3DMATRIX sphereMap = identity;
    sphereMap._11 = 0.5f, sphereMap._22 = -0.5f, sphereMap._41 = 0.5f, sphereMap._42 = 0.5f;
    d->SetTransform(D3DTS_TEXTURE0, &sphereMap);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);

    IDirect3DVertexBuffer8* vb = nullptr;
    const UINT bytes = static_cast<UINT>(v.size() * sizeof(NormalVertex));
    ASSERT_EQ(d->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, kNormalFvf, D3DPOOL_MANAGED, &vb),
              D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(vb->Lock(0, bytes, &data, 0), D3D_OK);
    std::memcpy(data, v.data(), bytes);
    vb->Unlock();
    d->SetVertexShader(kNormalFvf);
    d->SetStreamSource(0, vb, sizeof(NormalVertex));
    d->BeginScene();
    EXPECT_EQ(d->DrawPrimitive(D3DPT_TRIANGLELIST, kStart, 2 * kCells * kCells), D3D_OK);
    d->EndScene();
    d->SetStreamSource(0, nullptr, 0);
    vb->Release();
    frames[flat] = h.ReadBackBuffer();
    d->SetTexture(0, nullptr);
    texture->Release();
  }
  ASSERT_EQ(frames[0].size(), frames[1].size());
  ASSERT_FALSE(frames[0].empty());
  int differing = 0, drawn = 0, lowest = 0;
  for (std::size_t i = 0; i < frames[0].size(); ++i) {
    differing += frames[0][i] != frames[1][i];
    if (frames[0][i] & 0xFFFFFFu) {
      ++drawn;
      lowest = static_cast<int>(i) / kW;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(drawn, kW * kH / 4);  // the floor fills the lower part of the frame
  // The cells cut at the near plane show below those wholly in front of it
  // (from row 98 down) as far as the cut, at row 112.
  EXPECT_GE(lowest, 108);
}

// Set-up runs in the AVX2 encoding where the processor has it: its records
// must be SSE2's, field by field, for triangles of every kind: tiny, large,
// thin, either winding, cut by the clip rectangle, off the screen, white or
// not, with coordinates equal at the corners.
TEST(RefTriangleSetup, EveryEncodingMakesTheSameRecords) {
  PixelState ps;
  ps.clipX0 = 3, ps.clipY0 = 2, ps.clipX1 = 317, ps.clipY1 = 239;
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  float attrs[3][kAttrs];
  int made = 0;
  for (std::uint32_t used : {(0xFu << kDiffuse) | (3u << kTex), ~0u}) {
    ps.attrsUsed = used;
    for (int i = 0; i < 3000; ++i) {
      const float size = i % 4 == 0 ? 3.0f : (i % 4 == 1 ? 40.0f : (i % 4 == 2 ? 400.0f : 0.5f));
      const float cx = unit(rng) * 360.0f - 20.0f, cy = unit(rng) * 280.0f - 20.0f;
      ScreenVertex v[3];
      for (int k = 0; k < 3; ++k) {
        for (int a = 0; a < kAttrs; ++a) attrs[k][a] = i % 3 == 0 ? 1.0f : unit(rng);
        if (i % 5 == 0) attrs[k][kTex] = 0.25f;
        v[k].z = unit(rng);
        v[k].q = 0.5f + unit(rng);
        v[k].u = attrs[k][kTex];
        v[k].v = attrs[k][kTex + 1];
        v[k].fx = static_cast<std::int32_t>((cx + (unit(rng) - 0.5f) * size) * 256.0f);
        v[k].fy = static_cast<std::int32_t>((cy + (unit(rng) - 0.5f) * size) * 256.0f);
        v[k].flags = i % 3 == 0 ? kVertexWhite : 0;
        v[k].attr = attrs[k];
      }
      for (Cull cull : {Cull::None, Cull::Clockwise}) {
        Triangle a, b;
        ExtraPlanes ea, eb;
        const bool okA = SetupTriangleSse2(v[0], v[1], v[2], ps, cull, a, ea);
        const bool okB = SetupTriangleHere()(v[0], v[1], v[2], ps, cull, b, eb);
        ASSERT_EQ(okA, okB) << i;
        if (!okA) continue;
        ++made;
        EXPECT_EQ(0, std::memcmp(a.fx, b.fx, sizeof a.fx));
        EXPECT_EQ(0, std::memcmp(a.fy, b.fy, sizeof a.fy));
        EXPECT_EQ(a.minX, b.minX);
        EXPECT_EQ(a.minY, b.minY);
        EXPECT_EQ(a.maxX, b.maxX);
        EXPECT_EQ(a.maxY, b.maxY);
        EXPECT_EQ(a.constant, b.constant);
        EXPECT_EQ(a.white, b.white);
        EXPECT_EQ(a.owned, b.owned);
        EXPECT_EQ(0, std::memcmp(&a.x0, &b.x0, 2 * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(a.plane, b.plane, sizeof a.plane));
        ASSERT_EQ(a.extra != nullptr, b.extra != nullptr);
        if (a.extra) {
          EXPECT_EQ(0, std::memcmp(ea.plane, eb.plane, sizeof ea.plane));
        }
      }
    }
  }
  EXPECT_GT(made, 4000);  // most were set up, not turned away
}

}  // namespace
}  // namespace vx::d3d8::ref
