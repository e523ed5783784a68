// Filling a new texture: the picture resized into level 0, each further
// level filtered down from the one above, converted to the level's format
// (block-compressed formats are encoded).
#pragma once

#include <d3d8/d3d8.h>
#include <d3d8/pixel_memory.h>

#include <vector>

#include "image.h"
#include "resample.h"

namespace vx::d3dx {

// One level of a picture's mip chain as B, G, R, A bytes, made ahead of the
// texture. `opaque`: every alpha byte is 0xFF.
struct ChainLevel {
  UINT width = 0;
  UINT height = 0;
  d3d8::PixelMemory bgra;
  bool opaque = false;
};

// The levels FillTextureLevels computes from the picture (pw x ph pixels)
// for a texture of width x height whose levels halve down to 1 (each side at
// least 1), the first one included. A first level of the picture's own size
// takes `pictureBlock` when that holds the picture (`pictureOpaque`: known to
// be opaque without a look), else a copy. Empty (and the block where it was)
// when memory runs out.
void BuildChain(const std::uint8_t* picture, UINT pw, UINT ph, d3d8::PixelMemory* pictureBlock,
                bool pictureOpaque, UINT width, UINT height, UINT levels,
                const FilterSpec& imageFilter, const FilterSpec& mipFilter,
                std::vector<ChainLevel>& chain);

// `useCompressed`: copy the file's blocks instead (the levels must match them).
// `chain`: levels made by BuildChain, taken for as long as the texture's
// levels have their sizes; `pixels`: the picture's, when not in image.bgra.
// Levels whose bytes the texture can keep as they
// are (32-bit formats of our own devices) are handed over instead of copied.
// May throw std::bad_alloc.
// Only levels below `endLevel` are filled; from `firstLevel` on when the
// chain has every level (those above are taken as filled already).
HRESULT FillTextureLevels(IDirect3DTexture8* texture, const Image& image,
                          const FilterSpec& imageFilter, const FilterSpec& mipFilter,
                          bool useCompressed, std::vector<ChainLevel>* chain = nullptr,
                          const std::uint8_t* pixels = nullptr, UINT firstLevel = 0,
                          UINT endLevel = UINT(-1));

// A chain of `levels` whose first level (width x height) is made elsewhere:
// that one holds only its size, the others their sizes and memory (unset).
// False when memory runs out.
bool AllocateLowerLevels(UINT width, UINT height, UINT levels, std::vector<ChainLevel>& chain);
// Fills levels 1 on, each filtered down from the one above with `mipFilter`;
// level 0's pixels are at `top` (its memory may have moved to the texture).
// False when memory runs out part-way.
bool ComputeLowerLevels(std::vector<ChainLevel>& chain, const std::uint8_t* top,
                        const FilterSpec& mipFilter);

}  // namespace vx::d3dx
