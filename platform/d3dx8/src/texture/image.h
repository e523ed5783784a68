// The decoded picture that every reader produces and texture creation consumes,
// and the limits that keep a hostile header from reaching an allocation.
#pragma once

#include <d3d8/pixel_memory.h>
#include <d3dx8/texture.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::d3dx {

// Large enough for any real photograph; small enough that the picture, its
// texture and the mip chain fit in memory together.
// (Fuzzing builds lower the pixel limit to keep each run small.)
#ifndef VX_MAX_IMAGE_PIXELS
#define VX_MAX_IMAGE_PIXELS (std::uint64_t{1} << 28)
#endif
constexpr std::uint32_t kMaxImageSide = 16384;
constexpr std::uint64_t kMaxImagePixels = VX_MAX_IMAGE_PIXELS;

// Block-compressed data of one mip level as the file stored it.
struct CompressedLevel {
  UINT width = 0;
  UINT height = 0;
  std::vector<std::uint8_t> blocks;
};

struct Image {
  UINT width = 0;                  // of the pixels below, which may be smaller than the file's
  UINT height = 0;                 // picture when a reader decoded it scaled
  std::vector<std::uint8_t> bgra;  // B, G, R, A bytes per pixel, top row first, no padding

  UINT fileWidth = 0;
  UINT fileHeight = 0;
  UINT fileMipLevels = 1;
  D3DFORMAT fileFormat = D3DFMT_UNKNOWN;  // the format the file stores its pixels in
  bool hasAlpha = false;                  // whether any pixel may be less than opaque
  D3DXIMAGE_FILEFORMAT fileType = D3DXIFF_BMP;
  std::vector<CompressedLevel> compressed;  // DXT files only, top level first
};

// What a reader may take into account beyond the bytes.
struct DecodeHints {
  // A reader that can decode scaled (JPEG) may deliver fewer pixels, but never
  // fewer than these in either direction. 0: full size.
  UINT minWidth = 0;
  UINT minHeight = 0;
  std::uint64_t maxPixels = kMaxImagePixels;
  // When given, a reader that can (JPEG) decodes into this block instead of
  // Image::bgra (which stays empty), in the same layout.
  d3d8::PixelMemory* pixelsInto = nullptr;
  // With pixelsInto: a baseline JPEG may decode its lower rows on a second thread.
  bool splitDecode = false;
};

// Both sides at least 1, within kMaxImageSide, and at most maxPixels in total.
inline bool ImageSizeAcceptable(std::uint64_t width, std::uint64_t height,
                                const DecodeHints& hints) {
  return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= hints.maxPixels;
}

// Sizes the pixel buffer; false when memory runs out.
bool AllocatePixels(Image& image, UINT width, UINT height);

// Scales a sample of `bits` bits to 8 bits by rounding, v * 255 / max.
inline std::uint8_t ScaleTo8(std::uint32_t value, unsigned bits) {
  if (bits == 8) return static_cast<std::uint8_t>(value);
  if (bits == 0) return 0;
  std::uint64_t max = (std::uint64_t{1} << bits) - 1;
  return static_cast<std::uint8_t>((std::uint64_t{value} * 255 + max / 2) / max);
}

}  // namespace vx::d3dx
