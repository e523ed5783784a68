// Sutherland-Hodgman clipping in clip space, one pass per plane.
#include "clip.h"

#include <utility>

#include "vertex_stage.h"

namespace vx::d3d8::ref {
namespace {

void Lerp(const ClipVertex& a, const ClipVertex& b, float t, ClipVertex& out) {
  for (int i = 0; i < 4; ++i) out.pos[i] = a.pos[i] + (b.pos[i] - a.pos[i]) * t;
  for (int i = 0; i < kAttrs; ++i) out.attr[i] = a.attr[i] + (b.attr[i] - a.attr[i]) * t;
  out.outcode = 0;
}

}  // namespace

int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, float guard,
                 ClipVertex* out) {
  ClipVertex bufA[kMaxClipVertices], bufB[kMaxClipVertices];
  ClipVertex* in = bufA;
  ClipVertex* next = bufB;
  in[0] = a;
  in[1] = b;
  in[2] = c;
  int count = 3;
  const std::uint32_t planes = a.outcode | b.outcode | c.outcode;
  for (int p = 0; p < kPlaneCount && count > 0; ++p) {
    if (!(planes & (1u << p))) continue;
    int made = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& cur = in[i];
      const ClipVertex& nxt = in[(i + 1) % count];
      const float dc = PlaneDistance(cur.pos, p, guard);
      const float dn = PlaneDistance(nxt.pos, p, guard);
      const bool curIn = dc >= 0.0f, nxtIn = dn >= 0.0f;
      if (curIn) next[made++] = cur;
      if (curIn != nxtIn && made < kMaxClipVertices) {
        // Always interpolate from the inside vertex, so a shared edge is cut at
        // the same point by both of its triangles.
        if (curIn) {
          Lerp(cur, nxt, dc / (dc - dn), next[made++]);
        } else {
          Lerp(nxt, cur, dn / (dn - dc), next[made++]);
        }
      }
    }
    count = made;
    std::swap(in, next);
  }
  for (int i = 0; i < count; ++i) out[i] = in[i];
  return count;
}

}  // namespace vx::d3d8::ref
