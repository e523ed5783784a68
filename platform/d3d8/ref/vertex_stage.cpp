// Vertex processing for the reference device.
#include "vertex_stage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

void ProcessVertices(const VertexState& vs, const std::uint8_t* data, unsigned stride,
                     unsigned first, unsigned count, ClipVertex* out) {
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
    float vertexColors[2][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}};
    if (l.diffuse >= 0) ColorToFloats(v + l.diffuse, vertexColors[0]);
    if (l.specular >= 0) ColorToFloats(v + l.specular, vertexColors[1]);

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
      std::memcpy(o.attr + kDiffuse, vertexColors[0], sizeof(float) * 4);
      std::memcpy(o.attr + kSpecular, vertexColors[1], sizeof(float) * 4);
    } else {
      LoadFloats(v, pos, 3);
      pos[3] = 1.0f;
      RowTimes(pos, vs.worldViewProj, o.pos);

      if (vs.lighting) {
        auto pick = [&](int from, const float* material) -> const float* {
          return from >= 0 ? vertexColors[from] : material;
        };
        const float* diffuse = pick(vs.diffuseFrom, vs.materialDiffuse);
        const float* ambient = pick(vs.ambientFrom, vs.materialAmbient);
        const float* emissive = pick(vs.emissiveFrom, vs.materialEmissive);
        for (int c = 0; c < 3; ++c) {
          o.attr[kDiffuse + c] = Clamp01(emissive[c] + vs.ambientLevel[c] * ambient[c]);
          o.attr[kSpecular + c] = 0.0f;  // specular light needs lights
        }
        o.attr[kDiffuse + 3] = Clamp01(diffuse[3]);
        o.attr[kSpecular + 3] = 0.0f;
      } else {
        std::memcpy(o.attr + kDiffuse, vertexColors[0], sizeof(float) * 4);
        std::memcpy(o.attr + kSpecular, vertexColors[1], sizeof(float) * 4);
      }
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
  }
}

}  // namespace vx::d3d8::ref
