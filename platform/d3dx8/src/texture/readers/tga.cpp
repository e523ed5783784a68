// Targa: true-colour (15/16/24/32 bits), grey (8, or 16 with alpha) and
// colour-mapped pictures, plain or run-length encoded, from either corner.
// The format has no signature, so the header is checked field by field.
#include <d3dx8/errors.h>

#include <cstring>
#include <new>
#include <vector>

#include "byte_reader.h"
#include "readers.h"

namespace vx::d3dx {
namespace {

// Decodes a Targa file held in memory into rows of B, G, R, A bytes with the top row first.
// ReadTga has ParseHeader vet the fixed header, then finds the colour map and the pixel data from
// the lengths it gives and checks them against the file size before any buffer is made. Run-length
// data is expanded by Unpack into a plain buffer first, so one loop serves both encodings. That
// loop places each pixel according to the stored corner and converts it directly, through
// UnpackColour or by way of the colour map.
enum TgaType { kMapped = 1, kTrue = 2, kGrey = 3 };

struct TgaHeader {
  unsigned idLength, mapType, imageType, mapFirst, mapLength, mapEntryBits;
  unsigned width, height, depth, descriptor;
  bool rle;
  unsigned kind;
  unsigned alphaBits;
};

bool ParseHeader(const ByteView& f, TgaHeader& h) {
  if (!f.Has(0, 18)) return false;
  h.idLength = f.data[0];
  h.mapType = f.data[1];
  h.imageType = f.data[2];
  h.mapFirst = f.U16(3);
  h.mapLength = f.U16(5);
  h.mapEntryBits = f.data[7];
  h.width = f.U16(12);
  h.height = f.U16(14);
  h.depth = f.data[16];
  h.descriptor = f.data[17];
  // Encoded types are the plain ones plus 8, so type 10 gives kind 2, true colour. Values such as
  // 4 or 8 also pass through here and are refused by the type list below.
  h.rle = h.imageType >= 9;
  h.kind = h.rle ? h.imageType - 8 : h.imageType;
  h.alphaBits = h.descriptor & 0x0F;
  if (h.mapType > 1 || (h.descriptor & 0xC0) != 0) return false;
  if (h.imageType != 1 && h.imageType != 2 && h.imageType != 3 && h.imageType != 9 &&
      h.imageType != 10 && h.imageType != 11)
    return false;
  bool mapBitsOk =
      h.mapEntryBits == 15 || h.mapEntryBits == 16 || h.mapEntryBits == 24 || h.mapEntryBits == 32;
  // A map is checked even when the picture is not colour-mapped, because ReadTga needs its entry
  // size to step over it.
  if (h.mapType == 1 && (!mapBitsOk || h.mapLength == 0)) return false;
  switch (h.kind) {
    case kMapped:
      return h.mapType == 1 && (h.depth == 8 || h.depth == 16);
    case kTrue:
      return h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32;
    default:
      return h.depth == 8 || h.depth == 16;
  }
}

// One stored colour (pixel or map entry) of `bits` bits to B, G, R, A.
void UnpackColour(const std::uint8_t* s, unsigned bits, bool alpha, std::uint8_t* px) {
  if (bits <= 16) {
    unsigned v = s[0] | (s[1] << 8);
    px[0] = ScaleTo8(v & 31, 5);
    px[1] = ScaleTo8((v >> 5) & 31, 5);
    px[2] = ScaleTo8((v >> 10) & 31, 5);
    // Bit 15 counts only for 16-bit colours in a file that declares alpha bits; otherwise the
    // pixel is opaque. Bytes 00 7C give 0x7C00: red 31, green and blue 0, and alpha 0 if that bit
    // is in use.
    px[3] = (bits == 16 && alpha && !(v & 0x8000)) ? 0 : 0xFF;
    return;
  }
  px[0] = s[0];
  px[1] = s[1];
  px[2] = s[2];
  px[3] = (bits == 32 && alpha) ? s[3] : 0xFF;
}

// Expands the run-length packets into `raw`; runs may cross rows but never
// the end of the picture.
bool Unpack(const std::uint8_t* p, std::size_t size, std::size_t pixelBytes, std::size_t pixels,
            std::uint8_t* raw) {
  std::size_t at = 0, done = 0;
  while (done < pixels) {
    if (at >= size) return false;
    unsigned head = p[at++];
    // The low seven bits hold the count less one: 0x83 repeats the one pixel that follows 4 times,
    // while 0x03 is followed by 4 separate pixels.
    std::size_t count = (head & 0x7F) + 1;
    if (count > pixels - done) return false;
    if (head & 0x80) {
      if (pixelBytes > size - at) return false;
      for (std::size_t i = 0; i < count; ++i)
        std::memcpy(raw + (done + i) * pixelBytes, p + at, pixelBytes);
      at += pixelBytes;
    } else {
      if (count * pixelBytes > size - at) return false;
      std::memcpy(raw + done * pixelBytes, p + at, count * pixelBytes);
      at += count * pixelBytes;
    }
    done += count;
  }
  return true;
}

D3DFORMAT FileFormat(const TgaHeader& h, bool alpha) {
  if (h.kind == kMapped) return D3DFMT_P8;
  if (h.kind == kGrey) return h.depth == 16 ? D3DFMT_A8L8 : D3DFMT_L8;
  switch (h.depth) {
    case 15:
      return D3DFMT_X1R5G5B5;
    case 16:
      return alpha ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
    case 24:
      return D3DFMT_R8G8B8;
    default:
      return alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  }
}

}  // namespace

HRESULT ReadTga(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out) {
  ByteView f{data, size};
  TgaHeader h{};
  if (!ParseHeader(f, h) || !ImageSizeAcceptable(h.width, h.height, hints))
    return D3DXERR_INVALIDDATA;
  std::uint64_t at = 18 + h.idLength;
  std::size_t entryBytes = (h.mapEntryBits + 7) / 8;
  std::uint64_t mapAt = at;
  if (h.mapType == 1) at += std::uint64_t{h.mapLength} * entryBytes;
  // Must come before the subtraction for `rest`, which is unsigned and would wrap if the id and
  // map ran past the end.
  if (at > size) return D3DXERR_INVALIDDATA;

  std::size_t pixelBytes = (h.depth + 7) / 8;
  std::size_t pixels = std::size_t{h.width} * h.height;
  std::size_t rest = size - at;
  // A run packet stands for at most 128 pixels, so a short file cannot claim a huge picture.
  if (h.rle ? pixels / 128 > rest : pixels * pixelBytes > rest) return D3DXERR_INVALIDDATA;

  std::vector<std::uint8_t> unpacked;
  const std::uint8_t* raw = data + at;
  try {
    if (h.rle) {
      unpacked.resize(pixels * pixelBytes);
      if (!Unpack(data + at, rest, pixelBytes, pixels, unpacked.data())) return D3DXERR_INVALIDDATA;
      raw = unpacked.data();
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Made only after unpacking, so a bad packet fails before `out` is touched.
  if (!AllocatePixels(out, h.width, h.height)) return E_OUTOFMEMORY;

  bool alpha = h.alphaBits > 0;
  bool rightToLeft = h.descriptor & 0x10;
  bool topDown = h.descriptor & 0x20;
  static constexpr std::uint8_t kBlack[4] = {0, 0, 0, 0xFF};
  for (unsigned r = 0; r < h.height; ++r) {
    // Rows are stored bottom up unless the flag is set: with height 4, stored row 0 lands in
    // output row 3.
    unsigned y = topDown ? r : h.height - 1 - r;
    const std::uint8_t* in = raw + std::size_t{r} * h.width * pixelBytes;
    std::uint8_t* row = out.bgra.data() + std::size_t{y} * h.width * 4;
    for (unsigned i = 0; i < h.width; ++i, in += pixelBytes) {
      std::uint8_t* px = row + std::size_t{rightToLeft ? h.width - 1 - i : i} * 4;
      if (h.kind == kTrue) {
        UnpackColour(in, h.depth, alpha, px);
      } else if (h.kind == kGrey) {
        px[0] = px[1] = px[2] = in[0];
        px[3] = h.depth == 16 ? in[1] : 0xFF;
      } else {
        unsigned index = h.depth == 16 ? in[0] | (in[1] << 8) : in[0];
        // The first test keeps the unsigned subtraction from wrapping. With mapFirst 16 and
        // mapLength 4, index 18 reads entry 2, while 15 and 20 become opaque black.
        if (index >= h.mapFirst && index - h.mapFirst < h.mapLength)
          UnpackColour(data + mapAt + (index - h.mapFirst) * entryBytes, h.mapEntryBits, alpha, px);
        else
          std::memcpy(px, kBlack, 4);
      }
    }
  }
  out.fileWidth = h.width;
  out.fileHeight = h.height;
  out.fileMipLevels = 1;
  // 16-bit grey carries alpha whatever the descriptor says. For mapped pictures the width of the
  // map entries decides, not that of the indices.
  out.hasAlpha = (h.kind == kGrey && h.depth == 16) ||
                 (alpha && (h.kind == kMapped ? h.mapEntryBits == 16 || h.mapEntryBits == 32
                                              : h.depth == 16 || h.depth == 32));
  out.fileFormat = FileFormat(h, out.hasAlpha);
  out.fileType = D3DXIFF_TGA;
  return S_OK;
}

}  // namespace vx::d3dx
