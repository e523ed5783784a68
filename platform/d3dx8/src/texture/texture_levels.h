// Filling a new texture: the picture resized into level 0, each further
// level filtered down from the one above, converted to the level's format
// (block-compressed formats are encoded).
#pragma once

#include <d3d8/d3d8.h>

#include "image.h"
#include "resample.h"

namespace vx::d3dx {

// `useCompressed`: copy the file's blocks instead (the levels must match them).
// May throw std::bad_alloc.
HRESULT FillTextureLevels(IDirect3DTexture8* texture, const Image& image,
                          const FilterSpec& imageFilter, const FilterSpec& mipFilter,
                          bool useCompressed);

}  // namespace vx::d3dx
