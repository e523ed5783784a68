// Where each element of a flexible-vertex-format vertex lies.
#pragma once

#include <d3d8/d3d8.h>

namespace vx::d3d8 {

struct VertexLayout {
  bool valid = false;
  bool transformed = false;  // XYZRHW: screen position and reciprocal w
  int normal = -1;           // byte offsets, -1 when absent
  int diffuse = -1;
  int specular = -1;
  int texCount = 0;
  int tex[8] = {};      // offset of each coordinate set
  int texDims[8] = {};  // floats in each set (1..4)
  UINT size = 0;        // bytes of one vertex

  static VertexLayout Parse(DWORD fvf);
};

}  // namespace vx::d3d8
