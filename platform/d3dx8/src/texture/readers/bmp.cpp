// Windows and OS/2 bitmaps, with or without the file header: palettes of 1, 2,
// 4 and 8 bits, RLE4/RLE8, 16/24/32-bit pixels with bit-field masks, and
// embedded JPEG or PNG streams.
#include <d3dx8/errors.h>

#include <algorithm>
#include <cstring>

#include "byte_reader.h"
#include "channel_masks.h"
#include "readers.h"

namespace vx::d3dx {
namespace {

constexpr std::uint64_t kMaxRlePixelsPerByte = 4096;

enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kJpeg = 4,
  kPng = 5,
  kAlphaBitFields = 6,
};

// Width and height are 64-bit so that negating the lowest 32-bit height can't overflow. Fields a
// short header lacks keep the defaults given here.
struct BitmapHeader {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative: top row first
  unsigned planes = 0;
  unsigned bitCount = 0;
  std::uint32_t compression = kRgb;
  // 0 means not stated; the rest of the file is then taken as the size where one is needed.
  std::uint32_t sizeImage = 0;
  std::uint32_t colorsUsed = 0;
  // In the order red, green, blue, alpha.
  std::uint32_t masks[4] = {0, 0, 0, 0};
  bool masksInHeader = false;
  bool hasAlphaMask = false;
};

bool KnownHeaderSize(std::uint32_t size) {
  switch (size) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      return true;
    default:
      return false;
  }
}

// The whole header is known to be present before any field beyond its size is read, and the size
// tests below keep each read inside it.
bool ParseHeader(const ByteView& file, std::size_t at, BitmapHeader& h) {
  if (!file.Has(at, 4)) return false;
  h.headerSize = file.U32(at);
  if (!KnownHeaderSize(h.headerSize) || !file.Has(at, h.headerSize)) return false;
  // The 12-byte header has unsigned 16-bit sides and no compression field, so such a bitmap is
  // bottom-up and uncompressed.
  if (h.headerSize == 12) {
    h.width = file.U16(at + 4);
    h.height = file.U16(at + 6);
    h.planes = file.U16(at + 8);
    h.bitCount = file.U16(at + 10);
    return true;
  }
  h.width = file.S32(at + 4);
  h.height = file.S32(at + 8);
  h.planes = file.U16(at + 12);
  h.bitCount = file.U16(at + 14);
  if (h.headerSize >= 20) h.compression = file.U32(at + 16);
  if (h.headerSize >= 24) h.sizeImage = file.U32(at + 20);
  if (h.headerSize >= 36) h.colorsUsed = file.U32(at + 32);
  // OS/2 2.x headers number their compressions differently: 3 is Huffman, 4 RLE24.
  bool os2 = h.headerSize == 16 || h.headerSize == 64;
  if (os2 && (h.compression == 3 || h.compression == 4)) return false;
  if (h.headerSize >= 52) {
    // These masks matter for bit-field compressions; for plain 16 and 32-bit pixels DecodeBitmap
    // overwrites them with the standard ones.
    h.masks[0] = file.U32(at + 40);
    h.masks[1] = file.U32(at + 44);
    h.masks[2] = file.U32(at + 48);
    h.masksInHeader = true;
  }
  if (h.headerSize >= 56) {
    h.masks[3] = file.U32(at + 52);
    h.hasAlphaMask = true;
  }
  return true;
}

// DecodeBitmap relies on this to pick a decoder by bit count alone: past it, an uncompressed
// picture has one of the listed depths and masked pixels are 16 or 32 bits wide. Embedded streams
// describe their own depth, so theirs is not looked at.
bool BitCountFits(const BitmapHeader& h) {
  switch (h.compression) {
    case kRgb:
      return h.bitCount == 1 || h.bitCount == 2 || h.bitCount == 4 || h.bitCount == 8 ||
             h.bitCount == 16 || h.bitCount == 24 || h.bitCount == 32;
    case kRle8:
      return h.bitCount == 8;
    case kRle4:
      return h.bitCount == 4;
    case kBitFields:
    case kAlphaBitFields:
      return h.bitCount == 16 || h.bitCount == 32;
    case kJpeg:
    case kPng:
      return true;
    default:
      return false;
  }
}

D3DFORMAT MaskedFormat(unsigned bitCount, const std::uint32_t* m) {
  auto is = [&](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return m[0] == r && m[1] == g && m[2] == b && m[3] == a;
  };
  if (bitCount == 16) {
    if (is(0xF800, 0x07E0, 0x001F, 0)) return D3DFMT_R5G6B5;
    if (is(0x7C00, 0x03E0, 0x001F, 0)) return D3DFMT_X1R5G5B5;
    if (is(0x7C00, 0x03E0, 0x001F, 0x8000)) return D3DFMT_A1R5G5B5;
    if (is(0x0F00, 0x00F0, 0x000F, 0xF000)) return D3DFMT_A4R4G4B4;
    if (is(0x0F00, 0x00F0, 0x000F, 0)) return D3DFMT_X4R4G4B4;
  }
  if (is(0xFF0000, 0xFF00, 0xFF, 0)) return D3DFMT_X8R8G8B8;
  // Masks that match no Direct3D format, at either depth, are reported as the 8-bit layout the
  // pixels are decoded to, with or without alpha.
  return m[3] ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

// Entries from `count` on are uninitialised; PutIndex is what keeps them from being read.
struct Palette {
  std::uint8_t bgra[256][4];
  std::uint32_t count = 0;
};

// Maps a row in file order to the top-first picture: in a bottom-up file of 10 rows, row 0 lands
// on y = 9. fileRow must be below the height, or the subtraction wraps.
std::uint8_t* RowOf(Image& out, std::uint64_t fileRow, bool topDown) {
  std::uint64_t y = topDown ? fileRow : out.height - 1 - fileRow;
  return out.bgra.data() + y * out.width * 4;
}

// An index past the palette gives opaque black instead of an error: with 10 colours in a 4-bit
// picture, index 12 is drawn black.
void PutIndex(std::uint8_t* px, unsigned index, const Palette& pal) {
  static constexpr std::uint8_t kBlack[4] = {0, 0, 0, 0xFF};
  std::memcpy(px, index < pal.count ? pal.bgra[index] : kBlack, 4);
}

void DecodeIndexed(const std::uint8_t* src, std::size_t stride, unsigned bits, const Palette& pal,
                   bool topDown, Image& out) {
  unsigned perByte = 8 / bits;
  unsigned mask = (1u << bits) - 1;
  for (std::uint32_t r = 0; r < out.height; ++r) {
    const std::uint8_t* in = src + r * stride;
    std::uint8_t* px = RowOf(out, r, topDown);
    for (std::uint32_t x = 0; x < out.width; ++x, px += 4) {
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x = 1 by 0;
      // at 1 bit, x = 0 shifts by 7.
      unsigned shift = 8 - bits * (x % perByte + 1);
      PutIndex(px, (in[x / perByte] >> shift) & mask, pal);
    }
  }
}

void DecodeMasked(const std::uint8_t* src, std::size_t stride, unsigned bitCount,
                  const PixelMasks& masks, bool topDown, Image& out) {
  for (std::uint32_t r = 0; r < out.height; ++r) {
    const std::uint8_t* in = src + r * stride;
    std::uint8_t* px = RowOf(out, r, topDown);
    if (bitCount == 16) {
      for (std::uint32_t x = 0; x < out.width; ++x, px += 4, in += 2)
        masks.Unpack(std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8), px);
    } else {
      for (std::uint32_t x = 0; x < out.width; ++x, px += 4, in += 4)
        masks.Unpack(std::uint32_t{in[0]} | (std::uint32_t{in[1]} << 8) |
                         (std::uint32_t{in[2]} << 16) | (std::uint32_t{in[3]} << 24),
                     px);
    }
  }
}

// The file already stores blue, green, red, so the bytes are copied in order and an opaque alpha
// is added.
void Decode24(const std::uint8_t* src, std::size_t stride, bool topDown, Image& out) {
  for (std::uint32_t r = 0; r < out.height; ++r) {
    const std::uint8_t* in = src + r * stride;
    std::uint8_t* px = RowOf(out, r, topDown);
    for (std::uint32_t x = 0; x < out.width; ++x, px += 4, in += 3) {
      px[0] = in[0];
      px[1] = in[1];
      px[2] = in[2];
      px[3] = 0xFF;
    }
  }
}

// Pixels the stream skips (delta, end of line, early end) stay transparent
// black. A run that leaves its row or the picture is corrupt.
HRESULT DecodeRle(const std::uint8_t* p, std::size_t size, bool four, const Palette& pal,
                  Image& out) {
  std::memset(out.bgra.data(), 0, out.bgra.size());
  std::uint64_t x = 0, row = 0, written = 0;
  std::size_t at = 0;
  // Does no bounds check itself; each branch below tests its row and its full run length before
  // calling it.
  auto put = [&](unsigned index) {
    PutIndex(RowOf(out, row, false) + x * 4, index, pal);
    ++x;
    ++written;
  };
  // Data that ends without an end marker is accepted, and the pixels not reached count as skipped.
  while (at + 2 <= size) {
    unsigned n = p[at], c = p[at + 1];
    at += 2;
    if (n > 0) {
      if (row >= out.height || x + n > out.width) return D3DXERR_INVALIDDATA;
      // A 4-bit run alternates the two halves of its byte, high one first: value 0x5A with length
      // 3 gives 5, 10, 5.
      for (unsigned i = 0; i < n; ++i) put(four ? ((i & 1) ? c & 0xF : c >> 4) : c);
      continue;
    }
    if (c == 0) {
      x = 0;
      ++row;
    } else if (c == 1) {
      break;
    } else if (c == 2) {
      if (at + 2 > size) return D3DXERR_INVALIDDATA;
      // A delta moves right and onward in file rows, never back. It may stop exactly at the right
      // edge or past the last row; the next run's own check then refuses to draw there.
      x += p[at];
      row += p[at + 1];
      at += 2;
      if (x > out.width || row > out.height) return D3DXERR_INVALIDDATA;
    } else {
      // Literal pixels, c of them. In RLE4 an odd count still takes a whole last byte: 5 pixels
      // use 3 bytes.
      std::size_t bytes = four ? (c + 1) / 2 : c;
      if (at + bytes > size || row >= out.height || x + c > out.width) return D3DXERR_INVALIDDATA;
      for (unsigned i = 0; i < c; ++i)
        put(four ? ((i & 1) ? p[at + i / 2] & 0xF : p[at + i / 2] >> 4) : p[at + i]);
      // Literal data is padded to an even length, so those 3 bytes advance by 4. If the pad byte
      // is missing at the end, the loop simply stops.
      at += (bytes + 1) & ~std::size_t{1};
    }
  }
  // Position only moves forward, so no pixel is written twice and a count below the total means
  // that some were skipped and are transparent.
  out.hasAlpha = written < std::uint64_t{out.width} * out.height;
  return S_OK;
}

HRESULT DecodeEmbedded(const BitmapHeader& h, const ByteView& file, std::uint64_t pixelsAt,
                       const DecodeHints& hints, Image& out) {
  // Can't wrap, as DecodeBitmap has made sure that pixelsAt lies inside the file.
  std::uint64_t available = file.size - pixelsAt;
  std::uint64_t size = h.sizeImage ? h.sizeImage : available;
  if (size > available) return D3DXERR_INVALIDDATA;
  const std::uint8_t* stream = file.data + pixelsAt;
  // The hints go through unchanged, so a JPEG may come back scaled down. That is why the check
  // below compares fileWidth and fileHeight, not the size of the decoded pixels.
  HRESULT hr = h.compression == kJpeg ? ReadJpeg(stream, size, hints, out)
                                      : ReadPng(stream, size, hints, out);
  if (FAILED(hr)) return hr;
  // The stream's own size must agree with the bitmap's.
  if (out.fileWidth != h.width || out.fileHeight != (h.height < 0 ? -h.height : h.height))
    return D3DXERR_INVALIDDATA;
  return S_OK;
}

// `pixelOffset` is where the file header says the pixels start, or 0 for a
// bare DIB whose pixels follow its palette.
HRESULT DecodeBitmap(const ByteView& file, std::size_t headerAt, std::uint64_t pixelOffset,
                     const DecodeHints& hints, Image& out) {
  BitmapHeader h;
  if (!ParseHeader(file, headerAt, h)) return D3DXERR_INVALIDDATA;
  if (h.planes != 1 || h.width <= 0 || h.height == 0 || !BitCountFits(h))
    return D3DXERR_INVALIDDATA;
  bool topDown = h.height < 0;
  std::uint64_t height = topDown ? -h.height : h.height;
  bool rle = h.compression == kRle8 || h.compression == kRle4;
  // DecodeRle places its rows bottom-up without asking, so a top-down one is refused here.
  if (rle && topDown) return D3DXERR_INVALIDDATA;
  // Bounds both sides before any size arithmetic, so the stride, the products and the casts to
  // UINT further down can't overflow.
  if (!ImageSizeAcceptable(h.width, height, hints)) return D3DXERR_INVALIDDATA;

  // Moves past the masks and the palette in file order, so at the end it marks where a bare DIB's
  // pixels begin.
  std::uint64_t at = headerAt + h.headerSize;
  if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
    unsigned count = h.compression == kAlphaBitFields ? 4 : 3;
    // Short headers are followed by the masks as separate words, which must be stepped over before
    // the palette; longer headers contain them and `at` stays put.
    if (!h.masksInHeader || (count == 4 && !h.hasAlphaMask)) {
      if (!file.Has(at, count * 4)) return D3DXERR_INVALIDDATA;
      for (unsigned i = 0; i < count; ++i) h.masks[i] = file.U32(at + i * 4);
      at += count * 4;
      h.hasAlphaMask = count == 4;
    }
  } else if (h.bitCount == 16) {
    h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F, h.masks[3] = 0;
  } else if (h.bitCount == 32) {
    h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF, h.masks[3] = 0;
  }
  if (!h.hasAlphaMask) h.masks[3] = 0;

  Palette pal;
  if (h.bitCount <= 8 && h.compression != kJpeg && h.compression != kPng) {
    unsigned entrySize = h.headerSize == 12 ? 3 : 4;
    std::uint64_t limit = std::uint64_t{1} << h.bitCount;
    std::uint64_t count = h.colorsUsed ? h.colorsUsed : limit;
    // This header has no colour count, so a palette shorter than the full one shows only by where
    // the pixels start: with `at` at 26 and pixels at 74, (74 - 26) / 3 = 16 entries.
    if (h.headerSize == 12 && pixelOffset > at) count = std::min(count, (pixelOffset - at) / 3);
    if (!file.Has(at, count * entrySize)) return D3DXERR_INVALIDDATA;
    // A count above what the depth can index is cut to fit the 256-entry table, but `at` still
    // steps over all the entries the file claims.
    pal.count = static_cast<std::uint32_t>(std::min(count, limit));
    for (std::uint32_t i = 0; i < pal.count; ++i) {
      const std::uint8_t* e = file.data + at + i * entrySize;
      pal.bgra[i][0] = e[0];
      pal.bgra[i][1] = e[1];
      pal.bgra[i][2] = e[2];
      pal.bgra[i][3] = 0xFF;
    }
    at += count * entrySize;
  } else if (h.colorsUsed && pixelOffset == 0) {
    // A bare DIB carries an unused palette in front of deep pixels.
    if (!file.Has(at, std::uint64_t{h.colorsUsed} * 4)) return D3DXERR_INVALIDDATA;
    at += std::uint64_t{h.colorsUsed} * 4;
  }
  std::uint64_t pixelsAt = pixelOffset ? pixelOffset : at;
  // Also keeps the subtraction on the next line from wrapping.
  if (pixelsAt >= file.size) return D3DXERR_INVALIDDATA;
  if (h.sizeImage > file.size - pixelsAt) return D3DXERR_INVALIDDATA;

  // Embedded streams leave before the row arithmetic, since their bit count has not been checked.
  // fileType names the bitmap around the stream, not the stream.
  if (h.compression == kJpeg || h.compression == kPng) {
    HRESULT hr = DecodeEmbedded(h, file, pixelsAt, hints, out);
    out.fileType = D3DXIFF_BMP;
    return hr;
  }

  // Rows are padded to 4 bytes: 5 pixels of 24 bits need 15 bytes, and (120 + 31) / 32 * 4 gives
  // 16.
  std::uint64_t stride = (std::uint64_t(h.width) * h.bitCount + 31) / 32 * 4;
  if (!rle && !file.Has(pixelsAt, stride * height)) return D3DXERR_INVALIDDATA;
  // Skips make any ratio possible, but a real picture is mostly encoded
  // pixels; a few bytes claiming a huge canvas are refused before allocating.
  std::uint64_t rleSize = h.sizeImage ? h.sizeImage : file.size - pixelsAt;
  // The largest permitted picture, 2^28 pixels unless the limit is redefined, needs at least 65536
  // bytes of data.
  if (rle && std::uint64_t(h.width) * height / kMaxRlePixelsPerByte > rleSize)
    return D3DXERR_INVALIDDATA;

  PixelMasks masks;
  if (h.bitCount >= 16 && h.bitCount != 24) {
    if (h.bitCount == 16 && ((h.masks[0] | h.masks[1] | h.masks[2] | h.masks[3]) >> 16))
      return D3DXERR_INVALIDDATA;
    if (!masks.Set(h.masks[0], h.masks[1], h.masks[2], h.masks[3])) return D3DXERR_INVALIDDATA;
  }
  // The size and data checks come before this point; the uncompressed decoders index both buffers
  // without further tests.
  if (!AllocatePixels(out, static_cast<UINT>(h.width), static_cast<UINT>(height)))
    return E_OUTOFMEMORY;
  out.fileWidth = out.width;
  out.fileHeight = out.height;
  out.fileMipLevels = 1;
  out.hasAlpha = false;
  const std::uint8_t* pixels = file.data + pixelsAt;

  if (rle) {
    // The palette format is reported for every indexed depth, including 1, 2 and 4 bits.
    out.fileFormat = D3DFMT_P8;
    return DecodeRle(pixels, rleSize, h.compression == kRle4, pal, out);
  }
  if (h.bitCount <= 8) {
    out.fileFormat = D3DFMT_P8;
    DecodeIndexed(pixels, stride, h.bitCount, pal, topDown, out);
  } else if (h.bitCount == 24) {
    out.fileFormat = D3DFMT_R8G8B8;
    Decode24(pixels, stride, topDown, out);
  } else {
    out.fileFormat = MaskedFormat(h.bitCount, h.masks);
    // Taken from the mask and not from the pixel values, so a file with an alpha mask counts even
    // if its pixels are all opaque.
    out.hasAlpha = masks.a.Present();
    DecodeMasked(pixels, stride, h.bitCount, masks, topDown, out);
  }
  return S_OK;
}

}  // namespace

HRESULT ReadBmp(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out) {
  ByteView file{data, size};
  if (!file.Has(0, 14) || data[0] != 'B' || data[1] != 'M') return D3DXERR_INVALIDDATA;
  // A file shorter than its header says was cut off.
  if (file.U32(2) > size) return D3DXERR_INVALIDDATA;
  std::uint32_t offBits = file.U32(10);
  // The pixels can't start before the end of the file header and the smallest bitmap header, 26
  // bytes. This also rules out an offset of 0, which DecodeBitmap would take for a bare DIB.
  if (offBits < 14 + 12) return D3DXERR_INVALIDDATA;
  HRESULT hr = DecodeBitmap(file, 14, offBits, hints, out);
  if (SUCCEEDED(hr)) out.fileType = D3DXIFF_BMP;
  return hr;
}

// The same decoding with the bitmap header at byte 0 and no stated pixel offset. On success the
// type is set last, replacing the one DecodeBitmap gives to embedded streams.
HRESULT ReadDib(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out) {
  HRESULT hr = DecodeBitmap(ByteView{data, size}, 0, 0, hints, out);
  if (SUCCEEDED(hr)) out.fileType = D3DXIFF_DIB;
  return hr;
}

}  // namespace vx::d3dx
