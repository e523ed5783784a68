// The reference device's pipeline, resolved once per draw from device state:
// what the vertex stage computes and how the pixels of a span are shaded.
// Nothing here is looked up per pixel; every choice is a field read once per
// span or a function picked per draw.
#pragma once

#include <d3d8/d3d8.h>

#include <cstdint>

#include "../src/vertex_format.h"

namespace vx::d3d8::ref {

constexpr int kStages = 2;                   // texture stages the pipeline blends
constexpr int kAttrs = 4 + 4 + 2 * kStages;  // diffuse, specular, (u, v) per stage
constexpr int kDiffuse = 0;
constexpr int kSpecular = 4;
constexpr int kTex = 8;
constexpr int kTileSize = 64;  // screen tiles that workers share; also the longest span
constexpr int kMaxLevels = 16;

// Row-vector 4x4 matrix, as the device API stores them.
struct Mat4 {
  float m[4][4];
};

// A vertex after transformation, in clip space (D3D: 0 <= z <= w).
struct ClipVertex {
  float pos[4];
  float attr[kAttrs];
  std::uint32_t outcode;  // clip planes it is outside of
};

// How a stage gets its texture coordinates.
struct TexCoordSource {
  enum Kind { Passthru, CameraNormal, CameraPosition, CameraReflection } kind = Passthru;
  int set = 0;             // coordinate set for Passthru
  bool transform = false;  // apply `matrix`
  bool projected = false;
  int count = 2;  // components the transform produces
  Mat4 matrix{};
};

struct VertexState {
  VertexLayout layout;
  Mat4 worldViewProj{};
  Mat4 worldView{};
  float normalMatrix[3][3]{};  // inverse transpose of worldView's upper 3x3
  bool normalize = false;
  bool lighting = false;
  bool localViewer = true;
  // Lighting without lights: emissive + ambient level x ambient, alpha of diffuse.
  // Each colour comes from the material or from a vertex colour (0 diffuse, 1 specular).
  int diffuseFrom = -1, ambientFrom = -1, emissiveFrom = -1, specularFrom = -1;
  float materialDiffuse[4]{}, materialAmbient[4]{}, materialEmissive[4]{}, materialSpecular[4]{};
  float ambientLevel[4]{};
  bool flat = false;
  int stageCount = 0;  // stages whose coordinates are needed
  TexCoordSource tex[kStages];
  // Viewport mapping.
  float vpX = 0, vpY = 0, vpHalfW = 1, vpHalfH = 1, minZ = 0, maxZ = 1;
  float guard = 1;  // guard band, in units of the viewport's half size
};

// One texture level as the sampler sees it: packed A8R8G8B8.
struct SamplerLevel {
  const std::uint32_t* texels = nullptr;
  int width = 0;
  int height = 0;
};

struct SamplerState {
  SamplerLevel levels[kMaxLevels];
  int levelCount = 0;
  int firstLevel = 0;  // MAXMIPLEVEL: the most detailed level used
  DWORD magFilter = D3DTEXF_POINT;
  DWORD minFilter = D3DTEXF_POINT;
  DWORD mipFilter = D3DTEXF_NONE;
  DWORD addressU = D3DTADDRESS_WRAP;
  DWORD addressV = D3DTADDRESS_WRAP;
  float lodBias = 0;
  bool needsLod = false;  // filters differ by distance, or mip levels are used
};

struct StageState {
  DWORD colorOp = D3DTOP_DISABLE, colorArg1 = D3DTA_TEXTURE, colorArg2 = D3DTA_CURRENT;
  DWORD alphaOp = D3DTOP_DISABLE, alphaArg1 = D3DTA_TEXTURE, alphaArg2 = D3DTA_CURRENT;
  bool textured = false;
  SamplerState sampler;
};

struct PixelState {
  // Colour target.
  std::uint8_t* color = nullptr;
  std::size_t colorPitch = 0;
  D3DFORMAT colorFormat = D3DFMT_X8R8G8B8;
  // Depth target (null without depth testing and writing).
  std::uint32_t* depth = nullptr;
  std::size_t depthPitch = 0;  // in values
  double depthScale = 0;       // depth 1.0 in stored units
  // Pixels that may be written: the viewport within the target, max exclusive.
  int clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;

  bool depthTest = false;
  DWORD depthFunc = D3DCMP_LESSEQUAL;
  bool depthWrite = false;
  bool alphaTest = false;
  DWORD alphaFunc = D3DCMP_ALWAYS;
  float alphaRef = 0;
  bool blend = false;
  DWORD srcBlend = D3DBLEND_ONE, destBlend = D3DBLEND_ZERO;
  bool dither = false;
  bool specularAdd = false;
  float textureFactor[4]{};
  bool writeColor = true;

  int stageCount = 0;  // enabled stages
  StageState stages[kStages];
  bool needsSpecular = false;
  // One stage that shows its texture modulated by the diffuse colour (or the
  // texture alone), straight onto a 32-bit target with nothing but depth
  // tested: where the diffuse colour is white at every corner, the texels
  // are the pixels.
  bool texelsOnWhite = false;
  // Attributes (bit per attribute) some step reads; triangle setup skips the rest.
  std::uint32_t attrsUsed = ~0u;
};

}  // namespace vx::d3d8::ref
