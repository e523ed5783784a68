// Flexible vertex format decoding.
#include "vertex_format.h"

namespace vx::d3d8 {

VertexLayout VertexLayout::Parse(DWORD fvf) {
  VertexLayout l;
  constexpr DWORD known = D3DFVF_POSITION_MASK | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE |
                          D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u;
  if (fvf & ~known) return l;
  int offset = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
      offset = 12;
      break;
    case D3DFVF_XYZRHW:
      offset = 16;
      l.transformed = true;
      break;
    default:
      return l;  // no position, or blend weights we do not offer
  }
  if (fvf & D3DFVF_NORMAL) {
    if (l.transformed) return l;
    l.normal = offset;
    offset += 12;
  }
  if (fvf & D3DFVF_PSIZE) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    l.diffuse = offset;
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l.specular = offset;
    offset += 4;
  }
  l.texCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  if (l.texCount > 8) return l;
  for (int i = 0; i < l.texCount; ++i) {
    // Two size bits per set above bit 16: 0 two floats, 1 three, 2 four, 3 one.
    static constexpr int dims[4] = {2, 3, 4, 1};
    l.tex[i] = offset;
    l.texDims[i] = dims[(fvf >> (16 + 2 * i)) & 3];
    offset += 4 * l.texDims[i];
  }
  // Size bits for sets that do not exist mean the format is not what the caller thinks.
  if (l.texCount < 8 && (fvf >> (16 + 2 * l.texCount)) != 0) return l;
  l.size = static_cast<UINT>(offset);
  l.valid = true;
  return l;
}

}  // namespace vx::d3d8
