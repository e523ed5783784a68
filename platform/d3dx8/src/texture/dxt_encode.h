// Encoding to the block-compressed formats DXT1 to DXT5, for devices that
// take them: end colours along each block's main colour axis, every pixel to
// the nearest of the block's colours (and alpha values). Plain and deterministic.
#pragma once

#include <d3d8/d3d8.h>

#include <cstddef>
#include <cstdint>

namespace vx::d3dx {

// Encodes width x height B, G, R, A pixels into rows of blocks `pitch` bytes
// apart. DXT2 and DXT4 store colour premultiplied by alpha.
void EncodeDxt(D3DFORMAT format, const std::uint8_t* bgra, UINT width, UINT height,
               std::uint8_t* blocks, std::ptrdiff_t pitch);

}  // namespace vx::d3dx
