// Vertex formats the mesh carries, conversion between them, and the sorting
// of faces by attribute.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "mesh_object.h"

namespace vx {
namespace {

// Derives the place of each vertex component from the FVF bits, rewrites vertices from one layout
// to another, and groups faces by attribute into draw ranges. Layout is the single source of
// offsets for both FvfStride and ConvertVertices, so sizes and copies agree. It does not check its
// input, so formats need to pass FvfSupported first.
constexpr DWORD kKnownBits =
    D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK;

struct Offsets {
  int normal = -1, diffuse = -1, specular = -1, tex = -1;
  UINT texCount = 0;
  UINT stride = 0;
};

// Position is taken as 12 bytes and each texture set as 8. Position, normal and one texture set
// give normal 12, tex 24 and stride 32; absent components stay at -1.
Offsets Layout(DWORD fvf) {
  Offsets o;
  o.stride = 12;
  if (fvf & D3DFVF_NORMAL) o.normal = static_cast<int>(o.stride), o.stride += 12;
  if (fvf & D3DFVF_DIFFUSE) o.diffuse = static_cast<int>(o.stride), o.stride += 4;
  if (fvf & D3DFVF_SPECULAR) o.specular = static_cast<int>(o.stride), o.stride += 4;
  o.texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  if (o.texCount) o.tex = static_cast<int>(o.stride), o.stride += 8 * o.texCount;
  return o;
}

void CopyPart(const std::uint8_t* s, int so, std::uint8_t* d, int dO, std::size_t n) {
  if (dO < 0) return;
  if (so < 0) {
    std::memset(d + dO, 0, n);
  } else {
    std::memcpy(d + dO, s + so, n);
  }
}

}  // namespace

// The known bits admit the whole position mask, so the second test is what narrows it to plain
// XYZ. The count field can hold more than 8, hence the last test.
bool FvfSupported(DWORD fvf) {
  // Only 2D texture coordinate sets (the size bits above the count stay zero).
  return (fvf & ~kKnownBits) == 0 && (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZ &&
         ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) <= 8;
}

UINT FvfStride(DWORD fvf) {
  return Layout(fvf).stride;
}

void ConvertVertices(const std::uint8_t* src, DWORD srcFvf, std::uint8_t* dst, DWORD dstFvf,
                     std::uint32_t count) {
  const Offsets s = Layout(srcFvf), d = Layout(dstFvf);
  if (srcFvf == dstFvf) {  // the same layout: the bytes as they are
    if (count > 0) std::memcpy(dst, src, static_cast<std::size_t>(count) * s.stride);
    return;
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* a = src + static_cast<std::size_t>(i) * s.stride;
    std::uint8_t* b = dst + static_cast<std::size_t>(i) * d.stride;
    std::memcpy(b, a, 12);
    CopyPart(a, s.normal, b, d.normal, 12);
    CopyPart(a, s.diffuse, b, d.diffuse, 4);
    CopyPart(a, s.specular, b, d.specular, 4);
    // Going from one texture set to two copies the first and zeroes the second; going from two to
    // one drops the second.
    for (UINT t = 0; t < d.texCount; ++t) {
      CopyPart(a, t < s.texCount ? s.tex + static_cast<int>(8 * t) : -1, b,
               d.tex + static_cast<int>(8 * t), 8);
    }
  }
}

void SortByAttribute(MeshData* data) {
  const std::uint32_t faces = data->faceCount;
  const bool wide = (data->options & D3DXMESH_32BIT) != 0;
  const std::size_t indexSize = wide ? 4 : 2;
  // Faces already in attribute order (a mesh of one material, say) stay
  // where they are, as the stable sort would leave them.
  if (!std::is_sorted(data->attributes.begin(), data->attributes.begin() + faces)) {
    // order[f] is the old number of the face that moves to place f. Attributes 2, 0, 2, 0 give
    // order 1, 3, 0, 2. Faces move as whole index triples; vertices and index values stay as they
    // are.
    std::vector<std::uint32_t> order(faces);
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return data->attributes[a] < data->attributes[b];
    });
    NoInitVector<std::uint8_t> indices(data->indices.size());
    NoInitVector<DWORD> attributes(faces);
    for (std::uint32_t f = 0; f < faces; ++f) {
      std::memcpy(indices.data() + f * 3 * indexSize,
                  data->indices.data() + order[f] * 3 * indexSize, 3 * indexSize);
      attributes[f] = data->attributes[order[f]];
    }
    data->indices.swap(indices);
    data->attributes.swap(attributes);
  }

  data->table.clear();
  const auto index = [&](std::size_t i) -> std::uint32_t {
    if (wide) {
      std::uint32_t v;
      std::memcpy(&v, data->indices.data() + i * 4, 4);
      return v;
    }
    std::uint16_t v;
    std::memcpy(&v, data->indices.data() + i * 2, 2);
    return v;
  };
  for (std::uint32_t f = 0; f < faces;) {
    // Each pass takes at least one face, so lo and hi are set before use. Zero faces leave the
    // table empty.
    D3DXATTRIBUTERANGE r{data->attributes[f], f, 0, 0xFFFFFFFFu, 0};
    std::uint32_t lo = 0xFFFFFFFFu, hi = 0;
    while (f < faces && data->attributes[f] == r.AttribId) {
      for (int c = 0; c < 3; ++c) {
        const std::uint32_t v = index(static_cast<std::size_t>(f) * 3 + c);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
      ++f;
      ++r.FaceCount;
    }
    // The range spans lowest to highest index, used or not: indices 4, 5 and 9 give start 4 and
    // count 6.
    r.VertexStart = lo;
    r.VertexCount = hi - lo + 1;
    data->table.push_back(r);
  }
}

}  // namespace vx
