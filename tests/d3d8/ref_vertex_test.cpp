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

}  // namespace
}  // namespace vx::d3d8::ref
