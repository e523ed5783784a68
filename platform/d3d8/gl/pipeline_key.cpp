// Resolving the pipeline key: the stage chain, texture coordinate sources,
// lighting sources and the pixel tests that shape the shaders.
#include "pipeline_key.h"

#include <cstring>

namespace vx::d3d8::gl {
namespace {

// Boils the device state down to a small block of bytes that selects the shader text, so that many
// states can share one program. ResolvePipeline parses the vertex layout first, then walks the
// texture stages, then settles lighting, normals and the pixel settings; the later steps rely on
// the layout and on the stage count found before them. Fields that do not apply keep their zero
// defaults, because equality and hashing both run over the raw bytes of the key.
bool ReadsTexture(DWORD arg) {
  return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
}

// A vertex colour counts only if the layout carries it. With D3DMCS_COLOR2 and a vertex that has
// diffuse but no specular, the result is 0, the material.
std::uint8_t MaterialSource(DWORD source, const VertexLayout& l, bool colorVertex) {
  if (!colorVertex) return 0;
  if (source == D3DMCS_COLOR1 && l.diffuse >= 0) return 1;
  if (source == D3DMCS_COLOR2 && l.specular >= 0) return 2;
  return 0;
}

// Saturates instead of wrapping: 257 becomes 255, where a plain cast would give 1 and alias
// another value.
std::uint8_t Byte(DWORD v) {
  return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

}  // namespace

bool PipelineKey::operator==(const PipelineKey& other) const {
  return std::memcmp(this, &other, sizeof *this) == 0;
}

std::size_t PipelineKeyHash::operator()(const PipelineKey& key) const {
  const auto* p = reinterpret_cast<const unsigned char*>(&key);
  std::size_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < sizeof key; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

PipelineKey ResolvePipeline(const DeviceState& state, D3DFORMAT targetFormat) {
  // 16 single bytes plus 2 stages of 13 make 42. A wider field could bring padding, whose
  // undefined bytes would make equal keys compare and hash as different.
  static_assert(sizeof(PipelineKey) == 16 + kStages * sizeof(StageKey), "key must have no padding");
  PipelineKey key;
  const DWORD* rs = state.renderStates;
  const VertexLayout layout = VertexLayout::Parse(state.fvf);
  key.transformed = layout.transformed;
  key.hasNormal = layout.normal >= 0;
  key.hasDiffuse = layout.diffuse >= 0;
  key.hasSpecular = layout.specular >= 0;

  // Stages up to the first disabled one, or the first that reads a texture
  // it does not have.
  for (int s = 0; s < kStages; ++s) {
    const DWORD* ts = state.stageStates[s];
    if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    StageKey& st = key.stages[s];
    st.colorOp = Byte(ts[D3DTSS_COLOROP]);
    st.colorArg1 = Byte(ts[D3DTSS_COLORARG1]);
    st.colorArg2 = Byte(ts[D3DTSS_COLORARG2]);
    st.alphaOp = Byte(ts[D3DTSS_ALPHAOP]);
    st.alphaArg1 = Byte(ts[D3DTSS_ALPHAARG1]);
    st.alphaArg2 = Byte(ts[D3DTSS_ALPHAARG2]);
    const DWORD colorOp = ts[D3DTSS_COLOROP], alphaOp = ts[D3DTSS_ALPHAOP];
    // An argument the operation ignores does not count: SELECTARG2 with texture as argument 1 and
    // diffuse as argument 2 reads no texture.
    const bool colorUsesTexture =
        (colorOp != D3DTOP_SELECTARG2 && ReadsTexture(ts[D3DTSS_COLORARG1])) ||
        (colorOp != D3DTOP_SELECTARG1 && ReadsTexture(ts[D3DTSS_COLORARG2]));
    const bool alphaUsesTexture =
        alphaOp != D3DTOP_DISABLE &&
        ((alphaOp != D3DTOP_SELECTARG2 && ReadsTexture(ts[D3DTSS_ALPHAARG1])) ||
         (alphaOp != D3DTOP_SELECTARG1 && ReadsTexture(ts[D3DTSS_ALPHAARG2])));
    const bool hasTexture = state.textures[s] != nullptr;
    if ((colorUsesTexture || alphaUsesTexture) && !hasTexture) {
      // The operations and arguments are already filled in, so they are wiped; otherwise leftovers
      // of an unused stage would split one program into several keys.
      st = StageKey{};
      break;
    }
    st.textured = hasTexture && (colorUsesTexture || alphaUsesTexture);

    const DWORD index = ts[D3DTSS_TEXCOORDINDEX];
    st.set = static_cast<std::uint8_t>(index & 7);
    // Index 9 would otherwise alias set 1 through the mask.
    if ((index & 0xFFFF) >= 8) st.set = 8;  // no such set: reads zeros
    switch (index & 0xFFFF0000u) {
      case D3DTSS_TCI_CAMERASPACENORMAL:
        st.source = TexSource::CameraNormal;
        break;
      case D3DTSS_TCI_CAMERASPACEPOSITION:
        st.source = TexSource::CameraPosition;
        break;
      case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR:
        st.source = TexSource::CameraReflection;
        break;
      default:
        st.source = TexSource::Passthru;
        break;
    }
    // Camera-space values are computed only for untransformed vertices, so generated coordinates
    // would name variables the vertex shader does not declare.
    if (layout.transformed) st.source = TexSource::Passthru;
    st.setDims = st.set < layout.texCount ? static_cast<std::uint8_t>(layout.texDims[st.set]) : 0;
    const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
    // The low byte is the count and the projection flag sits above it: COUNT3 with PROJECTED gives
    // count 3, transform 1, projected 1.
    const DWORD count = flags & 0xFF;
    st.transform = count >= D3DTTFF_COUNT1 && count <= D3DTTFF_COUNT4;
    st.projected = st.transform && (flags & D3DTTFF_PROJECTED) != 0;
    st.count = st.transform ? static_cast<std::uint8_t>(count) : 0;
    key.stageCount = static_cast<std::uint8_t>(s + 1);
  }

  key.lighting = rs[D3DRS_LIGHTING] != FALSE && !layout.transformed;
  if (key.lighting) {
    const bool colorVertex = rs[D3DRS_COLORVERTEX] != FALSE;
    key.diffuseFrom = MaterialSource(rs[D3DRS_DIFFUSEMATERIALSOURCE], layout, colorVertex);
    key.ambientFrom = MaterialSource(rs[D3DRS_AMBIENTMATERIALSOURCE], layout, colorVertex);
    key.emissiveFrom = MaterialSource(rs[D3DRS_EMISSIVEMATERIALSOURCE], layout, colorVertex);
  }
  bool needsNormal = false;
  for (int s = 0; s < key.stageCount; ++s) {
    if (key.stages[s].source != TexSource::Passthru) needsNormal = true;
  }
  key.normalize = needsNormal && rs[D3DRS_NORMALIZENORMALS] != FALSE;
  key.localViewer = rs[D3DRS_LOCALVIEWER] != FALSE;
  key.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
  key.specularAdd = rs[D3DRS_SPECULARENABLE] != FALSE;
  key.alphaTest = rs[D3DRS_ALPHATESTENABLE] != FALSE;
  // Left at 0 while the test is off, so a change of function then makes no new program.
  key.alphaFunc = key.alphaTest ? Byte(rs[D3DRS_ALPHAFUNC]) : 0;

  // ONE and ZERO write the source colour unchanged, so that pair counts as no blending and still
  // allows dithering.
  bool blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE &&
               !(rs[D3DRS_SRCBLEND] == D3DBLEND_ONE && rs[D3DRS_DESTBLEND] == D3DBLEND_ZERO);
  if (rs[D3DRS_DITHERENABLE] && !blend) {
    if (targetFormat == D3DFMT_R5G6B5) key.quantize = Quantize::R5G6B5;
    if (targetFormat == D3DFMT_X1R5G5B5 || targetFormat == D3DFMT_A1R5G5B5) {
      key.quantize = Quantize::R5G5B5;
    }
  }
  return key;
}

}  // namespace vx::d3d8::gl
