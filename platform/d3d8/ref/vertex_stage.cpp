// Vertex processing for the reference device.
#include "vertex_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "raster.h"

namespace vx::d3d8::ref {
namespace {

inline void LoadFloats(const std::uint8_t* p, float* out, int n) {
  std::memcpy(out, p, sizeof(float) * static_cast<std::size_t>(n));
}

inline void ColorToFloats(const std::uint8_t* p, float out[4]) {
  std::uint32_t c;
  std::memcpy(&c, p, 4);
  constexpr float k = 1.0f / 255.0f;
  out[0] = static_cast<float>((c >> 16) & 255) * k;
  out[1] = static_cast<float>((c >> 8) & 255) * k;
  out[2] = static_cast<float>(c & 255) * k;
  out[3] = static_cast<float>(c >> 24) * k;
}

inline void RowTimes(const float v[4], const Mat4& m, float out[4]) {
  for (int j = 0; j < 4; ++j) {
    out[j] = v[0] * m.m[0][j] + v[1] * m.m[1][j] + v[2] * m.m[2][j] + v[3] * m.m[3][j];
  }
}

inline float Clamp01(float v) {
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

float PlaneDistance(const float p[4], int plane, float guard) {
  switch (plane) {
    case 0:
      return p[2];
    case 1:
      return p[3] - p[2];
    case 2:
      return p[0] + guard * p[3];
    case 3:
      return guard * p[3] - p[0];
    case 4:
      return p[1] + guard * p[3];
    case 5:
      return guard * p[3] - p[1];
    default:
      return p[3] - 1e-6f;
  }
}

std::uint32_t Outcode(const float p[4], float guard, std::uint32_t planes) {
  // PlaneDistance for each plane, written out so that no switch runs per plane.
  // NaN counts as outside, so a broken vertex never reaches the rasteriser.
  const float gw = guard * p[3];
  const float d[kPlaneCount] = {p[2],      p[3] - p[2], p[0] + gw,   gw - p[0],
                                p[1] + gw, gw - p[1],   p[3] - 1e-6f};
  std::uint32_t code = 0;
  for (int i = 0; i < kPlaneCount; ++i) code |= static_cast<std::uint32_t>(!(d[i] >= 0.0f)) << i;
  return code & planes;
}

namespace {

// A vertex's diffuse and specular colours: its own, or lit from the material
// and the ambient level (specular light needs lights, which are never set).
void VertexColors(const VertexState& vs, const std::uint8_t* v, bool lit, float out[8]) {
  const VertexLayout& l = vs.layout;
  float vertexColors[2][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}};
  if (l.diffuse >= 0) ColorToFloats(v + l.diffuse, vertexColors[0]);
  if (l.specular >= 0) ColorToFloats(v + l.specular, vertexColors[1]);
  if (!lit) {
    std::memcpy(out + kDiffuse, vertexColors[0], sizeof(float) * 4);
    std::memcpy(out + kSpecular, vertexColors[1], sizeof(float) * 4);
    return;
  }
  auto pick = [&](int from, const float* material) -> const float* {
    return from >= 0 ? vertexColors[from] : material;
  };
  const float* diffuse = pick(vs.diffuseFrom, vs.materialDiffuse);
  const float* ambient = pick(vs.ambientFrom, vs.materialAmbient);
  const float* emissive = pick(vs.emissiveFrom, vs.materialEmissive);
  for (int c = 0; c < 3; ++c) {
    out[kDiffuse + c] = Clamp01(emissive[c] + vs.ambientLevel[c] * ambient[c]);
    out[kSpecular + c] = 0.0f;
  }
  out[kDiffuse + 3] = Clamp01(diffuse[3]);
  out[kSpecular + 3] = 0.0f;
}

// Every kind of vertex, one at a time.
void ProcessOneByOne(const VertexState& vs, const std::uint8_t* data, unsigned stride,
                     unsigned first, unsigned count, ClipVertex* out, ScreenVertex* screen) {
  const VertexLayout& l = vs.layout;
  const bool needCamera = [&] {
    for (int s = 0; s < vs.stageCount; ++s) {
      if (vs.tex[s].kind == TexCoordSource::CameraPosition ||
          vs.tex[s].kind == TexCoordSource::CameraReflection) {
        return true;
      }
    }
    return false;
  }();
  const bool needNormal = [&] {
    for (int s = 0; s < vs.stageCount; ++s) {
      if (vs.tex[s].kind != TexCoordSource::Passthru) return true;
    }
    return false;
  }();

  for (unsigned i = 0; i < count; ++i) {
    const std::uint8_t* v = data + static_cast<std::size_t>(first + i) * stride;
    ClipVertex& o = out[i];
    float pos[4];
    if (l.transformed) {
      float s[4];
      LoadFloats(v, s, 4);
      float w = s[3] != 0.0f ? 1.0f / s[3] : 0.0f;
      float zRange = vs.maxZ - vs.minZ;
      float nz = zRange != 0.0f ? (s[2] - vs.minZ) / zRange : s[2];
      o.pos[0] = ((s[0] - vs.vpX) / vs.vpHalfW - 1.0f) * w;
      o.pos[1] = (1.0f - (s[1] - vs.vpY) / vs.vpHalfH) * w;
      o.pos[2] = nz * w;
      o.pos[3] = w;
      VertexColors(vs, v, /*lit=*/false, o.attr);  // transformed vertices are never lit
    } else {
      LoadFloats(v, pos, 3);
      pos[3] = 1.0f;
      RowTimes(pos, vs.worldViewProj, o.pos);
      VertexColors(vs, v, vs.lighting, o.attr);
    }

    float camera[4] = {0, 0, 0, 1};
    float normal[3] = {0, 0, 0};
    if (!l.transformed && needCamera) RowTimes(pos, vs.worldView, camera);
    if (!l.transformed && needNormal && l.normal >= 0) {
      float n[3];
      LoadFloats(v + l.normal, n, 3);
      for (int j = 0; j < 3; ++j) {
        normal[j] = n[0] * vs.normalMatrix[0][j] + n[1] * vs.normalMatrix[1][j] +
                    n[2] * vs.normalMatrix[2][j];
      }
      if (vs.normalize) {
        float len =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        if (len > 0.0f) {
          for (float& c : normal) c /= len;
        }
      }
    }

    for (int s = 0; s < vs.stageCount; ++s) {
      const TexCoordSource& src = vs.tex[s];
      float in[4] = {0, 0, 1, 0};
      int dims = 2;
      if (src.kind == TexCoordSource::Passthru || l.transformed) {
        if (src.set < l.texCount) {
          dims = l.texDims[src.set];
          LoadFloats(v + l.tex[src.set], in, dims);
          // The transform sees the coordinates with a 1 after the last one.
          if (dims < 4) in[dims] = 1.0f;
          for (int j = dims + 1; j < 4; ++j) in[j] = 0.0f;
        } else {
          in[0] = in[1] = 0.0f;
        }
      } else {
        dims = 3;
        if (src.kind == TexCoordSource::CameraNormal) {
          std::memcpy(in, normal, sizeof normal);
        } else if (src.kind == TexCoordSource::CameraPosition) {
          std::memcpy(in, camera, sizeof(float) * 3);
        } else {
          // Reflection of the view direction about the normal.
          float e[3] = {0, 0, 1};
          if (vs.localViewer) {
            float len =
                std::sqrt(camera[0] * camera[0] + camera[1] * camera[1] + camera[2] * camera[2]);
            if (len > 0.0f) {
              for (int j = 0; j < 3; ++j) e[j] = camera[j] / len;
            }
          }
          float d = e[0] * normal[0] + e[1] * normal[1] + e[2] * normal[2];
          for (int j = 0; j < 3; ++j) in[j] = e[j] - 2.0f * d * normal[j];
        }
        in[3] = 1.0f;
      }
      float u = in[0], t = in[1];
      if (src.transform) {
        float r[4];
        RowTimes(in, src.matrix, r);
        u = r[0];
        t = r[1];
        if (src.projected && src.count >= 2) {
          float q = r[src.count - 1];
          if (q != 0.0f) {
            u /= q;
            t = src.count > 2 ? t / q : t;
          }
        }
      }
      o.attr[kTex + 2 * s] = u;
      o.attr[kTex + 2 * s + 1] = t;
    }
    for (int s = vs.stageCount; s < kStages; ++s) {
      o.attr[kTex + 2 * s] = 0.0f;
      o.attr[kTex + 2 * s + 1] = 0.0f;
    }
    o.outcode = Outcode(o.pos, vs.guard,
                        l.transformed ? kAllPlanes & ~(kPlaneNear | kPlaneFar) : kAllPlanes);
    if (screen) {
      if (o.outcode == 0) {
        ToScreen(o, vs, screen[i]);
      } else {
        screen[i].flags = kVertexClipped;
      }
    }
  }
}

#ifdef __SSE2__

// Whether the four-wide path below handles the draw: untransformed vertices
// whose stages take a coordinate set or the camera-space normal, through an
// affine texture transform or none.
bool WideFits(const VertexState& vs) {
  if (vs.layout.transformed) return false;
  for (int s = 0; s < vs.stageCount; ++s) {
    const TexCoordSource& src = vs.tex[s];
    if (src.kind != TexCoordSource::Passthru && src.kind != TexCoordSource::CameraNormal) {
      return false;
    }
    if (src.transform && src.projected) return false;
  }
  return true;
}

struct Vec4 {  // one component of four vertices
  __m128 x, y, z, w;
};

// A matrix with each element in every lane, loaded once per run of vertices
// (stores to the vertices could otherwise be the matrix for all the compiler knows).
struct WideMat {
  __m128 m[4][4];
  explicit WideMat(const Mat4& a) {
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) m[i][j] = _mm_set1_ps(a.m[i][j]);
    }
  }
};

// Row vector (x, y, z, w) times m, one lane per vertex, in the scalar order.
inline Vec4 Times(const Vec4& v, const WideMat& m) {
  __m128 r[4];
  for (int j = 0; j < 4; ++j) {
    r[j] = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, m.m[0][j]), _mm_mul_ps(v.y, m.m[1][j])),
                                 _mm_mul_ps(v.z, m.m[2][j])),
                      _mm_mul_ps(v.w, m.m[3][j]));
  }
  return Vec4{r[0], r[1], r[2], r[3]};
}

// Three floats at `offset` of four vertices of `size` bytes, one vector per
// component. Each vertex is read by one load of four floats that stays
// inside it, never by pieces put together on the stack: a wide load of
// narrower stores just made waits for them to reach the cache.
inline Vec4 Load3(const std::uint8_t* v, unsigned stride, int offset, unsigned size) {
  const std::uint8_t* at[4];
  for (int k = 0; k < 4; ++k) at[k] = v + static_cast<std::size_t>(k) * stride;
  Vec4 r;
  if (static_cast<unsigned>(offset) + 16 <= size) {  // the three, then one past them
    r = Vec4{_mm_loadu_ps(reinterpret_cast<const float*>(at[0] + offset)),
             _mm_loadu_ps(reinterpret_cast<const float*>(at[1] + offset)),
             _mm_loadu_ps(reinterpret_cast<const float*>(at[2] + offset)),
             _mm_loadu_ps(reinterpret_cast<const float*>(at[3] + offset))};
    _MM_TRANSPOSE4_PS(r.x, r.y, r.z, r.w);
    return r;
  }
  if (offset >= 4) {  // one before them, then the three
    Vec4 t{_mm_loadu_ps(reinterpret_cast<const float*>(at[0] + offset - 4)),
           _mm_loadu_ps(reinterpret_cast<const float*>(at[1] + offset - 4)),
           _mm_loadu_ps(reinterpret_cast<const float*>(at[2] + offset - 4)),
           _mm_loadu_ps(reinterpret_cast<const float*>(at[3] + offset - 4))};
    _MM_TRANSPOSE4_PS(t.x, t.y, t.z, t.w);
    return Vec4{t.y, t.z, t.w, t.x};
  }
  // A vertex of three floats alone.
  const __m128 zero = _mm_setzero_ps();
  auto load = [&](const std::uint8_t* p) {
    return _mm_movelh_ps(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(p + offset)),
                         _mm_load_ss(reinterpret_cast<const float*>(p + offset + 8)));
  };
  r = Vec4{load(at[0]), load(at[1]), load(at[2]), load(at[3])};
  _MM_TRANSPOSE4_PS(r.x, r.y, r.z, r.w);
  return r;
}

// Two floats at `offset` of four vertices: (u, v) of each.
inline void Load2(const std::uint8_t* v, unsigned stride, int offset, __m128& u, __m128& t) {
  const __m128 zero = _mm_setzero_ps();
  __m128 p[4];
  for (int k = 0; k < 4; ++k) {
    p[k] = _mm_loadl_pi(
        zero, reinterpret_cast<const __m64*>(v + static_cast<std::size_t>(k) * stride + offset));
  }
  const __m128 a = _mm_unpacklo_ps(p[0], p[1]), b = _mm_unpacklo_ps(p[2], p[3]);  // u u v v
  u = _mm_movelh_ps(a, b);
  t = _mm_movehl_ps(b, a);
}

// Writes a screen vertex past the caches: the whole array is written before
// any is read, and more of it than the caches hold would stay there.
inline void Stream(const ScreenVertex& sv, ScreenVertex& to) {
#ifdef __x86_64__
  static_assert(sizeof(ScreenVertex) % 8 == 0);
  long long words[sizeof(ScreenVertex) / 8];
  std::memcpy(words, &sv, sizeof words);
  auto* at = reinterpret_cast<long long*>(&to);
  for (std::size_t w = 0; w < sizeof words / 8; ++w) _mm_stream_si64(at + w, words[w]);
#else
  to = sv;
#endif
}

// Four vertices at a time; every lane computes what the scalar path would.
void ProcessWide(const VertexState& vs, const std::uint8_t* data, unsigned stride, unsigned first,
                 unsigned count, ClipVertex* out, ScreenVertex* screen, bool screenOnly) {
  const VertexLayout l = vs.layout;
  const int stageCount = vs.stageCount;
  bool needNormal = false;
  for (int s = 0; s < stageCount; ++s) {
    needNormal = needNormal || vs.tex[s].kind == TexCoordSource::CameraNormal;
  }
  const bool normalize = vs.normalize;
  const WideMat wvp(vs.worldViewProj);
  __m128 nm[3][3];
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) nm[a][b] = _mm_set1_ps(vs.normalMatrix[a][b]);
  }
  struct Stage {
    bool normal, transform;
    int set, dims, offset;
  } stages[kStages] = {};
  for (int s = 0; s < stageCount; ++s) {
    const TexCoordSource& src = vs.tex[s];
    Stage& st = stages[s];
    st.normal = src.kind == TexCoordSource::CameraNormal;
    st.transform = src.transform;
    st.set = src.set < l.texCount ? src.set : -1;
    st.dims = st.set >= 0 ? l.texDims[st.set] : 0;
    st.offset = st.set >= 0 ? l.tex[st.set] : 0;
  }
  const WideMat texMatrix[kStages] = {WideMat(vs.tex[0].matrix), WideMat(vs.tex[1].matrix)};
  // Colours that are the same at every vertex are made once.
  const bool sameColors = vs.lighting
                              ? vs.diffuseFrom < 0 && vs.ambientFrom < 0 && vs.emissiveFrom < 0
                              : l.diffuse < 0 && l.specular < 0;
  float colors[8] = {};
  if (sameColors) VertexColors(vs, data, vs.lighting, colors);
  const bool white =
      colors[0] == 1.0f && colors[1] == 1.0f && colors[2] == 1.0f && colors[3] == 1.0f;
  screenOnly = screenOnly && screen && sameColors && white;

  const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
  const __m128 guard = _mm_set1_ps(vs.guard), nearW = _mm_set1_ps(1e-6f);
  const __m128 vpX = _mm_set1_ps(vs.vpX), vpY = _mm_set1_ps(vs.vpY);
  const __m128 halfW = _mm_set1_ps(vs.vpHalfW), halfH = _mm_set1_ps(vs.vpHalfH);
  const __m128 minZ = _mm_set1_ps(vs.minZ), rangeZ = _mm_set1_ps(vs.maxZ - vs.minZ);
  const __m128 scale = _mm_set1_ps(static_cast<float>(1 << kSubPixelBits));
  const __m128 limit = _mm_set1_ps(static_cast<float>(1 << 20));
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));

  unsigned i = 0;
  for (; i + 4 <= count; i += 4) {
    const std::uint8_t* v = data + static_cast<std::size_t>(first + i) * stride;
    Vec4 p = Load3(v, stride, 0, l.size);
    p.w = one;
    const Vec4 c = Times(p, wvp);

    Vec4 n{zero, zero, zero, one};
    if (needNormal && l.normal >= 0) {
      const Vec4 m = Load3(v, stride, l.normal, l.size);
      __m128 r[3];
      for (int j = 0; j < 3; ++j) {
        r[j] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.x, nm[0][j]), _mm_mul_ps(m.y, nm[1][j])),
                          _mm_mul_ps(m.z, nm[2][j]));
      }
      if (normalize) {
        const __m128 len = _mm_sqrt_ps(_mm_add_ps(
            _mm_add_ps(_mm_mul_ps(r[0], r[0]), _mm_mul_ps(r[1], r[1])), _mm_mul_ps(r[2], r[2])));
        const __m128 positive = _mm_cmpgt_ps(len, zero);
        for (__m128& k : r) {
          k = _mm_or_ps(_mm_and_ps(positive, _mm_div_ps(k, len)), _mm_andnot_ps(positive, k));
        }
      }
      n.x = r[0], n.y = r[1], n.z = r[2];
    }

    // Texture coordinates, (u, v) of each stage.
    __m128 uv[kStages][2];
    for (int s = 0; s < kStages; ++s) uv[s][0] = uv[s][1] = zero;
    for (int s = 0; s < stageCount; ++s) {
      const Stage& st = stages[s];
      Vec4 in{zero, zero, one, zero};  // a missing set reads (0, 0, 1, 0)
      if (st.normal) {
        in = n;
      } else if (st.dims == 2) {
        Load2(v, stride, st.offset, in.x, in.y);  // then 1, 0
      } else if (st.set >= 0) {
        float f[4][4];
        for (int k = 0; k < 4; ++k) {
          f[k][0] = f[k][1] = f[k][2] = f[k][3] = 0.0f;
          LoadFloats(v + static_cast<std::size_t>(k) * stride + st.offset, f[k], st.dims);
          if (st.dims < 4) f[k][st.dims] = 1.0f;
        }
        in = Vec4{_mm_loadu_ps(f[0]), _mm_loadu_ps(f[1]), _mm_loadu_ps(f[2]), _mm_loadu_ps(f[3])};
        _MM_TRANSPOSE4_PS(in.x, in.y, in.z, in.w);
      }
      if (st.transform) {
        const Vec4 r = Times(in, texMatrix[s]);
        uv[s][0] = r.x, uv[s][1] = r.y;
      } else {
        uv[s][0] = in.x, uv[s][1] = in.y;
      }
    }

    // Outside a plane where its distance is below zero or not a number.
    const __m128 gw = _mm_mul_ps(guard, c.w);
    const __m128 d[kPlaneCount] = {c.z,
                                   _mm_sub_ps(c.w, c.z),
                                   _mm_add_ps(c.x, gw),
                                   _mm_sub_ps(gw, c.x),
                                   _mm_add_ps(c.y, gw),
                                   _mm_sub_ps(gw, c.y),
                                   _mm_sub_ps(c.w, nearW)};
    __m128i codes = _mm_setzero_si128();
    for (int k = 0; k < kPlaneCount; ++k) {
      codes = _mm_or_si128(codes, _mm_and_si128(_mm_castps_si128(_mm_cmpnge_ps(d[k], zero)),
                                                _mm_set1_epi32(1 << k)));
    }
    alignas(16) std::uint32_t code[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(code), codes);

    // Onto the screen, as ToScreen does.
    const __m128 q = _mm_div_ps(one, c.w);
    const __m128 sx = _mm_add_ps(vpX, _mm_mul_ps(_mm_add_ps(one, _mm_mul_ps(c.x, q)), halfW));
    const __m128 sy = _mm_add_ps(vpY, _mm_mul_ps(_mm_sub_ps(one, _mm_mul_ps(c.y, q)), halfH));
    const __m128 sz = _mm_add_ps(minZ, _mm_mul_ps(_mm_mul_ps(c.z, q), rangeZ));
    const int inLimits = _mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(_mm_and_ps(sx, absMask), limit),
                                                    _mm_cmplt_ps(_mm_and_ps(sy, absMask), limit)));
    alignas(16) std::int32_t fx[4], fy[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(fx), _mm_cvtps_epi32(_mm_mul_ps(sx, scale)));
    _mm_store_si128(reinterpret_cast<__m128i*>(fy), _mm_cvtps_epi32(_mm_mul_ps(sy, scale)));

    Vec4 pos = c, tex{uv[0][0], uv[0][1], uv[1][0], uv[1][1]};
    Vec4 zquv{sz, q, uv[0][0], uv[0][1]};
    _MM_TRANSPOSE4_PS(pos.x, pos.y, pos.z, pos.w);
    _MM_TRANSPOSE4_PS(tex.x, tex.y, tex.z, tex.w);
    _MM_TRANSPOSE4_PS(zquv.x, zquv.y, zquv.z, zquv.w);
    const __m128 posOf[4] = {pos.x, pos.y, pos.z, pos.w};
    const __m128 texOf[4] = {tex.x, tex.y, tex.z, tex.w};
    const __m128 zquvOf[4] = {zquv.x, zquv.y, zquv.z, zquv.w};
    // A vertex inside the clip volume on the screen: its place, or none when
    // it lies beyond the fixed-point limits.
    auto place = [&](ScreenVertex& sv, int k) {
      _mm_storeu_ps(&sv.z, zquvOf[k]);
      if ((inLimits >> k) & 1) {
        sv.fx = fx[k];
        sv.fy = fy[k];
      } else {
        sv.fx = sv.fy = 0;
        sv.flags |= kVertexOffLimits;
      }
    };
    for (int k = 0; k < 4; ++k) {
      if (screenOnly && code[k] == 0) {
        ScreenVertex sv;
        sv.attr = nullptr;
        sv.flags = kVertexWhite;
        place(sv, k);
        Stream(sv, screen[i + k]);
        continue;
      }
      ClipVertex& o = out[i + k];
      _mm_storeu_ps(o.pos, posOf[k]);
      if (sameColors) {
        std::memcpy(o.attr, colors, sizeof colors);
      } else {
        VertexColors(vs, v + static_cast<std::size_t>(k) * stride, vs.lighting, o.attr);
      }
      _mm_storeu_ps(o.attr + kTex, texOf[k]);
      o.outcode = code[k];
      if (!screen) continue;
      ScreenVertex sv{};
      if (code[k] != 0) {
        sv.flags = kVertexClipped;
        Stream(sv, screen[i + k]);
        continue;
      }
      sv.attr = o.attr;
      sv.flags = 0;
      place(sv, k);
      const bool vertexWhite =
          sameColors ? white
                     : o.attr[kDiffuse] == 1.0f && o.attr[kDiffuse + 1] == 1.0f &&
                           o.attr[kDiffuse + 2] == 1.0f && o.attr[kDiffuse + 3] == 1.0f;
      if (vertexWhite) sv.flags |= kVertexWhite;
      Stream(sv, screen[i + k]);
    }
  }
  _mm_sfence();  // the streamed vertices are seen by the set-up's workers
  // The last few one by one.
  if (i < count) {
    ProcessOneByOne(vs, data, stride, first + i, count - i, out + i, screen ? screen + i : nullptr);
  }
}

#endif

}  // namespace

bool ScreenOnlyFits(const VertexState& vs) {
#ifdef __SSE2__
  if (!WideFits(vs)) return false;
  const VertexLayout& l = vs.layout;
  const bool sameColors = vs.lighting
                              ? vs.diffuseFrom < 0 && vs.ambientFrom < 0 && vs.emissiveFrom < 0
                              : l.diffuse < 0 && l.specular < 0;
  if (!sameColors) return false;
  // The colours every vertex gets, as VertexColors makes them from the material.
  if (!vs.lighting) return true;  // no vertex colours: white, and black
  bool white = Clamp01(vs.materialDiffuse[3]) == 1.0f;
  for (int c = 0; c < 3; ++c) {
    white = white &&
            Clamp01(vs.materialEmissive[c] + vs.ambientLevel[c] * vs.materialAmbient[c]) == 1.0f;
  }
  return white;
#else
  return false;
#endif
}

void ProcessVertices(const VertexState& vs, const std::uint8_t* data, unsigned stride,
                     unsigned first, unsigned count, ClipVertex* out, ScreenVertex* screen,
                     bool oneByOne, bool screenOnly) {
#ifdef __SSE2__
  if (!oneByOne && WideFits(vs)) {
    return ProcessWide(vs, data, stride, first, count, out, screen, screenOnly);
  }
#endif
  ProcessOneByOne(vs, data, stride, first, count, out, screen);
}

}  // namespace vx::d3d8::ref
