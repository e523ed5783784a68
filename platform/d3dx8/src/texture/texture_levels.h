// Filling a new texture: the picture resized into level 0, each further
// level filtered down from the one above, converted to the level's format
// (block-compressed formats are encoded).
#pragma once

#include <d3d8/d3d8.h>

#include <vector>

#include "image.h"
#include "resample.h"

namespace vx::d3dx {

// One level of a picture's mip chain as B, G, R, A bytes. No bytes: the
// level is the picture itself.
struct ChainLevel {
  UINT width = 0;
  UINT height = 0;
  std::vector<std::uint8_t> bgra;
};

// The levels FillTextureLevels computes for a texture of width x height
// whose levels halve down to 1 (each side at least 1), made ahead of the
// texture. May throw std::bad_alloc.
void BuildChain(const Image& image, UINT width, UINT height, UINT levels,
                const FilterSpec& imageFilter, const FilterSpec& mipFilter,
                std::vector<ChainLevel>& chain);

// `useCompressed`: copy the file's blocks instead (the levels must match them).
// `chain`: levels made by BuildChain, taken for as long as the texture's
// levels have their sizes. May throw std::bad_alloc.
HRESULT FillTextureLevels(IDirect3DTexture8* texture, const Image& image,
                          const FilterSpec& imageFilter, const FilterSpec& mipFilter,
                          bool useCompressed, const std::vector<ChainLevel>* chain = nullptr);

}  // namespace vx::d3dx
