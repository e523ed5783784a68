// Per-format row writers; the format is chosen once per row, never per pixel.
#include "pixel_formats.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vx::d3dx {
namespace {

// 4x4 ordered-dither thresholds, as offsets within one quantisation step.
constexpr unsigned kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Reduces 8-bit samples to fewer bits. The dither offsets run from 7 to 247, below a full step of
// 255, so 0 stays 0 and 255 gives exactly max. Values between vary by position: 128 to 31 levels
// gives 15 with the lowest offset and 16 with the highest.
struct Quantiser {
  const unsigned* line;  // null: plain rounding
  unsigned Offset(UINT x) const { return line ? (line[x & 3] * 2 + 1) * 255 / 32 : 127; }
  // v (0..255) to 0..max.
  unsigned operator()(unsigned v, unsigned max, UINT x) const {
    return (v * max + Offset(x)) / 255;
  }
};

// The weights for blue, green and red add up to 256, so a grey pixel keeps its exact value and
// white stays 255.
unsigned Luminance(const std::uint8_t* p) {
  return (29 * p[0] + 150 * p[1] + 77 * p[2] + 128) >> 8;
}

// Writes the low byte first, whatever the host's byte order or the alignment of `out`.
void Put16(std::uint8_t* out, unsigned v) {
  out[0] = static_cast<std::uint8_t>(v);
  out[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

// Must stay in step with the switch in WriteRow: a format listed here alone would pass Usable and
// then have nothing written, and one listed there alone would not be chosen.
unsigned WritableBytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8L8:
      return 2;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
      return 1;
    default:
      return 0;
  }
}

// Also answers for formats WriteRow can't produce, because ChooseTextureFormat asks it about the
// requested format before looking for a substitute. DXT1 counts for its transparent pixels.
bool FormatHasAlpha(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_A8L8:
    case D3DFMT_A4L4:
    case D3DFMT_A8P8:
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      return true;
    default:
      return false;
  }
}

bool FormatIsLuminance(D3DFORMAT format) {
  return format == D3DFMT_L8 || format == D3DFMT_A8L8 || format == D3DFMT_A4L4;
}

void WriteRow(const std::uint8_t* p, UINT count, D3DFORMAT format, std::uint8_t* out, UINT y,
              bool dither) {
  Quantiser q{dither ? kBayer[y & 3] : nullptr};
  switch (format) {
    case D3DFMT_A8R8G8B8:
      std::memcpy(out, p, std::size_t{count} * 4);
      break;
    case D3DFMT_X8R8G8B8: {
      UINT x = 0;
#ifdef __SSE2__
      // Little-endian lanes: the fourth byte of each pixel is the top one.
      const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
      // Four pixels at a time, with unaligned loads and stores so that rows may start at any
      // address. x, p and out carry over to the plain loop, which finishes the last 0 to 3 pixels,
      // or the entire row without SSE2.
      for (; x + 4 <= count; x += 4, p += 16, out += 16)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(out),
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), opaque));
#endif
      for (; x < count; ++x, p += 4, out += 4)
        out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = 0xFF;
      break;
    }
    case D3DFMT_R8G8B8:
      for (UINT x = 0; x < count; ++x, p += 4, out += 3)
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
      break;
    case D3DFMT_R5G6B5:
      for (UINT x = 0; x < count; ++x, p += 4, out += 2)
        Put16(out, (q(p[2], 31, x) << 11) | (q(p[1], 63, x) << 5) | q(p[0], 31, x));
      break;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      for (UINT x = 0; x < count; ++x, p += 4, out += 2) {
        // One bit of alpha is a plain threshold even when dithering, so edges stay firm; the limit
        // of 128 matches the holes of the DXT1 encoder.
        unsigned a = format == D3DFMT_X1R5G5B5 || p[3] >= 128 ? 0x8000 : 0;
        Put16(out, a | (q(p[2], 31, x) << 10) | (q(p[1], 31, x) << 5) | q(p[0], 31, x));
      }
      break;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      for (UINT x = 0; x < count; ++x, p += 4, out += 2) {
        // Alpha is dithered with the same offset as the colours of its pixel. The X format gets
        // 15, fully opaque, in the unused bits.
        unsigned a = format == D3DFMT_X4R4G4B4 ? 15 : q(p[3], 15, x);
        Put16(out, (a << 12) | (q(p[2], 15, x) << 8) | (q(p[1], 15, x) << 4) | q(p[0], 15, x));
      }
      break;
    case D3DFMT_R3G3B2:
      for (UINT x = 0; x < count; ++x, p += 4, ++out)
        *out =
            static_cast<std::uint8_t>((q(p[2], 7, x) << 5) | (q(p[1], 7, x) << 2) | q(p[0], 3, x));
      break;
    case D3DFMT_A8R3G3B2:
      // Alpha keeps its full 8 bits in the high byte; the colours alone are quantised.
      for (UINT x = 0; x < count; ++x, p += 4, out += 2)
        Put16(out, (p[3] << 8) | (q(p[2], 7, x) << 5) | (q(p[1], 7, x) << 2) | q(p[0], 3, x));
      break;
    case D3DFMT_A8:
      for (UINT x = 0; x < count; ++x, p += 4) *out++ = p[3];
      break;
    case D3DFMT_L8:
      for (UINT x = 0; x < count; ++x, p += 4) *out++ = static_cast<std::uint8_t>(Luminance(p));
      break;
    case D3DFMT_A8L8:
      for (UINT x = 0; x < count; ++x, p += 4, out += 2) Put16(out, (p[3] << 8) | Luminance(p));
      break;
    case D3DFMT_A4L4:
      // Alpha goes in the high half of the byte and luminance in the low one. Luminance is worked
      // out at 8 bits first and then quantised, so dithering acts once on the grey value.
      for (UINT x = 0; x < count; ++x, p += 4)
        *out++ = static_cast<std::uint8_t>((q(p[3], 15, x) << 4) | q(Luminance(p), 15, x));
      break;
    // Any other format leaves `out` untouched, so callers must first see a non-zero
    // WritableBytesPerPixel.
    default:
      break;
  }
}

}  // namespace vx::d3dx
