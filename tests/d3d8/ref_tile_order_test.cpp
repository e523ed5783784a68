// The tile fast path may draw a tile's triangles in an order of its own and
// turn away triangles hidden behind stored depths; every colour and every
// depth must still be those of the general path drawing the triangles one by
// one in their order. The scenes are made of what could go wrong: equal depths
// against each other and against the depths stored before, both depth tests,
// depth writes off, and triangles of the general path in between.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "../../platform/d3d8/ref/pipeline.h"
#include "../../platform/d3d8/ref/raster.h"

namespace vx::d3d8::ref {
namespace {

constexpr int kWidth = 150, kHeight = 100;  // tiles cut short on the right and at the bottom
constexpr double kScale = 16777215.0;       // 24-bit depths

struct Target {
  std::vector<std::uint32_t> color, depth;
};

struct Scene {
  std::vector<ClipVertex> corners;  // three per triangle
};

// A corner at pixel (x, y) with depth z and 1/w q, by a viewport that maps
// clip space straight onto pixels (see Draw).
ClipVertex Corner(float x, float y, float z, float q, float u, float v, float diffuse) {
  ClipVertex c{};
  const float w = 1.0f / q;
  c.pos[0] = x * w, c.pos[1] = -y * w, c.pos[2] = z * w, c.pos[3] = w;
  for (int k = 0; k < 4; ++k) c.attr[kDiffuse + k] = diffuse;
  c.attr[kTex] = u, c.attr[kTex + 1] = v;
  return c;
}

// Depths stored before the draw: far on the left, a value some triangles
// have exactly on the right, a near band at the bottom that hides most of
// them, and a scattering of near ones.
std::vector<std::uint32_t> StoredDepths() {
  std::vector<std::uint32_t> d(kWidth * kHeight);
  const auto half = static_cast<std::uint32_t>(0.5 * kScale + 0.5);
  const auto near = static_cast<std::uint32_t>(0.2 * kScale + 0.5);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      d[y * kWidth + x] = y >= 84 ? near : (x < kWidth / 2 ? 16777215u : half);
      if ((x * 7 + y * 13) % 97 == 0) d[y * kWidth + x] = 1000;
    }
  }
  return d;
}

// With `owed`, a depth clear to that value: written before the general path
// draws, left to the fast path's tiles over depths that are not yet that.
Target Draw(const Scene& scene, DWORD filter, DWORD zfunc, bool zwrite, bool general,
            const std::uint32_t* owed) {
  Target out;
  out.color.assign(kWidth * kHeight, 0xFF000000u);
  out.depth =
      owed && general ? std::vector<std::uint32_t>(kWidth * kHeight, *owed) : StoredDepths();
  std::vector<std::uint32_t> texels(16 * 16);
  std::mt19937 rng(3);
  for (auto& t : texels) t = static_cast<std::uint32_t>(rng()) | 0xFF000000u;

  PixelState ps;
  ps.color = reinterpret_cast<std::uint8_t*>(out.color.data());
  ps.colorPitch = 4 * kWidth;
  ps.depth = out.depth.data();
  ps.depthPitch = kWidth;
  ps.depthScale = kScale;
  ps.clipX1 = kWidth, ps.clipY1 = kHeight;
  ps.depthTest = true;
  ps.depthFunc = zfunc;
  ps.depthWrite = zwrite;
  ps.stageCount = 1;
  StageState& st = ps.stages[0];
  st.colorOp = D3DTOP_MODULATE, st.colorArg1 = D3DTA_TEXTURE, st.colorArg2 = D3DTA_DIFFUSE;
  st.alphaOp = D3DTOP_SELECTARG1, st.alphaArg1 = D3DTA_TEXTURE;
  st.textured = true;
  st.sampler.levels[0] = {texels.data(), 16, 16};
  st.sampler.levelCount = 1;
  st.sampler.magFilter = st.sampler.minFilter = filter;
  ps.texelsOnWhite = true;
  ps.attrsUsed = (0xFu << kDiffuse) | (3u << kTex);

  VertexState vs;
  vs.vpX = vs.vpY = -1.0f;
  vs.vpHalfW = vs.vpHalfH = 1.0f;
  std::vector<ScreenVertex> screen(scene.corners.size());
  for (std::size_t i = 0; i < screen.size(); ++i) ToScreen(scene.corners[i], vs, screen[i]);
  std::vector<Triangle> triangles;
  std::vector<ExtraPlanes> extras(screen.size() / 3);
  triangles.reserve(screen.size() / 3);
  for (std::size_t i = 0; i + 2 < screen.size(); i += 3) {
    Triangle& t = triangles.emplace_back();
    if (!SetupTriangle(screen[i], screen[i + 1], screen[i + 2], ps, Cull::None, t, extras[i / 3])) {
      triangles.pop_back();
    }
  }
  for (int y0 = 0; y0 < kHeight; y0 += kTileSize) {
    for (int x0 = 0; x0 < kWidth; x0 += kTileSize) {
      const int x1 = std::min(x0 + kTileSize, kWidth), y1 = std::min(y0 + kTileSize, kHeight);
      std::vector<const Triangle*> list;
      for (const Triangle& t : triangles) {
        if (t.maxX >= x0 && t.minX < x1 && t.maxY >= y0 && t.minY < y1) list.push_back(&t);
      }
      if (general) {
        for (const Triangle* t : list) RasterizeTriangle(ps, *t, x0, y0, x1, y1);
      } else {
        RasterizeTile(ps, list.data(), list.size(), x0, y0, x1, y1, owed);
      }
    }
  }
  return out;
}

// Triangles at a few depths shared by many (0.5 is also stored on the
// right), some tilted, some not white (the general path, mid-tile), and
// repeated copies of one quad with other coordinates: more of them than one
// batch of the fast path holds, all tied at every pixel.
Scene Ties(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  const float levels[] = {0.25f, 0.5f, 0.5f, 0.75f};
  Scene s;
  for (int i = 0; i < 700; ++i) {
    const float size = i % 9 == 0 ? 120.0f : 25.0f;
    const float cx = unit(rng) * kWidth, cy = unit(rng) * kHeight;
    const float z = levels[i % 4];
    const bool tilted = i % 5 == 0;
    const float diffuse = i % 17 == 0 ? 0.5f : 1.0f;
    for (int k = 0; k < 3; ++k) {
      const float zk = tilted ? unit(rng) : z;
      s.corners.push_back(Corner(cx + (unit(rng) - 0.5f) * size, cy + (unit(rng) - 0.5f) * size, zk,
                                 0.5f + unit(rng), unit(rng) * 2, unit(rng) * 2, diffuse));
    }
  }
  for (int i = 0; i < 1400; ++i) {
    const float u = static_cast<float>(i) / 1400.0f, z = i % 2 ? 0.5f : 0.4f;
    const float diffuse = i % 600 == 550 ? 0.75f : 1.0f;
    const float x0 = 50, y0 = 30, x1 = 100, y1 = 70;
    s.corners.push_back(Corner(x0, y0, z, 1, u, 0, diffuse));
    s.corners.push_back(Corner(x1, y0, z, 1, u + 1, 0, diffuse));
    s.corners.push_back(Corner(x0, y1, z, 1, u, 1, diffuse));
    s.corners.push_back(Corner(x1, y0, z, 1, u + 1, 0, diffuse));
    s.corners.push_back(Corner(x1, y1, z, 1, u + 1, 1, diffuse));
    s.corners.push_back(Corner(x0, y1, z, 1, u, 1, diffuse));
  }
  return s;
}

// Sloped triangles crossing each other, in depth order and against it:
// many are hidden whole behind ones drawn earlier or later. Some reach tens
// of thousands of pixels away, some are slivers along a row: their edges
// step too far for 32 bits.
Scene Crossing(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Scene s;
  for (int i = 0; i < 900; ++i) {
    const float size = i % 7 == 0 ? 90.0f : 18.0f;
    const float cx = unit(rng) * kWidth, cy = unit(rng) * kHeight;
    const float base = i % 3 == 0 ? 1.0f - i / 900.0f : i / 900.0f;
    const float diffuse = i % 29 == 0 ? 0.25f : 1.0f;
    for (int k = 0; k < 3; ++k) {
      float x = cx + (unit(rng) - 0.5f) * size, y = cy + (unit(rng) - 0.5f) * size;
      if (i % 97 == 5 && k > 0) {  // far out
        x = cx + (unit(rng) - 0.5f) * 60000.0f, y = cy + (k == 1 ? 30000.0f : -30000.0f);
      } else if (i % 89 == 7) {  // a sliver across the target, barely sloped
        x = k == 0 ? -40.0f : (k == 1 ? kWidth + 40.0f : cx), y = cy + 0.01f * k;
      }
      s.corners.push_back(Corner(x, y, base * 0.9f + unit(rng) * 0.1f, 0.3f + unit(rng),
                                 unit(rng) * 3, unit(rng) * 3, diffuse));
    }
  }
  return s;
}

// Few small triangles, some repeated on the spot with other coordinates:
// ties in a tile that overlaps too little to be sorted.
Scene Sparse(std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Scene s;
  for (int i = 0; i < 60; ++i) {
    const float cx = unit(rng) * kWidth, cy = unit(rng) * kHeight;
    const float z = i % 2 ? 0.5f : 0.3f + 0.4f * unit(rng);
    float corners[3][2];
    for (auto& c : corners)
      c[0] = cx + (unit(rng) - 0.5f) * 16, c[1] = cy + (unit(rng) - 0.5f) * 16;
    for (int copy = 0; copy < (i % 3 ? 1 : 2); ++copy) {
      for (auto& c : corners) {
        s.corners.push_back(Corner(c[0], c[1], z, 1, unit(rng), unit(rng), i % 23 ? 1.0f : 0.5f));
      }
    }
  }
  return s;
}

struct OrderCase {
  const char* name;
  DWORD zfunc;
  bool zwrite;
  DWORD filter;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << c.name;
}

class RefTileOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RefTileOrderTest, LeavesWhatDrawingInOrderLeaves) {
  const OrderCase& c = GetParam();
  // Depths cleared to 0.5 as the tiles are drawn: the ties scenes' triangles
  // meet it exactly, some lie behind it; the sparse one leaves tiles without
  // a triangle of the general path.
  const auto half = static_cast<std::uint32_t>(0.5 * kScale + 0.5);
  const struct {
    Scene scene;
    int least;  // pixels drawn at least
    const std::uint32_t* owed;
  } scenes[] = {{Ties(1), kWidth * kHeight / 2, nullptr},
                {Ties(2), kWidth * kHeight / 2, nullptr},
                {Crossing(3), kWidth * kHeight / 2, nullptr},
                {Crossing(4), kWidth * kHeight / 2, nullptr},
                {Sparse(5), 500, nullptr},
                {Ties(6), kWidth * kHeight / 4, &half},
                {Crossing(7), kWidth * kHeight / 4, &half},
                {Sparse(8), 150, &half}};
  for (const auto& [scene, least, owed] : scenes) {
    const Target fast = Draw(scene, c.filter, c.zfunc, c.zwrite, false, owed);
    const Target general = Draw(scene, c.filter, c.zfunc, c.zwrite, true, owed);
    int colors = 0, depths = 0, drawn = 0;
    const std::vector<std::uint32_t> before =
        owed ? std::vector<std::uint32_t>(kWidth * kHeight, *owed) : StoredDepths();
    for (std::size_t i = 0; i < fast.color.size(); ++i) {
      colors += fast.color[i] != general.color[i];
      depths += fast.depth[i] != general.depth[i];
      drawn += general.color[i] != 0xFF000000u;
    }
    EXPECT_EQ(colors, 0);
    EXPECT_EQ(depths, 0);
    EXPECT_GT(drawn, least);
    if (c.zwrite) {
      EXPECT_NE(general.depth, before);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    DepthStates, RefTileOrderTest,
    ::testing::Values(OrderCase{"LessEqual", D3DCMP_LESSEQUAL, true, D3DTEXF_LINEAR},
                      OrderCase{"Less", D3DCMP_LESS, true, D3DTEXF_LINEAR},
                      OrderCase{"LessEqualNoWrites", D3DCMP_LESSEQUAL, false, D3DTEXF_LINEAR},
                      OrderCase{"LessNoWrites", D3DCMP_LESS, false, D3DTEXF_LINEAR},
                      OrderCase{"LessEqualPoint", D3DCMP_LESSEQUAL, true, D3DTEXF_POINT}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx::d3d8::ref
