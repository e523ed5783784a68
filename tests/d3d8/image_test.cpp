// Pixel-exact pictures drawn through the device API: coverage and fill rule,
// depth, clipping, culling, filtering, addressing, mip levels, texture
// coordinate sources, lighting and blending. Every case runs on each device
// type listed at the bottom; a type the system lacks is skipped.
#include <d3d8/d3d8.h>
#include <d3d8/live_objects.h>
#include <d3d8/pixel_memory.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "device_harness.h"
#include "draw_helpers.h"

namespace vx::d3d8test {
namespace {

using testsupport::DeviceHarness;
using testsupport::DeviceSpec;

constexpr std::uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00,
                        kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

struct ImageCase {
  const char* name;
  UINT width, height;
  D3DFORMAT format;
  std::function<void(IDirect3DDevice8*)> draw;
  std::vector<std::string> map;  // expected picture; empty when `check` decides
  std::map<char, std::uint32_t> legend;
  int tolerance = 0;
  bool withAlpha = false;
  std::function<::testing::AssertionResult(const std::vector<std::uint32_t>&)> check = nullptr;
};

void PrintTo(const ImageCase& c, std::ostream* os) {
  *os << c.name;
}

const std::map<char, std::uint32_t> kPrimaries = {
    {'.', kBlack}, {'R', kRed}, {'G', kGreen}, {'B', kBlue}, {'W', kWhite}};

void Flat(IDirect3DDevice8* d) {
  // Colour straight from the vertices, no depth unless a case asks for it.
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

void Additive(IDirect3DDevice8* d) {
  Flat(d);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

void Textured(IDirect3DDevice8* d, IDirect3DTexture8* texture) {
  Flat(d);
  d->SetTexture(0, texture);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  if (texture) texture->Release();  // the device keeps its own reference
}

std::vector<std::string> Repeat(const std::string& row, int n) {
  return std::vector<std::string>(static_cast<std::size_t>(n), row);
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A 2x1 texture, black then white, across an 8-pixel quad with u from 0 to uMax.
ImageCase Ramp(const char* name, DWORD filter, DWORD address, float uMax, std::string row,
               std::map<char, std::uint32_t> legend, int tolerance) {
  return {name,
          8,
          2,
          D3DFMT_X8R8G8B8,
          [=](IDirect3DDevice8* d) {
            Textured(d, MakeTexture(d, 2, 1, {{kBlack, kWhite}}));
            d->SetTextureStageState(0, D3DTSS_MAGFILTER, filter);
            d->SetTextureStageState(0, D3DTSS_MINFILTER, filter);
            d->SetTextureStageState(0, D3DTSS_ADDRESSU, address);
            d->SetTextureStageState(0, D3DTSS_ADDRESSV, address);
            Draw(d, kTlFvf, D3DPT_TRIANGLELIST, Rect(0, 0, 8, 2, 0, kWhite, 0, 0, uMax, 1), 2);
          },
          Repeat(row, 2),
          legend,
          tolerance};
}

// An 8x8 texture with four levels (red, green, blue, white) on a quad of
// `size` pixels.
ImageCase Mip(const char* name, DWORD mipFilter, float size, char expected) {
  std::vector<std::string> map;
  for (int y = 0; y < 8; ++y) {
    std::string row;
    for (int x = 0; x < 8; ++x) row += (x < size && y < size) ? expected : '.';
    map.push_back(row);
  }
  return {name,
          8,
          8,
          D3DFMT_X8R8G8B8,
          [=](IDirect3DDevice8* d) {
            std::vector<std::vector<std::uint32_t>> levels;
            const std::uint32_t colors[4] = {kRed, kGreen, kBlue, kWhite};
            for (int l = 0, s = 8; l < 4; ++l, s /= 2) {
              levels.emplace_back(static_cast<std::size_t>(s * s), colors[l]);
            }
            Textured(d, MakeTexture(d, 8, 8, levels));
            d->SetTextureStageState(0, D3DTSS_MIPFILTER, mipFilter);
            Draw(d, kTlFvf, D3DPT_TRIANGLELIST, Rect(0, 0, size, size, 0, kWhite), 2);
          },
          map,
          kPrimaries};
}

// A quad in front of the camera (identity transforms) whose corners carry
// position, normal and texture coordinates that all map the 2x2 texture
// red/green over blue/white onto the four quadrants of a 7x7 target.
ImageCase Source(const char* name, DWORD index, bool transform, bool reflectionNormals) {
  return {name,
          7,
          7,
          D3DFMT_X8R8G8B8,
          [=](IDirect3DDevice8* d) {
            Textured(d, MakeTexture(d, 2, 2, {{kRed, kGreen, kBlue, kWhite}}));
            d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, index);
            if (transform) {
              D3DMATRIX m = Identity();
              m._11 = 0.5f;
              m._22 = -0.5f;
              m._41 = 0.5f;
              m._42 = 0.5f;
              d->SetTransform(D3DTS_TEXTURE0, &m);
              d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
            }
            auto vertex = [&](float x, float y, float u, float v) {
              NormalVertex n{x, y, 0.5f, x, y, 0, u, v};
              if (reflectionNormals) n.nx = 0, n.ny = 0, n.nz = -1;
              return n;
            };
            std::vector<NormalVertex> quad = {vertex(-1, 1, 0, 0), vertex(1, 1, 1, 0),
                                              vertex(1, -1, 1, 1), vertex(-1, 1, 0, 0),
                                              vertex(1, -1, 1, 1), vertex(-1, -1, 0, 1)};
            Draw(d, kNormalFvf, D3DPT_TRIANGLELIST, quad, 2);
          },
          Concat(Repeat("RRRRGGG", 4), Repeat("BBBBWWW", 3)),
          kPrimaries};
}

// Two triangles, clockwise red on the left and counter-clockwise green on the right.
ImageCase Culling(const char* name, DWORD mode, std::vector<std::string> map) {
  return {name,
          8,
          4,
          D3DFMT_X8R8G8B8,
          [=](IDirect3DDevice8* d) {
            Flat(d);
            d->SetRenderState(D3DRS_CULLMODE, mode);
            std::vector<TlVertex> v = {{0, 0, 0, 1, kRed, 0, 0},   {4, 0, 0, 1, kRed, 0, 0},
                                       {0, 4, 0, 1, kRed, 0, 0},   {4, 0, 0, 1, kGreen, 0, 0},
                                       {4, 4, 0, 1, kGreen, 0, 0}, {8, 0, 0, 1, kGreen, 0, 0}};
            Draw(d, kTlFvf, D3DPT_TRIANGLELIST, v, 2);
          },
          map,
          kPrimaries};
}

// A full-target quad lit without lights: emissive + ambient level x ambient.
ImageCase Lit(const char* name, BOOL lighting, DWORD ambientSource, std::uint32_t expected) {
  return {name,
          4,
          4,
          D3DFMT_A8R8G8B8,
          [=](IDirect3DDevice8* d) {
            Flat(d);
            d->SetRenderState(D3DRS_LIGHTING, lighting);
            d->SetRenderState(D3DRS_AMBIENT, 0x00808080);
            d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, ambientSource);
            D3DMATERIAL8 m{};
            m.Diffuse = {1, 1, 1, 1};
            m.Ambient = {0, 1, 0, 1};
            m.Emissive = {0, 0, 0.25f, 0};
            d->SetMaterial(&m);
            const DWORD c = 0x80FF0000;
            std::vector<ColorVertex> v = {{-1, 1, 0.5f, c}, {1, 1, 0.5f, c},  {1, -1, 0.5f, c},
                                          {-1, 1, 0.5f, c}, {1, -1, 0.5f, c}, {-1, -1, 0.5f, c}};
            Draw(d, kColorFvf, D3DPT_TRIANGLELIST, v, 2);
          },
          Repeat("xxxx", 4),
          {{'x', expected}},
          1,
          true};
}

// A 1x1 texture of `format` holding `bytes`, sampled across a 2x2 target
// with its alpha: the texel as the device reads it.
ImageCase TexelFormat(const char* name, D3DFORMAT format, std::vector<std::uint8_t> bytes,
                      std::uint32_t expected) {
  return {name,
          2,
          2,
          D3DFMT_A8R8G8B8,
          [=](IDirect3DDevice8* d) {
            IDirect3DTexture8* t = nullptr;
            if (FAILED(d->CreateTexture(1, 1, 1, 0, format, D3DPOOL_MANAGED, &t))) return;
            D3DLOCKED_RECT locked{};
            if (SUCCEEDED(t->LockRect(0, &locked, nullptr, 0))) {
              std::memcpy(locked.pBits, bytes.data(), bytes.size());
              t->UnlockRect(0);
            }
            Textured(d, t);
            d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            Draw(d, kTlFvf, D3DPT_TRIANGLELIST, Rect(0, 0, 2, 2, 0, kWhite), 2);
          },
          Repeat("xx", 2),
          {{'x', expected}},
          0,
          true};
}

// A grid of cells whose inner corners are moved by a fixed pseudo-random
// amount (little enough that every cell stays convex), cut into triangles
// along alternating diagonals. Drawn additively
// with a small value, a fill rule that loses or doubles a pixel on any shared
// edge shows as a pixel that is not exactly that value.
std::vector<TlVertex> JitteredGrid(int width, int height, int cells, DWORD color) {
  std::uint32_t seed = 12345;
  auto jitter = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f - 0.5f;  // -0.5 .. 0.5
  };
  const float cw = static_cast<float>(width) / cells, ch = static_cast<float>(height) / cells;
  std::vector<std::vector<TlVertex>> p(cells + 1, std::vector<TlVertex>(cells + 1));
  for (int j = 0; j <= cells; ++j) {
    for (int i = 0; i <= cells; ++i) {
      float x = i * cw, y = j * ch;
      if (i > 0 && i < cells) x += jitter() * cw * 0.3f;
      if (j > 0 && j < cells) y += jitter() * ch * 0.3f;
      p[j][i] = TlVertex{x, y, 0, 1, color, 0, 0};
    }
  }
  std::vector<TlVertex> v;
  for (int j = 0; j < cells; ++j) {
    for (int i = 0; i < cells; ++i) {
      const TlVertex &a = p[j][i], &b = p[j][i + 1], &c = p[j + 1][i + 1], &d = p[j + 1][i];
      if ((i + j) & 1) {
        v.insert(v.end(), {a, b, c, a, c, d});
      } else {
        v.insert(v.end(), {a, b, d, b, c, d});
      }
    }
  }
  return v;
}

::testing::AssertionResult AllPixelsAre(const std::vector<std::uint32_t>& p, std::uint32_t want) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    if ((p[i] & 0xFFFFFF) != (want & 0xFFFFFF)) {
      return ::testing::AssertionFailure() << "pixel " << i << " is " << std::hex << p[i];
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<ImageCase> Cases() {
  std::vector<ImageCase> cases;

  // Shared edges: two triangles of a quad, and a fan of eight around an
  // off-centre point, drawn additively, touch every pixel exactly once.
  cases.push_back({"QuadCoversEachPixelOnce",
                   8,
                   8,
                   D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     Additive(d);
                     Draw(d, kTlFvf, D3DPT_TRIANGLELIST, Rect(0, 0, 8, 8, 0, 0xFF404040), 2);
                   },
                   Repeat("xxxxxxxx", 8),
                   {{'x', 0xFF404040}}});
  cases.push_back({"FanCoversEachPixelOnce",
                   8,
                   8,
                   D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     Additive(d);
                     const DWORD c = 0xFF404040;
                     std::vector<TlVertex> fan = {
                         {4.3f, 3.7f, 0, 1, c, 0, 0}, {0, 0, 0, 1, c, 0, 0},
                         {5.1f, 0, 0, 1, c, 0, 0},    {8, 0, 0, 1, c, 0, 0},
                         {8, 2.6f, 0, 1, c, 0, 0},    {8, 8, 0, 1, c, 0, 0},
                         {2.5f, 8, 0, 1, c, 0, 0},    {0, 8, 0, 1, c, 0, 0},
                         {0, 3.3f, 0, 1, c, 0, 0},    {0, 0, 0, 1, c, 0, 0}};
                     Draw(d, kTlFvf, D3DPT_TRIANGLEFAN, fan, 8);
                   },
                   Repeat("xxxxxxxx", 8),
                   {{'x', 0xFF404040}}});
  // Pixel centres sit on integer coordinates; the top and left edges own them.
  cases.push_back({"TopLeftRule",
                   8,
                   5,
                   D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     Flat(d);
                     std::vector<TlVertex> v = {{0, 0, 0, 1, kWhite, 0, 0},
                                                {4, 0, 0, 1, kWhite, 0, 0},
                                                {0, 4, 0, 1, kWhite, 0, 0}};
                     Draw(d, kTlFvf, D3DPT_TRIANGLELIST, v, 1);
                   },
                   {"WWWW....", "WWW.....", "WW......", "W.......", "........"},
                   kPrimaries});
  // Depth: the nearer quad wins whatever the drawing order.
  cases.push_back({"DepthOrdering", 8, 2, D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     Flat(d);
                     d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
                     auto quads = Rect(0, 0, 6, 2, 0.6f, kRed);
                     for (auto v : Rect(2, 0, 8, 2, 0.3f, kGreen)) quads.push_back(v);
                     for (auto v : Rect(0, 0, 8, 2, 0.9f, kBlue)) quads.push_back(v);
                     Draw(d, kTlFvf, D3DPT_TRIANGLELIST, quads, 6);
                   },
                   Repeat("RRGGGGGG", 2), kPrimaries});
  // The near plane cuts a quad whose left half lies behind it (z < 0).
  cases.push_back({"NearPlaneCutsQuad", 8, 2, D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     Flat(d);
                     d->SetRenderState(D3DRS_LIGHTING, FALSE);
                     std::vector<ColorVertex> v = {{-1, 1, -1, kWhite}, {1, 1, 1, kWhite},
                                                   {1, -1, 1, kWhite},  {-1, 1, -1, kWhite},
                                                   {1, -1, 1, kWhite},  {-1, -1, -1, kWhite}};
                     Draw(d, kColorFvf, D3DPT_TRIANGLELIST, v, 2);
                   },
                   Repeat("....WWWW", 2), kPrimaries});
  // A floor triangle with one corner behind the camera: what is left is the
  // trapezoid between the far edge (z = 2) and the near plane (z = 1).
  cases.push_back({"NearPlaneCutsPerspectiveTriangle", 16, 16, D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     Flat(d);
                     d->SetRenderState(D3DRS_LIGHTING, FALSE);
                     d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
                     D3DMATRIX proj = PerspectiveFovLH(3.14159265f / 2, 1, 1, 100);
                     d->SetTransform(D3DTS_PROJECTION, &proj);
                     std::vector<ColorVertex> v = {
                         {-1, -1, 2, kWhite}, {1, -1, 2, kWhite}, {0, -1, -5, kWhite}};
                     Draw(d, kColorFvf, D3DPT_TRIANGLELIST, v, 1);
                   },
                   Concat(Repeat("................", 12), {"....WWWWWWWW....", "....WWWWWWWWW...",
                                                           "...WWWWWWWWWWW..", "..WWWWWWWWWWWWW."}),
                   kPrimaries});
  cases.push_back(Culling("CullCounterClockwiseByDefault", D3DCULL_CCW,
                          {"RRRR....", "RRR.....", "RR......", "R......."}));
  cases.push_back(
      Culling("CullClockwise", D3DCULL_CW, {"....GGGG", "....GGG.", "....GG..", "....G..."}));
  cases.push_back(
      Culling("CullNone", D3DCULL_NONE, {"RRRRGGGG", "RRR.GGG.", "RR..GG..", "R...G..."}));

  cases.push_back(
      Ramp("PointFilter", D3DTEXF_POINT, D3DTADDRESS_CLAMP, 1, "....WWWW", kPrimaries, 0));
  cases.push_back(Ramp(
      "LinearFilter", D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, 1, "...abcWW",
      {{'.', kBlack}, {'a', 0xFF404040}, {'b', 0xFF808080}, {'c', 0xFFBFBFBF}, {'W', kWhite}}, 1));
  cases.push_back(
      Ramp("WrapAddressing", D3DTEXF_POINT, D3DTADDRESS_WRAP, 2, "..WW..WW", kPrimaries, 0));
  cases.push_back(Ramp(
      "LinearFilterWraps", D3DTEXF_LINEAR, D3DTADDRESS_WRAP, 1, "ba.abcWc",
      {{'.', kBlack}, {'a', 0xFF404040}, {'b', 0xFF808080}, {'c', 0xFFBFBFBF}, {'W', kWhite}}, 1));
  cases.push_back(
      Ramp("MirrorAddressing", D3DTEXF_POINT, D3DTADDRESS_MIRROR, 2, "..WWWW..", kPrimaries, 0));
  cases.push_back(
      Ramp("ClampAddressing", D3DTEXF_POINT, D3DTADDRESS_CLAMP, 2, "..WWWWWW", kPrimaries, 0));

  // Two texels per pixel pick level 1; magnified, level 0 stays.
  cases.push_back(Mip("MipNoneUsesLevel0", D3DTEXF_NONE, 4, 'R'));
  cases.push_back(Mip("MipPointPicksLevel1", D3DTEXF_POINT, 4, 'G'));
  cases.push_back(Mip("MipLinearAtExactLevel", D3DTEXF_LINEAR, 4, 'G'));
  cases.push_back(Mip("MipMagnifiedUsesLevel0", D3DTEXF_POINT, 16, 'R'));

  cases.push_back(Source("TexCoordPassthru", 0, false, false));
  cases.push_back(Source("TexCoordCameraNormal", D3DTSS_TCI_CAMERASPACENORMAL, true, false));
  cases.push_back(Source("TexCoordCameraPosition", D3DTSS_TCI_CAMERASPACEPOSITION, true, false));
  cases.push_back(
      Source("TexCoordCameraReflection", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR, true, true));

  // The mirror's sphere map: a square facing the camera, normals towards it,
  // shows the picture's centre (red within blue) in its middle.
  cases.push_back(
      {"SphereMapShowsCentreTexel",
       16,
       16,
       D3DFMT_X8R8G8B8,
       [](IDirect3DDevice8* d) {
         std::vector<std::uint32_t> picture(16, kBlue);
         for (int y = 1; y < 3; ++y) {
           for (int x = 1; x < 3; ++x) picture[static_cast<std::size_t>(y * 4 + x)] = kRed;
         }
         IDirect3DTexture8* t = MakeTexture(d, 4, 4, {picture});
         d->SetTexture(0, t);
         t->Release();
         d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
         d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
         d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
         D3DMATERIAL8 m{};
         m.Diffuse = m.Ambient = {1, 1, 1, 1};
         d->SetMaterial(&m);
         D3DMATRIX proj = PerspectiveFovLH(0.7853982f, 1, 1, 9000);
         d->SetTransform(D3DTS_PROJECTION, &proj);
         D3DMATRIX view = Identity();
         view._43 = 250;
         d->SetTransform(D3DTS_VIEW, &view);
         d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
         d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
         d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
         d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
         d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
         D3DMATRIX sphere = Identity();
         sphere._11 = 0.5f;
         sphere._22 = -0.5f;
         sphere._41 = 0.5f;
         sphere._42 = 0.5f;
         d->SetTransform(D3DTS_TEXTURE0, &sphere);
         d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
         d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
         auto v = [](float x, float y) { return NormalVertex{x, y, 0, 0, 0, -1, 0, 0}; };
         std::vector<NormalVertex> quad = {v(-50, 50), v(50, 50),  v(50, -50),
                                           v(-50, 50), v(50, -50), v(-50, -50)};
         Draw(d, kNormalFvf, D3DPT_TRIANGLELIST, quad, 2);
       },
       {},
       {},
       0,
       false,
       [](const std::vector<std::uint32_t>& p) -> ::testing::AssertionResult {
         for (int y = 6; y <= 9; ++y) {
           for (int x = 6; x <= 9; ++x) {
             if ((p[static_cast<std::size_t>(y * 16 + x)] & 0xFFFFFF) != 0xFF0000) {
               return ::testing::AssertionFailure()
                      << "pixel " << x << "," << y << " is " << std::hex << p[y * 16 + x];
             }
           }
         }
         if ((p[0] & 0xFFFFFF) != 0) return ::testing::AssertionFailure() << "corner drawn";
         return ::testing::AssertionSuccess();
       }});

  cases.push_back(Lit("LitByAmbientAndEmissive", TRUE, D3DMCS_MATERIAL, 0x80008040));
  cases.push_back(Lit("AmbientFromVertexColour", TRUE, D3DMCS_COLOR1, 0x80800040));
  cases.push_back(Lit("UnlitUsesVertexColour", FALSE, D3DMCS_MATERIAL, 0x80FF0000));

  cases.push_back({"AlphaBlending",
                   4,
                   4,
                   D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     d->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1, 0);
                     Flat(d);
                     d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                     d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                     d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                     Draw(d, kTlFvf, D3DPT_TRIANGLELIST, Rect(0, 0, 4, 4, 0, 0x80FF0000), 2);
                   },
                   Repeat("xxxx", 4),
                   {{'x', 0xFF80007F}},
                   1});
  // An X8R8G8B8 level handed its pixels as opaque samples them as they are;
  // once written through a lock (here with a fourth byte of 0), its alpha
  // is opaque again. Blending by the texture's alpha shows either mistake.
  cases.push_back({"AdoptedOpaqueLevelThenWrittenOver", 4, 2, D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     d->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1, 0);
                     IDirect3DTexture8* t = nullptr;
                     ASSERT_EQ(d->CreateTexture(1, 1, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t),
                               D3D_OK);
                     d3d8::PixelMemory red = d3d8::PixelMemory::Allocate(4, false);
                     const std::uint32_t opaqueRed = kRed;
                     std::memcpy(red.data(), &opaqueRed, 4);
                     ASSERT_TRUE(d3d8::AdoptTextureLevel(t, 0, red, true));
                     t->AddRef();
                     Textured(d, t);
                     d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
                     d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
                     d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
                     d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
                     Draw(d, kTlFvf, D3DPT_TRIANGLELIST, Rect(0, 0, 2, 2, 0, kWhite), 2);
                     D3DLOCKED_RECT locked{};
                     ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
                     const std::uint32_t greenWithoutAlpha = 0x0000FF00;
                     std::memcpy(locked.pBits, &greenWithoutAlpha, 4);
                     t->UnlockRect(0);
                     Draw(d, kTlFvf, D3DPT_TRIANGLELIST, Rect(2, 0, 4, 2, 0, kWhite), 2);
                     d->SetTexture(0, nullptr);
                     t->Release();
                   },
                   Repeat("RRGG", 2), kPrimaries});
  // 16-bit targets: without dithering every pixel rounds alike; with it they
  // vary and average out to the colour asked for.
  cases.push_back({"SixteenBitWithoutDither",
                   8,
                   8,
                   D3DFMT_R5G6B5,
                   [](IDirect3DDevice8* d) {
                     Flat(d);
                     Draw(d, kTlFvf, D3DPT_TRIANGLELIST, Rect(0, 0, 8, 8, 0, 0xFF808080), 2);
                   },
                   Repeat("xxxxxxxx", 8),
                   {{'x', 0xFF848284}}});
  cases.push_back({"SixteenBitDithered",
                   8,
                   8,
                   D3DFMT_R5G6B5,
                   [](IDirect3DDevice8* d) {
                     Flat(d);
                     d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
                     Draw(d, kTlFvf, D3DPT_TRIANGLELIST, Rect(0, 0, 8, 8, 0, 0xFF808080), 2);
                   },
                   {},
                   {},
                   0,
                   false,
                   [](const std::vector<std::uint32_t>& p) -> ::testing::AssertionResult {
                     double sum = 0;
                     bool varies = false;
                     for (std::uint32_t c : p) {
                       sum += (c >> 16) & 255;
                       varies |= c != p[0];
                     }
                     const double mean = sum / static_cast<double>(p.size());
                     if (!varies) return ::testing::AssertionFailure() << "no dithering";
                     if (std::fabs(mean - 128.0) > 2.0)
                       return ::testing::AssertionFailure() << "mean " << mean;
                     return ::testing::AssertionSuccess();
                   }});
  // Colours between the corners: Gouraud, and perspective-correct when the
  // corners lie at different depths (right side four times as far).
  cases.push_back({"GouraudRamp",
                   8,
                   1,
                   D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     Flat(d);
                     std::vector<TlVertex> v = {
                         {0, 0, 0, 1, kBlack, 0, 0}, {8, 0, 0, 1, kWhite, 0, 0},
                         {8, 1, 0, 1, kWhite, 0, 0}, {0, 0, 0, 1, kBlack, 0, 0},
                         {8, 1, 0, 1, kWhite, 0, 0}, {0, 1, 0, 1, kBlack, 0, 0}};
                     Draw(d, kTlFvf, D3DPT_TRIANGLELIST, v, 2);
                   },
                   {"01234567"},
                   {{'0', 0xFF000000},
                    {'1', 0xFF202020},
                    {'2', 0xFF404040},
                    {'3', 0xFF606060},
                    {'4', 0xFF808080},
                    {'5', 0xFF9F9F9F},
                    {'6', 0xFFBFBFBF},
                    {'7', 0xFFDFDFDF}},
                   1});
  cases.push_back({"PerspectiveCorrectColour",
                   8,
                   1,
                   D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     Flat(d);
                     const float q = 0.25f;
                     std::vector<TlVertex> v = {
                         {0, 0, 0, 1, kBlack, 0, 0}, {8, 0, 0, q, kWhite, 0, 0},
                         {8, 1, 0, q, kWhite, 0, 0}, {0, 0, 0, 1, kBlack, 0, 0},
                         {8, 1, 0, q, kWhite, 0, 0}, {0, 1, 0, 1, kBlack, 0, 0}};
                     Draw(d, kTlFvf, D3DPT_TRIANGLELIST, v, 2);
                   },
                   {"01234567"},
                   {{'0', 0xFF000000},
                    {'1', 0xFF090909},
                    {'2', 0xFF141414},
                    {'3', 0xFF212121},
                    {'4', 0xFF333333},
                    {'5', 0xFF4B4B4B},
                    {'6', 0xFF6D6D6D},
                    {'7', 0xFFA2A2A2}},
                   1});
  cases.push_back({"FlatShadingTakesTheFirstVertex",
                   4,
                   4,
                   D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     Flat(d);
                     d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
                     std::vector<TlVertex> v = {
                         {0, 0, 0, 1, kRed, 0, 0},   {4, 0, 0, 1, kGreen, 0, 0},
                         {4, 4, 0, 1, kBlue, 0, 0},  {0, 0, 0, 1, kWhite, 0, 0},
                         {4, 4, 0, 1, kGreen, 0, 0}, {0, 4, 0, 1, kBlue, 0, 0}};
                     Draw(d, kTlFvf, D3DPT_TRIANGLELIST, v, 2);
                   },
                   {"RRRR", "WRRR", "WWRR", "WWWR"},
                   kPrimaries});
  // Two-component coordinates meet the texture matrix as (u, v, 1, 0): the
  // third row translates them.
  cases.push_back({"TextureTransformOfTwoComponents", 7, 7, D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     Textured(d, MakeTexture(d, 2, 2, {{kRed, kGreen, kBlue, kWhite}}));
                     D3DMATRIX m = Identity();
                     m._31 = 0.5f;
                     d->SetTransform(D3DTS_TEXTURE0, &m);
                     d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
                     Draw(d, kTlFvf, D3DPT_TRIANGLELIST, Rect(0, 0, 7, 7, 0, kWhite), 2);
                   },
                   Concat(Repeat("GGGGRRR", 4), Repeat("WWWWBBB", 3)), kPrimaries});

  // Each texture format as the sampler reads it.
  cases.push_back(
      TexelFormat("TexelA8R8G8B8", D3DFMT_A8R8G8B8, {0x33, 0x22, 0x11, 0x80}, 0x80112233));
  cases.push_back(
      TexelFormat("TexelX8R8G8B8", D3DFMT_X8R8G8B8, {0x33, 0x22, 0x11, 0x00}, 0xFF112233));
  cases.push_back(TexelFormat("TexelR5G6B5", D3DFMT_R5G6B5, {0x1F, 0xF8}, 0xFFFF00FF));
  cases.push_back(TexelFormat("TexelX1R5G5B5", D3DFMT_X1R5G5B5, {0xE0, 0x03}, 0xFF00FF00));
  cases.push_back(TexelFormat("TexelA1R5G5B5", D3DFMT_A1R5G5B5, {0x00, 0x7C}, 0x00FF0000));
  cases.push_back(TexelFormat("TexelA4R4G4B4", D3DFMT_A4R4G4B4, {0x21, 0x84}, 0x88442211));
  cases.push_back(TexelFormat("TexelL8", D3DFMT_L8, {0x40}, 0xFF404040));
  cases.push_back(TexelFormat("TexelA8", D3DFMT_A8, {0x40}, 0x40000000));
  cases.push_back({"JitteredMeshCoversEachPixelOnce",
                   37,
                   29,
                   D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     Additive(d);
                     d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
                     auto v = JitteredGrid(37, 29, 9, 0xFF101010);
                     Draw(d, kTlFvf, D3DPT_TRIANGLELIST, v, static_cast<UINT>(v.size() / 3));
                   },
                   {},
                   {},
                   0,
                   false,
                   [](const std::vector<std::uint32_t>& p) { return AllPixelsAre(p, 0x101010); }});
  // Corners far outside the screen, at infinity or not numbers at all: the
  // sane triangle still covers its pixels once and nothing else is drawn.
  cases.push_back(
      {"WildVerticesAreHarmless",
       8,
       8,
       D3DFMT_X8R8G8B8,
       [](IDirect3DDevice8* d) {
         Additive(d);
         d->SetRenderState(D3DRS_LIGHTING, FALSE);
         d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
         const float inf = std::numeric_limits<float>::infinity();
         const float nan = std::numeric_limits<float>::quiet_NaN();
         const DWORD c = 0xFF101010;
         std::vector<ColorVertex> v = {
             {-1, 1, 0.5f, c}, {3e9f, 1, 0.5f, c}, {-1, -3e9f, 0.5f, c}, {nan, 0, 0.5f, c},
             {1, 1, 0.5f, c},  {0, -1, 0.5f, c},   {inf, inf, 0.5f, c},  {-inf, 0, 0.5f, c},
             {0, 1, 0.5f, c},  {-1, 1, -1e30f, c}, {1, 1, 1e30f, c},     {1, -1, 0.5f, c}};
         Draw(d, kColorFvf, D3DPT_TRIANGLELIST, v, 4);
       },
       {},
       {},
       0,
       false,
       [](const std::vector<std::uint32_t>& p) -> ::testing::AssertionResult {
         // The first triangle covers the whole target exactly once; the
         // far-flung depth of the last one puts it past the far plane
         // except for a sliver, and nothing may reach 0x20 or more.
         for (std::size_t i = 0; i < p.size(); ++i) {
           const std::uint32_t g = (p[i] >> 8) & 255;
           if (g < 0x10 || g >= 0x30) {
             return ::testing::AssertionFailure() << "pixel " << i << " is " << std::hex << p[i];
           }
         }
         return ::testing::AssertionSuccess();
       }});
  // A floor of many triangles reaching behind the camera: cut at the near
  // plane, its shared edges still meet without gaps or overlaps.
  cases.push_back({"ClippedFloorCoversEachPixelOnce",
                   24,
                   24,
                   D3DFMT_X8R8G8B8,
                   [](IDirect3DDevice8* d) {
                     Additive(d);
                     d->SetRenderState(D3DRS_LIGHTING, FALSE);
                     d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
                     D3DMATRIX proj = PerspectiveFovLH(3.14159265f / 2, 1, 1, 1000);
                     d->SetTransform(D3DTS_PROJECTION, &proj);
                     std::vector<ColorVertex> v;
                     constexpr int n = 7;
                     auto at = [](int i, int j) {
                       // x from -60 to 60, z from -9 to 45, a little uneven.
                       return ColorVertex{-60.0f + 120.0f * i / n + 0.37f * (j % 3), -1.0f,
                                          -9.0f + 54.0f * j / n + 0.21f * (i % 2), 0xFF101010};
                     };
                     for (int j = 0; j < n; ++j) {
                       for (int i = 0; i < n; ++i) {
                         v.insert(v.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                            at(i + 1, j + 1), at(i, j + 1)});
                       }
                     }
                     Draw(d, kColorFvf, D3DPT_TRIANGLELIST, v, static_cast<UINT>(v.size() / 3));
                   },
                   {},
                   {},
                   0,
                   false,
                   [](const std::vector<std::uint32_t>& p) -> ::testing::AssertionResult {
                     for (std::size_t i = 0; i < p.size(); ++i) {
                       const std::uint32_t g = (p[i] >> 8) & 255;
                       if (g != 0 && g != 0x10) {
                         return ::testing::AssertionFailure()
                                << "pixel " << i << " is " << std::hex << p[i];
                       }
                       // Everything below the floor's far edge is floor; the sky stays empty.
                       const std::size_t row = i / 24;
                       if (row >= 13 && g != 0x10)
                         return ::testing::AssertionFailure() << "gap at " << i;
                       if (row <= 11 && g != 0)
                         return ::testing::AssertionFailure() << "sky at " << i;
                     }
                     return ::testing::AssertionSuccess();
                   }});
  return cases;
}

class ImageTest : public ::testing::TestWithParam<std::tuple<D3DDEVTYPE, ImageCase>> {};

TEST_P(ImageTest, DrawsExpectedPicture) {
  const auto& [type, c] = GetParam();
  const long liveBefore = LiveObjectCount();
  {
    DeviceHarness h;
    DeviceSpec spec;
    spec.type = type;
    spec.width = c.width;
    spec.height = c.height;
    spec.backBufferFormat = c.format;
    HRESULT hr = h.Open(spec);
    if (hr == D3DERR_NOTAVAILABLE) GTEST_SKIP() << "device type not available";
    ASSERT_EQ(hr, D3D_OK);
    ASSERT_EQ(h.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1, 0),
              D3D_OK);
    c.draw(h.device);
    const auto pixels = h.ReadBackBuffer();
    if (c.check) {
      EXPECT_TRUE(c.check(pixels));
    } else {
      EXPECT_TRUE(MatchesMap(pixels, c.width, c.map, c.legend, c.tolerance, c.withAlpha));
    }
  }
  EXPECT_EQ(LiveObjectCount(), liveBefore);
}

std::string CaseName(const ::testing::TestParamInfo<ImageTest::ParamType>& info) {
  const D3DDEVTYPE type = std::get<0>(info.param);
  return std::string(type == D3DDEVTYPE_REF ? "Ref" : "Hal") + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Devices, ImageTest,
                         ::testing::Combine(::testing::Values(D3DDEVTYPE_REF, D3DDEVTYPE_HAL),
                                            ::testing::ValuesIn(Cases())),
                         CaseName);

}  // namespace
}  // namespace vx::d3d8test
