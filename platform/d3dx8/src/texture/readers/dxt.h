// Decoding of the block-compressed formats DXT1 to DXT5 to B, G, R, A.
#pragma once

#include <d3d8/d3d8.h>

#include <cstddef>
#include <cstdint>

namespace vx::d3dx {

bool IsDxtFormat(D3DFORMAT format);
// Bytes of one 4x4 block: 8 for DXT1, 16 for the others.
std::size_t DxtBlockBytes(D3DFORMAT format);
// Bytes of a whole level of width x height pixels.
std::uint64_t DxtLevelBytes(D3DFORMAT format, std::uint64_t width, std::uint64_t height);

// Decodes a level into `bgra` (width * height * 4 bytes). DXT2 and DXT4 hold
// premultiplied colour, which is divided back out.
void DecodeDxt(D3DFORMAT format, const std::uint8_t* blocks, unsigned width, unsigned height,
               std::uint8_t* bgra);

}  // namespace vx::d3dx
