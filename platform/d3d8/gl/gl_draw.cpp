// Drawing on the hardware device: the program for the fixed-function state,
// its uniforms, textures and samplers, the vertex layout, the render states,
// and the draw call. Indices outside the range a draw declares skip their
// triangle, as on the reference device, and are never handed to the driver.
#include <cmath>
#include <cstring>
#include <new>

#include "../src/vertex_format.h"
#include "gl_device.h"
#include "gl_resources.h"
#include "shader_source.h"

namespace vx::d3d8::gl {
namespace {

// Turns a draw request and the device state into OpenGL calls. DrawPrimitives picks the primitive
// mode, lets Prepare bind the frame, resolves a PipelineKey and gets its program, then loads
// uniforms, binds textures and vertices and applies render states before drawing. These steps work
// from the same key, so what is bound matches what the program was made for. Indexed draws go on
// to DrawIndexed, which uses the application's index buffer directly when its indices fit the
// declared range and otherwise draws a filtered triangle list. The small helpers translate
// Direct3D values and fall back to a default for those they do not list.
void Mul(const float a[16], const float b[16], float out[16]) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      // out is written while a and b are still being read, so it must not overlap either of them.
      out[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] +
                       a[i * 4 + 2] * b[2 * 4 + j] + a[i * 4 + 3] * b[3 * 4 + j];
    }
  }
}

void ColorValue(const D3DCOLORVALUE& c, float out[4]) {
  out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

// The packed colour has alpha in the top byte, then red, green and blue; out is in r, g, b, a
// order. 0xFF800000 gives 128/255, 0, 0, 1.
void ColorBytes(DWORD c, float out[4]) {
  out[0] = static_cast<float>((c >> 16) & 255) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 255) / 255.0f;
  out[2] = static_cast<float>(c & 255) / 255.0f;
  out[3] = static_cast<float>(c >> 24) / 255.0f;
}

GLenum BlendFactor(DWORD f) {
  switch (f) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    default:
      return GL_ONE;
  }
}

GLenum DepthFunc(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER:
      return GL_NEVER;
    case D3DCMP_LESS:
      return GL_LESS;
    case D3DCMP_EQUAL:
      return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
      return GL_LEQUAL;
    case D3DCMP_GREATER:
      return GL_GREATER;
    case D3DCMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
      return GL_GEQUAL;
    default:
      return GL_ALWAYS;
  }
}

// Border and mirror-once addressing are approximated by clamping to the edge texel.
GLint Wrap(DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_BORDER:
    case D3DTADDRESS_MIRRORONCE:
      return GL_CLAMP_TO_EDGE;
    default:
      return GL_REPEAT;
  }
}

// Anisotropic filtering counts as linear, and everything else as nearest.
bool Linear(DWORD filter) {
  return filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC;
}

// Some states carry a float's bits in a DWORD. Copying the bytes keeps the pattern without
// breaking the aliasing rules, where a cast would convert the number.
float FloatOf(DWORD bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A list needs three indices a triangle; a strip or fan needs two more than its triangles. Ten
// triangles take 30 or 12.
UINT IndicesFor(D3DPRIMITIVETYPE type, UINT primitives) {
  return type == D3DPT_TRIANGLELIST ? primitives * 3 : primitives + 2;
}

}  // namespace

void GlDevice::FillUniforms(Uniforms& u) const {
  const DeviceState& s = State();
  // Starts from zero so that fields not set below have a defined value.
  std::memset(&u, 0, sizeof u);
  // Vectors are rows here, so the transform applied first stands on the left: world, then view,
  // then projection.
  Mul(&s.world.m[0][0], &s.view.m[0][0], u.worldView);
  Mul(u.worldView, &s.projection.m[0][0], u.worldViewProj);
  // The inverse transpose of the upper 3x3, for normals.
  float m[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = u.worldView[i * 4 + j];
  }
  float cof[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Taking the next two rows and columns cyclically gives each cofactor its sign without a
      // separate factor of minus one.
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      cof[i][j] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
    }
  }
  const float det = m[0][0] * cof[0][0] + m[0][1] * cof[0][1] + m[0][2] * cof[0][2];
  for (int i = 0; i < 3; ++i) {
    // Cofactors over the determinant are already the inverse transpose, so no transposing follows.
    // A uniform scale of 2 has cofactors 4 and determinant 8, giving 0.5. A singular matrix has no
    // inverse, and its own 3x3 is used instead of dividing by zero.
    for (int j = 0; j < 3; ++j) u.normalMatrix[i * 3 + j] = det != 0.0f ? cof[i][j] / det : m[i][j];
  }
  for (int t = 0; t < kStages; ++t) {
    std::memcpy(u.texMatrix[t], &s.textureTransforms[t].m[0][0], sizeof u.texMatrix[t]);
  }
  ColorValue(s.material.Diffuse, u.matDiffuse);
  ColorValue(s.material.Ambient, u.matAmbient);
  ColorValue(s.material.Emissive, u.matEmissive);
  ColorBytes(s.renderStates[D3DRS_AMBIENT], u.ambientLevel);
  ColorBytes(s.renderStates[D3DRS_TEXTUREFACTOR], u.textureFactor);
  u.alphaRef = static_cast<int>(s.renderStates[D3DRS_ALPHAREF] & 255);
  const D3DVIEWPORT8& vp = s.viewport;
  u.viewport[0] = static_cast<float>(vp.X);
  u.viewport[1] = static_cast<float>(vp.Y);
  // The half size is stored because clip space runs from -1 to 1, two units across the viewport.
  u.viewport[2] = static_cast<float>(vp.Width) * 0.5f;
  u.viewport[3] = static_cast<float>(vp.Height) * 0.5f;
  u.depthRange[0] = vp.MinZ;
  u.depthRange[1] = vp.MaxZ;
  // Half a pixel less 1/256, in units of the viewport's half size.
  constexpr float kShift = 1.0f - 2.0f / 256.0f;
  // A pixel is 2/Width in these units, so half of one is 1/Width. At width 640 the shift is
  // 0.9921875/640, which times the half size 320 is about 0.496 pixel.
  u.pixelShift[0] = kShift / static_cast<float>(vp.Width);
  u.pixelShift[1] = kShift / static_cast<float>(vp.Height);
}

// The key decides which stages are sampled; a stage it marks as textured must have a texture set,
// since the pointer is used unchecked. False means an upload failed, and the draw is given up.
bool GlDevice::BindTextures(const PipelineKey& key) {
  StateCache& state = shared_->State();
  for (int s = 0; s < key.stageCount; ++s) {
    if (!key.stages[s].textured) continue;
    Texture* texture = State().textures[s];
    const DWORD* ts = State().stageStates[s];
    const GLint levels = static_cast<GLint>(texture->LevelCount());
    // The most detailed level allowed is kept within the chain: a limit of 9 on a four-level
    // texture gives base 3.
    const GLint base = static_cast<GLint>(std::min<DWORD>(ts[D3DTSS_MAXMIPLEVEL], levels - 1));
    const GLuint name = Upload(shared_, *texture, base);
    if (!name) return false;
    state.BindTexture(s, name);
    SamplerParams p;
    p.magFilter = Linear(ts[D3DTSS_MAGFILTER]) ? GL_LINEAR : GL_NEAREST;
    const bool linearMin = Linear(ts[D3DTSS_MINFILTER]);
    const DWORD mip = ts[D3DTSS_MIPFILTER];
    // With a single level left from the base on there is nothing to choose between, so a filter
    // without mipmaps is used. Four levels with base 3 end up here.
    if (mip == D3DTEXF_NONE || levels <= base + 1) {
      p.minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    } else if (mip == D3DTEXF_POINT) {
      p.minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else {
      p.minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    p.wrapS = Wrap(ts[D3DTSS_ADDRESSU]);
    p.wrapT = Wrap(ts[D3DTSS_ADDRESSV]);
    p.lodBias = FloatOf(ts[D3DTSS_MIPMAPLODBIAS]);
    // The application may store any bits, so an infinity or NaN is replaced by no bias.
    if (!std::isfinite(p.lodBias)) p.lodBias = 0.0f;
    state.SetSampler(s, p);
  }
  return true;
}

bool GlDevice::BindVertices(const PipelineKey& key, const DrawRequest& request) {
  StateCache& state = shared_->State();
  // The upload also binds the vertex buffer, and this must come first: OpenGL ties an attribute to
  // the array buffer bound at the time its pointer is set.
  if (!Upload(shared_, *State().stream, GL_ARRAY_BUFFER)) return false;
  const VertexLayout l = VertexLayout::Parse(State().fvf);
  const auto stride = static_cast<GLsizei>(request.stride);
  bool used[StateCache::kAttributes] = {};
  auto attribute = [&](int index, GLint size, GLenum type, GLboolean normalized, int offset) {
    state.Attribute(static_cast<GLuint>(index), size, type, normalized, stride,
                    static_cast<std::size_t>(offset));
    used[index] = true;
  };
  // Transformed vertices carry a fourth float after x, y and z. The position begins each vertex,
  // hence offset 0.
  attribute(kAttrPosition, l.transformed ? 4 : 3, GL_FLOAT, GL_FALSE, 0);
  if (key.hasNormal) attribute(kAttrNormal, 3, GL_FLOAT, GL_FALSE, l.normal);
  // Colours are B, G, R, A bytes in memory.
  if (key.hasDiffuse) attribute(kAttrDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.diffuse);
  if (key.hasSpecular) attribute(kAttrSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, l.specular);
  for (int s = 0; s < key.stageCount; ++s) {
    const StageKey& st = key.stages[s];
    // Only coordinates that come straight from the vertex need an attribute. Two stages may name
    // the same set, which merely sets the same attribute twice.
    if (st.source != TexSource::Passthru || st.setDims == 0) continue;
    attribute(kAttrTex0 + st.set, st.setDims, GL_FLOAT, GL_FALSE, l.tex[st.set]);
  }
  for (int i = 0; i < StateCache::kAttributes; ++i) {
    // An attribute left on by an earlier draw would still read through its old pointer and stride,
    // so those this layout lacks are turned off.
    if (!used[i]) state.DisableAttribute(static_cast<GLuint>(i));
  }
  return true;
}

void GlDevice::ApplyRenderStates(const PipelineKey& key) {
  StateCache& state = shared_->State();
  const DWORD* rs = State().renderStates;
  // A device without a depth buffer behaves as if depth testing were off, whatever the render
  // state says.
  const bool depthOn = DepthBuffer() && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
  state.DepthTest(depthOn, DepthFunc(rs[D3DRS_ZFUNC]));
  state.DepthMask(depthOn && rs[D3DRS_ZWRITEENABLE]);
  // Screen-space vertices are not cut at the near and far planes.
  state.DepthClamp(key.transformed != 0);
  // Facing as OpenGL sees it with the top-left origin: the device's
  // clockwise triangles are OpenGL's back faces.
  switch (rs[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
      state.Cull(true, GL_BACK);
      break;
    case D3DCULL_CCW:
      state.Cull(true, GL_FRONT);
      break;
    default:
      state.Cull(false, GL_BACK);
      break;
  }
  // Source times one plus destination times zero is the source itself, so blending is left off for
  // that pair.
  const bool blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE &&
                     !(rs[D3DRS_SRCBLEND] == D3DBLEND_ONE && rs[D3DRS_DESTBLEND] == D3DBLEND_ZERO);
  state.Blend(blend, BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
  // Alpha is held back for frames whose format does not keep it; such frames are cleared to alpha
  // 1.
  state.ColorMask(frame_.KeepsAlpha());
  state.Scissor(false);
  const D3DVIEWPORT8& vp = State().viewport;
  state.Viewport(static_cast<GLint>(vp.X), static_cast<GLint>(vp.Y), static_cast<GLsizei>(vp.Width),
                 static_cast<GLsizei>(vp.Height));
  state.DepthRange(vp.MinZ, vp.MaxZ);
}

// Unsupported types are refused before any OpenGL work. Prepare must precede the rest, since it
// makes the context current and brings memory writes into the frame. Textures and vertices are
// bound before the draw, and a failed upload ends the call with nothing drawn.
HRESULT GlDevice::DrawPrimitives(const DrawRequest& request) {
  GLenum mode;
  switch (request.type) {
    case D3DPT_TRIANGLELIST:
      mode = GL_TRIANGLES;
      break;
    case D3DPT_TRIANGLESTRIP:
      mode = GL_TRIANGLE_STRIP;
      break;
    case D3DPT_TRIANGLEFAN:
      mode = GL_TRIANGLE_FAN;
      break;
    default:
      return D3DERR_INVALIDCALL;  // points and lines are not drawn, as on the reference device
  }
  if (State().renderStates[D3DRS_FILLMODE] != D3DFILL_SOLID) return D3D_OK;
  if (!Prepare()) return D3DERR_DRIVERINTERNALERROR;
  // The frame's format is part of the choice, so the same state can resolve to another key on a
  // different target.
  const PipelineKey key = ResolvePipeline(State(), frame_.Format());
  Program* program = shared_->Programs().Get(key);
  if (!program) return D3D_OK;  // the driver refused our shaders: nothing drawn
  StateCache& state = shared_->State();
  state.UseProgram(program->name);
  Uniforms uniforms;
  FillUniforms(uniforms);
  program->Load(uniforms);
  if (!BindTextures(key) || !BindVertices(key, request)) return E_OUTOFMEMORY;
  ApplyRenderStates(key);
  const UINT count = IndicesFor(request.type, request.primitiveCount);
  if (!request.indices) {
    glDrawArrays(mode, static_cast<GLint>(request.firstVertex), static_cast<GLsizei>(count));
    return D3D_OK;
  }
  return DrawIndexed(request, mode, count);
}

// The index range is checked first on the whole draw. Only when some index falls outside does the
// slower path rebuild the triangles one by one, so ordinary draws cost no per-triangle work. Both
// paths number vertices from the start of the stream.
HRESULT GlDevice::DrawIndexed(const DrawRequest& request, GLenum mode, UINT count) {
  StateCache& state = shared_->State();
  IndexBuffer& ib = *State().indices;
  // Also binds the index buffer for the direct draw below.
  GlBuffer* copy = Upload(shared_, ib, GL_ELEMENT_ARRAY_BUFFER);
  if (!copy) return E_OUTOFMEMORY;
  const std::size_t bytes = request.indices32 ? 4 : 2;
  // The request points into the buffer's memory; the driver wants a position in its own copy. A
  // pointer 12 bytes in, with 16-bit indices, is start index 6.
  const auto startIndex = static_cast<UINT>((request.indices - ib.Data()) / bytes);
  std::uint32_t lo = 0, hi = 0;
  IndexRange(*copy, ib.Data(), request.indices32, startIndex, count, lo, hi);
  const std::uint64_t first = request.firstVertex, end = first + request.vertexCount;
  // lo and hi come before the base vertex is added, while the declared range is absolute. With
  // first 100, count 50 and base 90, indices 10 to 59 map to 100 to 149 and pass; an index of 60
  // reaches 150 and fails. The base is also limited because OpenGL takes it as a signed 32-bit
  // number.
  if (std::uint64_t{lo} + request.baseVertex >= first &&
      std::uint64_t{hi} + request.baseVertex < end && request.baseVertex <= 0x7FFFFFFFu) {
    glDrawElementsBaseVertex(
        mode, static_cast<GLsizei>(count), request.indices32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
        reinterpret_cast<const void*>(startIndex * bytes), static_cast<GLint>(request.baseVertex));
    return D3D_OK;
  }
  // Some index leaves the declared range: draw the triangles that stay in it
  // as a list of absolute indices.
  auto index = [&](UINT k, std::uint32_t& out) {
    std::uint32_t v;
    if (request.indices32) {
      // Read from the application's memory by copying, which needs no alignment.
      std::memcpy(&v, request.indices + 4 * std::size_t{k}, 4);
    } else {
      std::uint16_t s;
      std::memcpy(&s, request.indices + 2 * std::size_t{k}, 2);
      v = s;
    }
    // Added in 64 bits so that a large index plus the base cannot wrap round into the valid range.
    const std::uint64_t absolute = std::uint64_t{v} + request.baseVertex;
    if (absolute < first || absolute >= end) return false;
    out = static_cast<std::uint32_t>(absolute);
    return true;
  };
  try {
    filtered_.clear();
    // Room for every triangle is taken here, so the inserts in the loop never allocate and only
    // this block needs the catch.
    filtered_.reserve(std::size_t{request.primitiveCount} * 3);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (UINT p = 0; p < request.primitiveCount; ++p) {
    UINT k[3];
    if (request.type == D3DPT_TRIANGLELIST) {
      k[0] = 3 * p, k[1] = 3 * p + 1, k[2] = 3 * p + 2;
    } else if (request.type == D3DPT_TRIANGLESTRIP) {
      // Odd triangles of a strip turn round to keep their winding; the
      // first vertex stays first for flat shading.
      if (p & 1) {
        // Triangle 1 of a strip takes indices 1, 3, 2.
        k[0] = p, k[1] = p + 2, k[2] = p + 1;
      } else {
        k[0] = p, k[1] = p + 1, k[2] = p + 2;
      }
    } else {
      // A fan's flat colour comes from its second vertex: put it first.
      k[0] = p + 1, k[1] = p + 2, k[2] = 0;
    }
    std::uint32_t v[3];
    // One bad index drops the whole triangle; its neighbours in the strip or fan are still drawn.
    if (!index(k[0], v[0]) || !index(k[1], v[1]) || !index(k[2], v[2])) continue;
    filtered_.insert(filtered_.end(), {v[0], v[1], v[2]});
  }
  if (filtered_.empty()) return D3D_OK;
  // Replaces the application's index buffer as the bound one; the next indexed draw binds its own
  // again through Upload.
  state.BindElementBuffer(streamIndices_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(filtered_.size() * sizeof(std::uint32_t)), filtered_.data(),
               GL_STREAM_DRAW);
  // The base vertex is already in these indices, so the plain call is used, and the null pointer
  // means offset zero in the bound buffer.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(filtered_.size()), GL_UNSIGNED_INT, nullptr);
  return D3D_OK;
}

}  // namespace vx::d3d8::gl
