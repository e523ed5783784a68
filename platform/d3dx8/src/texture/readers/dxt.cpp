// Block decoding for DXT1..DXT5: a 4x4 block holds two 5:6:5 end colours and
// 2-bit indices, optionally preceded by explicit (DXT2/3) or interpolated
// (DXT4/5) alpha.
#include "dxt.h"

#include <algorithm>

#include "../image.h"

namespace vx::d3dx {
namespace {

// Blue is in the low bits and comes out first, matching the output byte order.
void Expand565(unsigned c, unsigned* bgr) {
  bgr[0] = ScaleTo8(c & 31, 5);
  bgr[1] = ScaleTo8((c >> 5) & 63, 6);
  bgr[2] = ScaleTo8((c >> 11) & 31, 5);
}

// Colours of the 16 pixels into block[i][0..3]; alpha set for DXT1 only.
void DecodeColour(const std::uint8_t* b, bool dxt1, std::uint8_t block[16][4]) {
  unsigned c0 = b[0] | (b[1] << 8), c1 = b[2] | (b[3] << 8);
  unsigned palette[4][4];
  Expand565(c0, palette[0]);
  Expand565(c1, palette[1]);
  palette[0][3] = palette[1][3] = palette[2][3] = palette[3][3] = 0xFF;
  // DXT1 picks its mode by the order of the end colours; equal ones select three colours. With
  // four, channel ends of 255 and 0 give 170 and 85 between them.
  bool fourColours = !dxt1 || c0 > c1;
  for (int k = 0; k < 3; ++k) {
    unsigned a = palette[0][k], z = palette[1][k];
    if (fourColours) {
      palette[2][k] = (2 * a + z + 1) / 3;
      palette[3][k] = (a + 2 * z + 1) / 3;
    } else {
      palette[2][k] = (a + z + 1) / 2;
      palette[3][k] = 0;
    }
  }
  // In three-colour mode index 3 is transparent black.
  if (!fourColours) palette[3][3] = 0;
  // The last byte is widened first because shifting it by 24 as an int could reach the sign bit.
  std::uint32_t indices = b[4] | (b[5] << 8) | (b[6] << 16) | (std::uint32_t{b[7]} << 24);
  for (int i = 0; i < 16; ++i) {
    const unsigned* c = palette[(indices >> (2 * i)) & 3];
    for (int k = 0; k < 4; ++k) block[i][k] = static_cast<std::uint8_t>(c[k]);
  }
}

// Two pixels share a byte, low half first: pixel 5 is the high half of byte 2.
void DecodeExplicitAlpha(const std::uint8_t* b, std::uint8_t block[16][4]) {
  for (int i = 0; i < 16; ++i) block[i][3] = ScaleTo8((b[i / 2] >> ((i & 1) * 4)) & 15, 4);
}

// The order of the ends picks the ramp. 255 then 0 gives six steps between, starting at 219; 0
// then 255 gives four, starting at 51, plus fixed 0 and 255.
void DecodeInterpolatedAlpha(const std::uint8_t* b, std::uint8_t block[16][4]) {
  unsigned a0 = b[0], a1 = b[1];
  unsigned alpha[8] = {a0, a1};
  if (a0 > a1) {
    for (unsigned k = 1; k <= 6; ++k) alpha[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
  } else {
    for (unsigned k = 1; k <= 4; ++k) alpha[k + 1] = ((5 - k) * a0 + k * a1 + 2) / 5;
    alpha[6] = 0;
    alpha[7] = 255;
  }
  // The 3-bit indices cross byte boundaries (pixel 2 uses bits 6 to 8), so all 48 bits are
  // gathered first.
  std::uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= std::uint64_t{b[2 + i]} << (8 * i);
  for (int i = 0; i < 16; ++i)
    block[i][3] = static_cast<std::uint8_t>(alpha[(bits >> (3 * i)) & 7]);
}

// Rounds to nearest: colour 64 at alpha 128 becomes 128. Block compression can leave colour above
// alpha, hence the clamp; zero alpha gives black and avoids dividing by zero.
void Unpremultiply(std::uint8_t* px) {
  unsigned a = px[3];
  for (int k = 0; k < 3; ++k)
    px[k] = a ? static_cast<std::uint8_t>(std::min(255u, (px[k] * 255u + a / 2) / a)) : 0;
}

}  // namespace

bool IsDxtFormat(D3DFORMAT f) {
  return f == D3DFMT_DXT1 || f == D3DFMT_DXT2 || f == D3DFMT_DXT3 || f == D3DFMT_DXT4 ||
         f == D3DFMT_DXT5;
}

std::size_t DxtBlockBytes(D3DFORMAT f) {
  return f == D3DFMT_DXT1 ? 8 : 16;
}

// Partial blocks are stored whole, so a 5x5 DXT1 level takes 2 * 2 * 8 = 32 bytes.
std::uint64_t DxtLevelBytes(D3DFORMAT f, std::uint64_t width, std::uint64_t height) {
  return std::max<std::uint64_t>(1, (width + 3) / 4) *
         std::max<std::uint64_t>(1, (height + 3) / 4) * DxtBlockBytes(f);
}

// The caller must supply DxtLevelBytes of input and a format that IsDxtFormat accepts.
void DecodeDxt(D3DFORMAT format, const std::uint8_t* blocks, unsigned width, unsigned height,
               std::uint8_t* bgra) {
  std::size_t blockBytes = DxtBlockBytes(format);
  bool premultiplied = format == D3DFMT_DXT2 || format == D3DFMT_DXT4;
  unsigned across = (width + 3) / 4;
  std::uint8_t block[16][4];
  for (unsigned by = 0; by < (height + 3) / 4; ++by) {
    for (unsigned bx = 0; bx < across; ++bx) {
      const std::uint8_t* b = blocks + (std::size_t{by} * across + bx) * blockBytes;
      if (format == D3DFMT_DXT1) {
        DecodeColour(b, true, block);
      } else {
        // Colour is the second half of the block. It must be decoded first, since it writes alpha
        // 255 that the alpha step then replaces.
        DecodeColour(b + 8, false, block);
        if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3)
          DecodeExplicitAlpha(b, block);
        else
          DecodeInterpolatedAlpha(b, block);
      }
      for (unsigned i = 0; i < 16; ++i) {
        unsigned x = bx * 4 + i % 4, y = by * 4 + i / 4;
        // Drops the padding of edge blocks: at width 5 the second block supplies only one column.
        if (x >= width || y >= height) continue;
        std::uint8_t* px = bgra + (std::size_t{y} * width + x) * 4;
        px[0] = block[i][0];
        px[1] = block[i][1];
        px[2] = block[i][2];
        px[3] = block[i][3];
        // Needs the pixel's alpha, so it runs after all four bytes are stored.
        if (premultiplied) Unpremultiply(px);
      }
    }
  }
}

}  // namespace vx::d3dx
