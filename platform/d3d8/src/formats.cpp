// Format tables and row conversions.
#include "formats.h"

#include <cstring>

namespace vx::d3d8 {
namespace {

// Expands an n-bit channel to 8 bits by bit replication, so full scale stays
// full scale (31 -> 255) and zero stays zero.
inline std::uint32_t Expand(std::uint32_t v, int bits) {
  // The value must already fit in the given number of bits, as nothing is masked here; callers
  // shift and mask first.
  switch (bits) {
    case 1:
      return v ? 255u : 0u;
    case 4:
      // Multiplying by 17 repeats the four bits: 8 becomes 136, or 0x88, and 15 becomes 255.
      return v * 17u;
    case 5:
      // The top bits refill the low end: 16 gives 128 | 4 = 132.
      return (v << 3) | (v >> 2);
    case 6:
      return (v << 2) | (v >> 4);
    default:
      return v;
  }
}

// Each channel must be at most 255, or its high bits would run into the channel above.
inline std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Copies the bytes, so the row need not be aligned for T. The index counts elements, not bytes.
template <typename T>
T Load(const void* p, std::size_t i) {
  T v;
  std::memcpy(&v, static_cast<const unsigned char*>(p) + i * sizeof(T), sizeof(T));
  return v;
}

template <typename T>
void Store(void* p, std::size_t i, T v) {
  std::memcpy(static_cast<unsigned char*>(p) + i * sizeof(T), &v, sizeof(T));
}

}  // namespace

// Counts storage, including unused bits, so D24X8 takes 4 bytes. Having a size does not give a
// format a role: R8G8B8 and D16_LOCKABLE have one, yet the three role tests below refuse them.
UINT BytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_D24X8:
    case D3DFMT_D24S8:
    case D3DFMT_D32:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
      return 2;
    case D3DFMT_A8:
    case D3DFMT_L8:
      return 1;
    default:
      return 0;
  }
}

bool IsDisplayFormat(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 ||
         format == D3DFMT_A1R5G5B5 || format == D3DFMT_A8R8G8B8;
}

// Each format accepted here needs its own case in DecodeRow, because texture levels are decoded
// through it for sampling; a format without one would sample as opaque black.
bool IsTextureFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_A8L8:
      return true;
    default:
      return false;
  }
}

// Each format accepted here needs a nonzero DepthBits, from which DepthSurface::Init derives the
// largest depth value.
bool IsDepthFormat(D3DFORMAT format) {
  return format == D3DFMT_D16 || format == D3DFMT_D24X8 || format == D3DFMT_D24S8 ||
         format == D3DFMT_D32;
}

UINT DepthBits(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16:
      return 16;
    case D3DFMT_D24X8:
    case D3DFMT_D24S8:
      return 24;
    case D3DFMT_D32:
      return 32;
    default:
      return 0;
  }
}

UINT StencilBits(D3DFORMAT format) {
  return format == D3DFMT_D24S8 ? 8 : 0;
}

bool HasAlpha(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_A1R5G5B5 || format == D3DFMT_A4R4G4B4 ||
         format == D3DFMT_A8 || format == D3DFMT_A8L8;
}

void DecodeRow(D3DFORMAT format, const void* src, std::uint32_t* dst, std::size_t count) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
      std::memcpy(dst, src, count * 4);
      return;
    case D3DFMT_X8R8G8B8:
      // The top byte of this format carries no meaning, so it is overwritten with full alpha.
      for (std::size_t i = 0; i < count; ++i) dst[i] = Load<std::uint32_t>(src, i) | 0xFF000000u;
      return;
    case D3DFMT_R8G8B8: {
      const auto* p = static_cast<const unsigned char*>(src);
      // The bytes lie in memory as blue, green, red, so red is p[2].
      for (std::size_t i = 0; i < count; ++i, p += 3) dst[i] = Argb(255, p[2], p[1], p[0]);
      return;
    }
    case D3DFMT_R5G6B5:
      for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t v = Load<std::uint16_t>(src, i);
        // The pixel 0xF800 has red 31 and nothing else, and becomes 0xFFFF0000.
        dst[i] = Argb(255, Expand(v >> 11, 5), Expand((v >> 5) & 63, 6), Expand(v & 31, 5));
      }
      return;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      const bool alpha = format == D3DFMT_A1R5G5B5;
      for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t v = Load<std::uint16_t>(src, i);
        // The single alpha bit becomes 0 or 255; in the X format that bit is ignored.
        std::uint32_t a = alpha ? Expand(v >> 15, 1) : 255u;
        dst[i] = Argb(a, Expand((v >> 10) & 31, 5), Expand((v >> 5) & 31, 5), Expand(v & 31, 5));
      }
      return;
    }
    case D3DFMT_A4R4G4B4:
      for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t v = Load<std::uint16_t>(src, i);
        dst[i] = Argb(Expand(v >> 12, 4), Expand((v >> 8) & 15, 4), Expand((v >> 4) & 15, 4),
                      Expand(v & 15, 4));
      }
      return;
    case D3DFMT_L8: {
      const auto* p = static_cast<const unsigned char*>(src);
      for (std::size_t i = 0; i < count; ++i) dst[i] = Argb(255, p[i], p[i], p[i]);
      return;
    }
    case D3DFMT_A8: {
      const auto* p = static_cast<const unsigned char*>(src);
      // There is no colour in this format, so the pixel is black with the stored alpha.
      for (std::size_t i = 0; i < count; ++i) dst[i] = Argb(p[i], 0, 0, 0);
      return;
    }
    case D3DFMT_A8L8:
      for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t v = Load<std::uint16_t>(src, i);
        std::uint32_t l = v & 255;
        dst[i] = Argb(v >> 8, l, l, l);
      }
      return;
    default:
      // An unknown format gives opaque black without reading the source, whose pixel size is not
      // known.
      for (std::size_t i = 0; i < count; ++i) dst[i] = 0xFF000000u;
      return;
  }
}

void EncodeRow(D3DFORMAT format, const std::uint32_t* src, void* dst, std::size_t count) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      // For X8R8G8B8 the source alpha lands in the unused byte as it is; DecodeRow overwrites it
      // when reading back.
      std::memcpy(dst, src, count * 4);
      return;
    case D3DFMT_R5G6B5:
      for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t c = src[i];
        // One shift per channel drops its low bits and puts the rest in place. 0xFFFF8040 gives
        // red 0xF800, green 0x0400 and blue 0x0008, together 0xFC08.
        Store<std::uint16_t>(dst, i,
                             static_cast<std::uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) |
                                                        ((c >> 3) & 0x001F)));
      }
      return;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      const bool alpha = format == D3DFMT_A1R5G5B5;
      for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t c = src[i];
        // Only the top alpha bit survives, so 0x7F becomes 0 and 0x80 becomes 1. The X format's
        // unused bit is written as 1.
        std::uint32_t a = alpha ? (c >> 31) << 15 : 0x8000u;
        Store<std::uint16_t>(dst, i,
                             static_cast<std::uint16_t>(a | ((c >> 9) & 0x7C00) |
                                                        ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F)));
      }
      return;
    }
    case D3DFMT_A4R4G4B4:
      for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t c = src[i];
        // Keeps the upper four bits of each channel: 0x80FF4020 becomes 0x8F42.
        Store<std::uint16_t>(
            dst, i,
            static_cast<std::uint16_t>(((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) |
                                       ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F)));
      }
      return;
    // Any other format leaves the destination as it was.
    default:
      return;
  }
}

}  // namespace vx::d3d8
