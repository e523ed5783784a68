// Block encoding; see dxt_encode.h. The palette of a block is built exactly as
// the decoder builds it, so "nearest" is judged on what will be shown.
#include "dxt_encode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "image.h"
#include "readers/dxt.h"

namespace vx::d3dx {
namespace {

// Packs 8-bit channels into a 5:6:5 word. Adding 127 before dividing by 255 rounds to the nearest
// step: 128 gives (128 * 31 + 127) / 255 = 16, and 255 gives 31, so no channel spills into its
// neighbour's bits.
unsigned To565(unsigned r, unsigned g, unsigned b) {
  return ((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255);
}

// Expands with the same rounding as ScaleTo8, so the error of the trip through 565 is visible to
// the palette search: 128 packs to 16 and comes back as 132.
void From565(unsigned c, int* rgb) {
  rgb[0] = ScaleTo8((c >> 11) & 31, 5);
  rgb[1] = ScaleTo8((c >> 5) & 63, 6);
  rgb[2] = ScaleTo8(c & 31, 5);
}

// The block's 16 pixels as R, G, B, A, edges repeated for partial blocks.
void Gather(const std::uint8_t* bgra, UINT width, UINT height, UINT bx, UINT by, bool premultiply,
            int px[16][4]) {
  for (int i = 0; i < 16; ++i) {
    // Clamping to the last column and row does the repeating: with width 5, block 1 asks for x = 4
    // to 7 and gets 4 four times. Both sides must be at least 1, as width - 1 wraps at 0.
    UINT x = std::min(width - 1, bx * 4 + i % 4), y = std::min(height - 1, by * 4 + i / 4);
    const std::uint8_t* p = bgra + (std::size_t{y} * width + x) * 4;
    int a = p[3];
    // A factor of 255 leaves the colour unchanged, so one formula serves both cases.
    // Premultiplied, 200 at alpha 128 becomes (200 * 128 + 127) / 255 = 100.
    int k = premultiply ? a : 255;
    px[i][0] = (p[2] * k + 127) / 255;
    px[i][1] = (p[1] * k + 127) / 255;
    px[i][2] = (p[0] * k + 127) / 255;
    px[i][3] = a;
  }
}

// The block's end colours: the two pixels furthest apart along the main axis
// of the colours (a few steps of power iteration on their covariance).
bool EndColours(const int px[16][4], bool skipHoles, int* hi, int* lo) {
  double mean[3] = {0, 0, 0};
  int n = 0;
  for (int i = 0; i < 16; ++i) {
    if (skipHoles && px[i][3] < 128) continue;
    for (int k = 0; k < 3; ++k) mean[k] += px[i][k];
    ++n;
  }
  // With nothing but holes there is no colour to measure. hi and lo keep the caller's values,
  // which EncodeColour has set to black.
  if (n == 0) return false;
  for (double& m : mean) m /= n;
  double cov[3][3] = {};
  for (int i = 0; i < 16; ++i) {
    if (skipHoles && px[i][3] < 128) continue;
    double d[3] = {px[i][0] - mean[0], px[i][1] - mean[1], px[i][2] - mean[2]};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) cov[a][b] += d[a] * d[b];
  }
  // Starting from the covariance's strongest row avoids a start orthogonal to the answer.
  int strongest = 0;
  for (int a = 1; a < 3; ++a)
    if (cov[a][a] > cov[strongest][strongest]) strongest = a;
  double axis[3] = {cov[strongest][0], cov[strongest][1], cov[strongest][2]};
  // Each step multiplies the axis by the covariance, which turns it towards the direction of
  // greatest spread. Dividing by the largest component keeps the numbers from growing; the axis
  // need not have unit length, since the projections below are just compared with each other.
  for (int step = 0; step < 8; ++step) {
    double next[3] = {};
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) next[a] += cov[a][b] * axis[b];
    double len = std::max({std::abs(next[0]), std::abs(next[1]), std::abs(next[2])});
    if (len < 1e-9) break;  // a flat block: any axis will do
    for (int a = 0; a < 3; ++a) axis[a] = next[a] / len;
  }
  double least = 1e300, most = -1e300;
  // The end colours are real pixels of the block, not points on the fitted line. In a flat block
  // the axis is zero and every projection ties, so the first pixel counted becomes both lo and hi.
  for (int i = 0; i < 16; ++i) {
    if (skipHoles && px[i][3] < 128) continue;
    double t = px[i][0] * axis[0] + px[i][1] * axis[1] + px[i][2] * axis[2];
    if (t < least) least = t, std::copy(px[i], px[i] + 3, lo);
    if (t > most) most = t, std::copy(px[i], px[i] + 3, hi);
  }
  return true;
}

// Writes the 8-byte colour half: two 565 end colours, then 16 two-bit indices. With `dxt1` set, a
// pixel of alpha below 128 becomes a hole; otherwise alpha has no say here, because it is stored
// separately.
void EncodeColour(const int px[16][4], bool dxt1, std::uint8_t* out) {
  bool holes = false;
  for (int i = 0; i < 16; ++i) holes = holes || (dxt1 && px[i][3] < 128);
  int lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  EndColours(px, dxt1, hi, lo);
  unsigned c0 = To565(hi[0], hi[1], hi[2]), c1 = To565(lo[0], lo[1], lo[2]);
  // Four colours need c0 > c1; three colours and a hole need c0 <= c1.
  if (holes ? c0 > c1 : c0 < c1) std::swap(c0, c1);
  int palette[4][3];
  From565(c0, palette[0]);
  From565(c1, palette[1]);
  // A DXT1 block whose end colours are equal after packing also lands in the three-colour mode.
  // That does no harm: the first three entries are then the same colour, and entry 3 is kept out
  // of the search.
  bool four = !dxt1 || c0 > c1;
  for (int k = 0; k < 3; ++k) {
    int a = palette[0][k], b = palette[1][k];
    // Adding 1 rounds the blends. Between 255 and 0 the four-colour mode gives 170 and 85, the
    // three-colour mode 128.
    palette[2][k] = four ? (2 * a + b + 1) / 3 : (a + b + 1) / 2;
    palette[3][k] = four ? (a + 2 * b + 1) / 3 : 0;
  }
  std::uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    unsigned best = 0;
    if (dxt1 && holes && px[i][3] < 128) {
      best = 3;
    } else {
      int bestDistance = 1 << 30;
      // In the three-colour mode the search stops before entry 3, which a DXT1 decoder shows as
      // transparent; a dark opaque pixel would otherwise pick it and vanish.
      for (unsigned c = 0; c < (four ? 4u : 3u); ++c) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d += (px[i][k] - palette[c][k]) * (px[i][k] - palette[c][k]);
        if (d < bestDistance) bestDistance = d, best = c;
      }
    }
    indices |= std::uint32_t{best} << (2 * i);
  }
  out[0] = static_cast<std::uint8_t>(c0), out[1] = static_cast<std::uint8_t>(c0 >> 8);
  out[2] = static_cast<std::uint8_t>(c1), out[3] = static_cast<std::uint8_t>(c1 >> 8);
  for (int b = 0; b < 4; ++b) out[4 + b] = static_cast<std::uint8_t>(indices >> (8 * b));
}

// Four bits per pixel, two pixels to a byte with the left one in the low half. Alpha 128 is stored
// as (128 * 15 + 127) / 255 = 8.
void EncodeExplicitAlpha(const int px[16][4], std::uint8_t* out) {
  for (int i = 0; i < 8; ++i) {
    unsigned lo = (px[2 * i][3] * 15 + 127) / 255, hi = (px[2 * i + 1][3] * 15 + 127) / 255;
    out[i] = static_cast<std::uint8_t>(lo | (hi << 4));
  }
}

void EncodeInterpolatedAlpha(const int px[16][4], std::uint8_t* out) {
  // a0 takes the largest alpha and a1 the smallest. Having a0 > a1 is what selects the mode with
  // six blends; for 255 and 0 they run from 219 down to 36.
  int a0 = 0, a1 = 255;
  for (int i = 0; i < 16; ++i) a0 = std::max(a0, px[i][3]), a1 = std::min(a1, px[i][3]);
  int values[8] = {a0, a1};
  for (int k = 1; k <= 6; ++k) values[k + 1] = ((7 - k) * a0 + k * a1 + 3) / 7;
  std::uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 0;
    // With equal ends the loop does not run and every index stays 0, since a0 <= a1 would make the
    // decoder read entries 2 to 7 differently.
    for (int c = 1; c < (a0 > a1 ? 8 : 1); ++c)
      if (std::abs(px[i][3] - values[c]) < std::abs(px[i][3] - values[best])) best = c;
    // Sixteen 3-bit indices fill 48 bits, the six bytes written after the two end values.
    bits |= std::uint64_t(best) << (3 * i);
  }
  out[0] = static_cast<std::uint8_t>(a0);
  out[1] = static_cast<std::uint8_t>(a1);
  for (int b = 0; b < 6; ++b) out[2 + b] = static_cast<std::uint8_t>(bits >> (8 * b));
}

}  // namespace

void EncodeDxt(D3DFORMAT format, const std::uint8_t* bgra, UINT width, UINT height,
               std::uint8_t* blocks, std::ptrdiff_t pitch) {
  bool premultiply = format == D3DFMT_DXT2 || format == D3DFMT_DXT4;
  std::size_t blockBytes = DxtBlockBytes(format);
  int px[16][4];
  // Partial blocks count as whole ones: a height of 5 gives (5 + 3) / 4 = 2 rows of blocks.
  for (UINT by = 0; by < std::max<UINT>(1, (height + 3) / 4); ++by) {
    std::uint8_t* row = blocks + by * pitch;
    for (UINT bx = 0; bx < std::max<UINT>(1, (width + 3) / 4); ++bx) {
      std::uint8_t* out = row + bx * blockBytes;
      Gather(bgra, width, height, bx, by, premultiply, px);
      if (format == D3DFMT_DXT1) {
        EncodeColour(px, true, out);
        continue;
      }
      if (format == D3DFMT_DXT2 || format == D3DFMT_DXT3)
        EncodeExplicitAlpha(px, out);
      else
        EncodeInterpolatedAlpha(px, out);
      // Outside DXT1 the alpha half comes first and the colour half follows at byte 8.
      EncodeColour(px, false, out + 8);
    }
  }
}

}  // namespace vx::d3dx
