// Conversion of B, G, R, A rows to the texture formats the library writes,
// with optional ordered dithering for the formats of fewer than 8 bits.
#pragma once

#include <d3d8/d3d8.h>

#include <cstdint>

namespace vx::d3dx {

// Bytes per pixel of a format WriteRow can produce; 0 for any other.
unsigned WritableBytesPerPixel(D3DFORMAT format);
bool FormatHasAlpha(D3DFORMAT format);
bool FormatIsLuminance(D3DFORMAT format);

// Writes `count` pixels of row `y` (the row picks the dither pattern's line).
void WriteRow(const std::uint8_t* bgra, UINT count, D3DFORMAT format, std::uint8_t* out, UINT y,
              bool dither);

}  // namespace vx::d3dx
