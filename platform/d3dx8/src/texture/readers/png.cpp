// PNG through libpng: every colour type and depth expanded to B, G, R, A;
// tRNS becomes alpha, 16-bit samples are rounded to 8 bits, interlacing undone.
// libpng reports errors by longjmp, so the frames it can jump out of own
// nothing with a destructor; buffers are made in between by the caller.
#include <d3dx8/errors.h>
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include "readers.h"

namespace vx::d3dx {
namespace {

struct PngSource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

struct PngHeader {
  png_uint_32 width;
  png_uint_32 height;
  int bitDepth;
  int colorType;
  bool transparency;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  if (count > src->size - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

void OnError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Reads the chunks up to the pixels and sets the transforms. C-like frame.
bool ReadHeader(png_structp png, png_infop info, const DecodeHints* hints, std::size_t fileSize,
                PngHeader* h) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_read_info(png, info);
  int interlace = 0;
  png_get_IHDR(png, info, &h->width, &h->height, &h->bitDepth, &h->colorType, &interlace, nullptr,
               nullptr);
  if (!ImageSizeAcceptable(h->width, h->height, *hints)) return false;
  // Deflate expands at most about 1032 to 1; a header claiming more raw
  // bytes than the file could hold is lying.
  int channels = png_get_channels(png, info);
  std::uint64_t rowBytes = (std::uint64_t{h->width} * channels * h->bitDepth + 7) / 8 + 1;
  if (rowBytes * h->height / 1032 > fileSize + 1024) return false;
  h->transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

  if (h->colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if ((h->colorType & PNG_COLOR_MASK_COLOR) == 0 && h->bitDepth < 8)
    png_set_expand_gray_1_2_4_to_8(png);
  if (h->transparency) png_set_tRNS_to_alpha(png);
  if (h->bitDepth == 16) png_set_scale_16(png);
  if ((h->colorType & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return png_get_rowbytes(png, info) == std::size_t{h->width} * 4;
}

bool ReadPixels(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

D3DFORMAT FileFormat(const PngHeader& h) {
  bool alpha = (h.colorType & PNG_COLOR_MASK_ALPHA) || h.transparency;
  switch (h.colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return alpha ? D3DFMT_A8L8 : D3DFMT_L8;
    case PNG_COLOR_TYPE_PALETTE:
      return D3DFMT_P8;
    default:
      if (alpha) return D3DFMT_A8R8G8B8;
      return h.bitDepth == 8 ? D3DFMT_R8G8B8 : D3DFMT_X8R8G8B8;
  }
}

}  // namespace

HRESULT ReadPng(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return D3DXERR_INVALIDDATA;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (!png) return E_OUTOFMEMORY;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return E_OUTOFMEMORY;
  }
  PngSource src{data, size, 0};
  png_set_read_fn(png, &src, ReadFromMemory);

  HRESULT hr = D3DXERR_INVALIDDATA;
  PngHeader h{};
  if (ReadHeader(png, info, &hints, size, &h)) {
    std::vector<png_bytep> rows;
    bool allocated = AllocatePixels(out, h.width, h.height);
    if (allocated) {
      try {
        rows.resize(h.height);
      } catch (const std::bad_alloc&) {
        allocated = false;
      }
    }
    if (!allocated) {
      hr = E_OUTOFMEMORY;
    } else {
      for (png_uint_32 y = 0; y < h.height; ++y)
        rows[y] = out.bgra.data() + std::size_t{y} * h.width * 4;
      if (ReadPixels(png, rows.data())) {
        out.fileWidth = h.width;
        out.fileHeight = h.height;
        out.fileMipLevels = 1;
        out.fileFormat = FileFormat(h);
        out.hasAlpha = (h.colorType & PNG_COLOR_MASK_ALPHA) || h.transparency;
        out.fileType = D3DXIFF_PNG;
        hr = S_OK;
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return hr;
}

}  // namespace vx::d3dx
