// The size of a texture made from a picture: the picture's own or the one
// asked for, rounded up to what the device requires and kept within its maxima.
#pragma once

#include <d3d8/d3d8.h>

namespace vx::d3dx {

struct DeviceLimits {
  bool powerOfTwo = false;
  bool squareOnly = false;
  UINT maxWidth = 0;   // 0: no limit
  UINT maxHeight = 0;  // 0: no limit
  UINT maxAspect = 0;  // 0: no limit
  bool operator==(const DeviceLimits&) const = default;
};

DeviceLimits LimitsFromCaps(const D3DCAPS8& caps);

struct TextureSize {
  UINT width;
  UINT height;
};

// requested 0 or D3DX_DEFAULT: the picture's size in that direction.
TextureSize ChooseTextureSize(UINT pictureWidth, UINT pictureHeight, UINT requestedWidth,
                              UINT requestedHeight, const DeviceLimits& limits);

// Levels of a full chain down to 1x1.
UINT FullMipCount(UINT width, UINT height);

}  // namespace vx::d3dx
