// Resolving device state for one draw.
#include "draw_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vx::d3d8::ref {
namespace {

void ColorValue(const D3DCOLORVALUE& c, float out[4]) {
  out[0] = c.r;
  out[1] = c.g;
  out[2] = c.b;
  out[3] = c.a;
}

// Unpacks 0xAARRGGBB into r, g, b, a order on a 0 to 1 scale: 0x80FF0000 becomes {1, 0, 0, 0.502}.
void ColorBytes(DWORD c, float out[4]) {
  out[0] = static_cast<float>((c >> 16) & 255) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 255) / 255.0f;
  out[2] = static_cast<float>(c & 255) / 255.0f;
  out[3] = static_cast<float>(c >> 24) / 255.0f;
}

// Which vertex colour a material source reads: 0 diffuse, 1 specular, -1 the material.
int MaterialSource(DWORD source, const VertexLayout& l, bool colorVertex) {
  // A vertex colour is used only when the vertex format carries it; otherwise the source falls
  // back to the material, so a negative offset is never taken for a colour.
  if (!colorVertex) return -1;
  if (source == D3DMCS_COLOR1 && l.diffuse >= 0) return 0;
  if (source == D3DMCS_COLOR2 && l.specular >= 0) return 1;
  return -1;
}

// The mask drops modifier bits, so a complemented or alpha-replicated texture argument still
// counts as a read.
bool ReadsTexture(DWORD arg) {
  return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
}

// The state's DWORD holds the bit pattern of a float, so it is copied bitwise rather than
// converted.
float FloatOf(DWORD bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A stage result that is the texel itself wherever the diffuse colour is 1.0.
bool TexelOnWhite(DWORD op, DWORD arg1, DWORD arg2) {
  if (op == D3DTOP_SELECTARG1) return arg1 == D3DTA_TEXTURE;
  if (op == D3DTOP_SELECTARG2) return arg2 == D3DTA_TEXTURE;
  if (op != D3DTOP_MODULATE) return false;
  return (arg1 == D3DTA_TEXTURE && arg2 == D3DTA_DIFFUSE) ||
         (arg1 == D3DTA_DIFFUSE && arg2 == D3DTA_TEXTURE);
}

// Each condition rules out something that would make the written pixel differ from the texel: a
// second stage, a choice of level or filter, a conversion to another format, or blending, alpha
// testing and added specular. Expects every PixelState field it reads to be resolved already.
bool TexelsOnWhite(const PixelState& ps) {
  const StageState& st = ps.stages[0];
  return ps.stageCount == 1 && st.textured && !st.sampler.needsLod &&
         (ps.colorFormat == D3DFMT_X8R8G8B8 || ps.colorFormat == D3DFMT_A8R8G8B8) &&
         ps.writeColor && !ps.blend && !ps.alphaTest && !ps.specularAdd &&
         TexelOnWhite(st.colorOp, st.colorArg1, st.colorArg2) &&
         TexelOnWhite(st.alphaOp, st.alphaArg1, st.alphaArg2);
}

}  // namespace

Mat4 ToMat4(const D3DMATRIX& m) {
  Mat4 r;
  std::memcpy(r.m, m.m, sizeof r.m);
  return r;
}

// Vectors are rows here, so the product applies a first and then b; swapping the arguments changes
// the transform.
Mat4 Multiply(const Mat4& a, const Mat4& b) {
  Mat4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                  a.m[i][3] * b.m[3][j];
    }
  }
  return r;
}

// Fills the pixel state first, because the vertex stage takes its stage count from it. On false
// there is nothing to draw: vs is untouched and ps only partly filled, so neither may be used. A
// colour target is required; depth may be null.
bool ResolveDraw(const DeviceState& state, const DrawTargets& targets, VertexState& vs,
                 PixelState& ps) {
  const DWORD* rs = state.renderStates;
  const VertexLayout layout = VertexLayout::Parse(state.fvf);

  // Targets and the clip rectangle.
  SurfaceStorage& color = targets.color->Storage();
  ps.color = color.Bits();
  ps.colorPitch = color.Pitch();
  ps.colorFormat = color.Format();
  const D3DVIEWPORT8& vp = state.viewport;
  ps.clipX0 = static_cast<int>(vp.X);
  ps.clipY0 = static_cast<int>(vp.Y);
  // Summed in 64 bits so that X + Width cannot wrap before it is clamped to the target's width.
  ps.clipX1 =
      static_cast<int>(std::min<std::uint64_t>(std::uint64_t{vp.X} + vp.Width, color.Width()));
  ps.clipY1 =
      static_cast<int>(std::min<std::uint64_t>(std::uint64_t{vp.Y} + vp.Height, color.Height()));
  if (ps.clipX0 >= ps.clipX1 || ps.clipY0 >= ps.clipY1) return false;

  const bool depthOn = targets.depth && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  // Without depth the pointer is null, and depthTest and depthWrite are both false; they must be
  // checked before it is followed.
  ps.depth = depthOn ? targets.depth->Values() : nullptr;
  ps.depthPitch = depthOn ? targets.depth->Width() : 0;
  ps.depthScale = depthOn ? static_cast<double>(targets.depth->MaxValue()) : 0.0;
  ps.depthTest = depthOn;
  ps.depthFunc = rs[D3DRS_ZFUNC];
  ps.depthWrite = depthOn && rs[D3DRS_ZWRITEENABLE];
  ps.alphaTest = rs[D3DRS_ALPHATESTENABLE] != FALSE;
  ps.alphaFunc = rs[D3DRS_ALPHAFUNC];
  // The reference stays on the 0 to 255 scale, unlike the colours above, and only its low byte
  // counts.
  ps.alphaRef = static_cast<float>(rs[D3DRS_ALPHAREF] & 255);
  ps.blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
  ps.srcBlend = rs[D3DRS_SRCBLEND];
  ps.destBlend = rs[D3DRS_DESTBLEND];
  // Source * 1 + destination * 0 is just the source, so blending is dropped; this also lets
  // TexelsOnWhite accept such draws.
  if (ps.blend && ps.srcBlend == D3DBLEND_ONE && ps.destBlend == D3DBLEND_ZERO) ps.blend = false;
  const bool sixteen = ps.colorFormat != D3DFMT_X8R8G8B8 && ps.colorFormat != D3DFMT_A8R8G8B8;
  ps.dither = sixteen && rs[D3DRS_DITHERENABLE];
  ps.specularAdd = rs[D3DRS_SPECULARENABLE] != FALSE;
  ColorBytes(rs[D3DRS_TEXTUREFACTOR], ps.textureFactor);

  // Texture stages, up to the first disabled one. A stage that reads a
  // texture it does not have ends the chain too, so untextured geometry shows
  // its lit colour under the default stage settings.
  ps.stageCount = 0;
  bool specularArg = false;
  for (int s = 0; s < kStages; ++s) {
    const DWORD* ts = state.stageStates[s];
    if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    StageState& st = ps.stages[s];
    st.colorOp = ts[D3DTSS_COLOROP];
    st.colorArg1 = ts[D3DTSS_COLORARG1];
    st.colorArg2 = ts[D3DTSS_COLORARG2];
    st.alphaOp = ts[D3DTSS_ALPHAOP];
    st.alphaArg1 = ts[D3DTSS_ALPHAARG1];
    st.alphaArg2 = ts[D3DTSS_ALPHAARG2];
    // SELECTARG1 and SELECTARG2 ignore the other argument, so a texture named only there is not a
    // read and needs no texture bound.
    const bool colorUsesTexture = (st.colorOp != D3DTOP_SELECTARG2 && ReadsTexture(st.colorArg1)) ||
                                  (st.colorOp != D3DTOP_SELECTARG1 && ReadsTexture(st.colorArg2));
    const bool alphaUsesTexture =
        st.alphaOp != D3DTOP_DISABLE &&
        ((st.alphaOp != D3DTOP_SELECTARG2 && ReadsTexture(st.alphaArg1)) ||
         (st.alphaOp != D3DTOP_SELECTARG1 && ReadsTexture(st.alphaArg2)));
    Texture* texture = state.textures[s];
    // Leaves stageCount at s, so the fields just written for this stage are ignored.
    if ((colorUsesTexture || alphaUsesTexture) && !texture) break;
    st.textured = texture != nullptr && (colorUsesTexture || alphaUsesTexture);
    if (st.textured) {
      SamplerState& sm = st.sampler;
      sm.levelCount = static_cast<int>(std::min<UINT>(texture->LevelCount(), kMaxLevels));
      // Clamped to the last level: with 4 levels, a MAXMIPLEVEL of 9 selects level 3.
      sm.firstLevel = static_cast<int>(std::min<DWORD>(ts[D3DTSS_MAXMIPLEVEL], sm.levelCount - 1));
      sm.magFilter = ts[D3DTSS_MAGFILTER];
      sm.minFilter = ts[D3DTSS_MINFILTER];
      sm.mipFilter = ts[D3DTSS_MIPFILTER];
      // Without mip filtering only the first level is read: the others are
      // not asked for (they may still be being made).
      const int lastRead = sm.mipFilter == D3DTEXF_NONE ? sm.firstLevel : sm.levelCount - 1;
      for (int l = 0; l < sm.levelCount; ++l) {
        TextureLevel& level = texture->Level(static_cast<UINT>(l));
        // Levels outside the readable range keep their sizes but get null texels, so sampling must
        // stay between firstLevel and lastRead.
        sm.levels[l].texels = l >= sm.firstLevel && l <= lastRead ? level.Texels() : nullptr;
        sm.levels[l].width = static_cast<int>(level.Width());
        sm.levels[l].height = static_cast<int>(level.Height());
      }
      sm.addressU = ts[D3DTSS_ADDRESSU];
      sm.addressV = ts[D3DTSS_ADDRESSV];
      sm.lodBias = FloatOf(ts[D3DTSS_MIPMAPLODBIAS]);
      if (!std::isfinite(sm.lodBias)) sm.lodBias = 0.0f;
      const bool linear = [](DWORD f) {
        return f == D3DTEXF_LINEAR || f == D3DTEXF_ANISOTROPIC;
      }(sm.magFilter);
      const bool linearMin = sm.minFilter == D3DTEXF_LINEAR || sm.minFilter == D3DTEXF_ANISOTROPIC;
      // The level of detail matters only if magnifying and minifying filter differently, or a
      // further mip level can be chosen. Linear and anisotropic count as the same filter.
      sm.needsLod = linear != linearMin ||
                    (sm.mipFilter != D3DTEXF_NONE && sm.levelCount > sm.firstLevel + 1);
    }
    for (DWORD arg : {st.colorArg1, st.colorArg2, st.alphaArg1, st.alphaArg2}) {
      if ((arg & D3DTA_SELECTMASK) == D3DTA_SPECULAR) specularArg = true;
    }
    ps.stageCount = s + 1;
  }
  ps.needsSpecular = ps.specularAdd || specularArg;
  ps.texelsOnWhite = TexelsOnWhite(ps);
  // One bit per interpolated attribute: four for diffuse, which is always needed, four for
  // specular and two per textured stage. Stage 1 sets bits kTex + 2 and kTex + 3.
  ps.attrsUsed = 0xFu << kDiffuse;
  if (ps.needsSpecular) ps.attrsUsed |= 0xFu << kSpecular;
  for (int s = 0; s < ps.stageCount; ++s) {
    if (ps.stages[s].textured) ps.attrsUsed |= 3u << (kTex + 2 * s);
  }

  // Vertex stage.
  vs.layout = layout;
  const Mat4 world = ToMat4(state.world), view = ToMat4(state.view);
  vs.worldView = Multiply(world, view);
  vs.worldViewProj = Multiply(vs.worldView, ToMat4(state.projection));
  {
    const auto& m = vs.worldView.m;
    float cof[3][3];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
        // Cyclic indices give each cofactor its sign without a separate factor: for i = 0, j = 1
        // this is m[1][2] * m[2][0] - m[1][0] * m[2][2].
        cof[i][j] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
      }
    }
    const float det = m[0][0] * cof[0][0] + m[0][1] * cof[0][1] + m[0][2] * cof[0][2];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        // Cofactors over the determinant form the inverse transpose, which keeps normals
        // perpendicular under uneven scaling. A uniform scale of 2 gives 4 / 8 = 0.5. A singular
        // matrix has no inverse, so its own upper 3x3 is used instead of dividing by zero.
        vs.normalMatrix[i][j] = det != 0.0f ? cof[i][j] / det : m[i][j];
      }
    }
  }
  vs.normalize = rs[D3DRS_NORMALIZENORMALS] != FALSE;
  // Vertices that arrive already transformed are never lit, whatever the render state says.
  vs.lighting = rs[D3DRS_LIGHTING] != FALSE && !layout.transformed;
  vs.localViewer = rs[D3DRS_LOCALVIEWER] != FALSE;
  const bool colorVertex = rs[D3DRS_COLORVERTEX] != FALSE;
  vs.diffuseFrom = MaterialSource(rs[D3DRS_DIFFUSEMATERIALSOURCE], layout, colorVertex);
  vs.ambientFrom = MaterialSource(rs[D3DRS_AMBIENTMATERIALSOURCE], layout, colorVertex);
  vs.emissiveFrom = MaterialSource(rs[D3DRS_EMISSIVEMATERIALSOURCE], layout, colorVertex);
  vs.specularFrom = MaterialSource(rs[D3DRS_SPECULARMATERIALSOURCE], layout, colorVertex);
  ColorValue(state.material.Diffuse, vs.materialDiffuse);
  ColorValue(state.material.Ambient, vs.materialAmbient);
  ColorValue(state.material.Emissive, vs.materialEmissive);
  ColorValue(state.material.Specular, vs.materialSpecular);
  ColorBytes(rs[D3DRS_AMBIENT], vs.ambientLevel);
  vs.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;

  vs.stageCount = ps.stageCount;
  for (int s = 0; s < ps.stageCount; ++s) {
    const DWORD* ts = state.stageStates[s];
    TexCoordSource& src = vs.tex[s];
    // The low word picks a coordinate set and the high word how coordinates are generated:
    // 0x00020001 means camera-space position with set 1.
    const DWORD index = ts[D3DTSS_TEXCOORDINDEX];
    src.set = static_cast<int>(index & 0xFFFF);
    switch (index & 0xFFFF0000u) {
      case D3DTSS_TCI_CAMERASPACENORMAL:
        src.kind = TexCoordSource::CameraNormal;
        break;
      case D3DTSS_TCI_CAMERASPACEPOSITION:
        src.kind = TexCoordSource::CameraPosition;
        break;
      case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR:
        src.kind = TexCoordSource::CameraReflection;
        break;
      default:
        src.kind = TexCoordSource::Passthru;
        break;
    }
    const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
    // The low byte is the coordinate count and the projected flag sits above it: 0x103 is three
    // coordinates, projected. A count of 0 turns the matrix off but leaves the flag as given.
    const DWORD count = flags & 0xFF;
    src.transform = count >= D3DTTFF_COUNT1 && count <= D3DTTFF_COUNT4;
    src.projected = (flags & D3DTTFF_PROJECTED) != 0;
    src.count = static_cast<int>(count);
    src.matrix = ToMat4(state.textureTransforms[s]);
  }

  vs.vpX = static_cast<float>(vp.X);
  vs.vpY = static_cast<float>(vp.Y);
  // Taken from the full viewport, not the clipped rectangle, so a viewport hanging over the
  // target's edge is cut off rather than squeezed.
  vs.vpHalfW = static_cast<float>(vp.Width) * 0.5f;
  vs.vpHalfH = static_cast<float>(vp.Height) * 0.5f;
  vs.minZ = vp.MinZ;
  vs.maxZ = vp.MaxZ;
  // Keep screen positions within about 16k pixels, well inside the
  // rasteriser's fixed-point range.
  vs.guard = std::max(1.0f, 16384.0f / static_cast<float>(std::max(vp.Width, vp.Height)));
  return true;
}

}  // namespace vx::d3d8::ref
