// DirectDraw surfaces: uncompressed RGB, luminance and alpha pixel formats
// described by masks, and the block-compressed DXT1..DXT5. The top level is
// always decoded; compressed levels are also kept as stored so a device that
// takes the format can use the file's own mip chain. Cube maps and volumes
// give their first face or slice.
#include <d3dx8/errors.h>

#include <new>

#include "byte_reader.h"
#include "channel_masks.h"
#include "dxt.h"
#include "readers.h"

namespace vx::d3dx {
namespace {

// Excludes the four magic bytes, so pixel data starts at 4 + 124 = 128.
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kFlagMipCount = 0x20000;
constexpr std::uint32_t kPixelAlphaPixels = 0x1;
constexpr std::uint32_t kPixelAlpha = 0x2;
constexpr std::uint32_t kPixelFourCc = 0x4;
constexpr std::uint32_t kPixelRgb = 0x40;
constexpr std::uint32_t kPixelLuminance = 0x20000;

struct MaskFormat {
  unsigned bits;
  std::uint32_t r, g, b, a;
  D3DFORMAT format;
};

constexpr MaskFormat kKnownFormats[] = {
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, D3DFMT_A8R8G8B8},
    {32, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_X8R8G8B8},
    {24, 0xFF0000, 0xFF00, 0xFF, 0, D3DFMT_R8G8B8},
    {16, 0xF800, 0x07E0, 0x001F, 0, D3DFMT_R5G6B5},
    {16, 0x7C00, 0x03E0, 0x001F, 0, D3DFMT_X1R5G5B5},
    {16, 0x7C00, 0x03E0, 0x001F, 0x8000, D3DFMT_A1R5G5B5},
    {16, 0x0F00, 0x00F0, 0x000F, 0xF000, D3DFMT_A4R4G4B4},
    {16, 0x0F00, 0x00F0, 0x000F, 0, D3DFMT_X4R4G4B4},
    {16, 0xE0, 0x1C, 0x03, 0xFF00, D3DFMT_A8R3G3B2},
    {8, 0xE0, 0x1C, 0x03, 0, D3DFMT_R3G3B2},
};

// Names the file's format for the caller; the pixels are unpacked to B, G, R, A whatever this
// returns. A layout with no match, such as 32 bits with red in 0xFF and blue in 0xFF0000, is
// reported as the 32-bit format with or without alpha.
D3DFORMAT MaskedFormat(unsigned bits, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                       std::uint32_t a, bool luminance, bool alphaOnly) {
  if (alphaOnly) return bits == 8 && a == 0xFF ? D3DFMT_A8 : D3DFMT_A8R8G8B8;
  if (luminance) {
    if (bits == 8 && r == 0xFF && !a) return D3DFMT_L8;
    if (bits == 16 && r == 0xFF && a == 0xFF00) return D3DFMT_A8L8;
    if (bits == 8 && r == 0x0F && a == 0xF0) return D3DFMT_A4L4;
  } else {
    for (const MaskFormat& k : kKnownFormats)
      if (k.bits == bits && k.r == r && k.g == g && k.b == b && k.a == a) return k.format;
  }
  return a ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

// Counts levels down to 1x1, halving each side and rounding down: 256x64 gives 9, 5x3 gives 3
// (5x3, 2x1, 1x1).
unsigned FullChain(unsigned w, unsigned h) {
  unsigned levels = 1;
  while (w > 1 || h > 1) w = w > 1 ? w / 2 : 1, h = h > 1 ? h / 2 : 1, ++levels;
  return levels;
}

HRESULT ReadCompressed(const ByteView& f, D3DFORMAT format, unsigned w, unsigned h, unsigned levels,
                       Image& out) {
  std::uint64_t at = 128;
  std::uint64_t topBytes = DxtLevelBytes(format, w, h);
  // Only the top level must be complete. DecodeDxt checks no bounds itself, so this test has to
  // come before it.
  if (!f.Has(at, topBytes)) return D3DXERR_INVALIDDATA;
  if (!AllocatePixels(out, w, h)) return E_OUTOFMEMORY;
  DecodeDxt(format, f.data + at, w, h, out.bgra.data());
  try {
    unsigned lw = w, lh = h;
    for (unsigned i = 0; i < levels; ++i) {
      std::uint64_t bytes = DxtLevelBytes(format, lw, lh);
      if (!f.Has(at, bytes)) break;  // a short chain: the missing levels are made anew
      // Each level is copied, so the image does not depend on the file buffer afterwards. An 8x8
      // DXT1 chain of four levels takes 32, 8, 8 and 8 bytes, at offsets 128, 160, 168 and 176.
      out.compressed.push_back({lw, lh, {f.data + at, f.data + at + bytes}});
      at += bytes;
      lw = lw > 1 ? lw / 2 : 1;
      lh = lh > 1 ? lh / 2 : 1;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  out.fileFormat = format;
  out.hasAlpha = true;  // even DXT1 may punch holes
  return S_OK;
}

}  // namespace

HRESULT ReadDds(const std::uint8_t* data, std::size_t size, const DecodeHints& hints, Image& out) {
  ByteView f{data, size};
  // The size test comes first because the magic bytes and every header field below, up to offset
  // 107, are read without further checks.
  if (!f.Has(0, 128) || data[0] != 'D' || data[1] != 'D' || data[2] != 'S' || data[3] != ' ')
    return D3DXERR_INVALIDDATA;
  if (f.U32(4) != kHeaderSize || f.U32(76) != 32) return D3DXERR_INVALIDDATA;
  std::uint32_t flags = f.U32(8);
  unsigned h = f.U32(12), w = f.U32(16);
  if (!ImageSizeAcceptable(w, h, hints)) return D3DXERR_INVALIDDATA;
  // The count field is used only when its flag is set, and zero means one level. A count beyond
  // the full chain for this size is rejected.
  unsigned levels = (flags & kFlagMipCount) ? f.U32(28) : 1;
  if (levels == 0) levels = 1;
  if (levels > FullChain(w, h)) return D3DXERR_INVALIDDATA;

  std::uint32_t pf = f.U32(80);
  HRESULT hr;
  if (pf & kPixelFourCc) {
    // The D3DFMT_DXT values are the four-character codes themselves, so the field converts
    // directly.
    auto format = static_cast<D3DFORMAT>(f.U32(84));
    if (!IsDxtFormat(format)) return D3DXERR_INVALIDDATA;
    hr = ReadCompressed(f, format, w, h, levels, out);
  } else {
    unsigned bits = f.U32(88);
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return D3DXERR_INVALIDDATA;
    bool luminance = pf & kPixelLuminance, alphaOnly = (pf & kPixelAlpha) && !(pf & kPixelRgb);
    if (!(pf & (kPixelRgb | kPixelLuminance | kPixelAlpha))) return D3DXERR_INVALIDDATA;
    std::uint32_t r = f.U32(92), g = f.U32(96), b = f.U32(100);
    // Without an alpha flag the mask field is ignored, so a leftover value there can't turn an
    // opaque file into one with alpha.
    std::uint32_t a = (pf & (kPixelAlphaPixels | kPixelAlpha)) ? f.U32(104) : 0;
    // Luminance is read through the red mask alone. Files may repeat that mask for green and blue,
    // which PixelMasks::Set would reject as overlapping.
    if (luminance) g = b = 0;
    if (alphaOnly) r = g = b = 0;
    // Masks must fit in the pixel. The bits < 32 test also avoids shifting a 32-bit value by 32,
    // which is undefined.
    if (bits < 32 && ((r | g | b | a) >> bits)) return D3DXERR_INVALIDDATA;
    PixelMasks masks;
    if (!masks.Set(r, g, b, a)) return D3DXERR_INVALIDDATA;
    unsigned bytes = bits / 8;
    std::uint64_t rowBytes = std::uint64_t{w} * bytes;
    // Rows are taken as packed with no padding: 3x2 pixels at 24 bits need 9 * 2 = 18 bytes after
    // the header.
    if (!f.Has(128, rowBytes * h)) return D3DXERR_INVALIDDATA;
    if (!AllocatePixels(out, w, h)) return E_OUTOFMEMORY;
    const std::uint8_t* in = data + 128;
    std::uint8_t* px = out.bgra.data();
    for (std::uint64_t i = 0; i < std::uint64_t{w} * h; ++i, in += bytes, px += 4) {
      std::uint32_t v = 0;
      // Built byte by byte because a 32-bit read at the last pixel of a narrower format would run
      // past the data.
      for (unsigned k = 0; k < bytes; ++k) v |= std::uint32_t{in[k]} << (8 * k);
      masks.Unpack(v, px);
      // Unpack put the grey value in the red byte; copy it to blue and green.
      if (luminance) px[0] = px[1] = px[2];
    }
    out.fileFormat = MaskedFormat(bits, r, g, b, a, luminance, alphaOnly);
    out.hasAlpha = a != 0;
    hr = S_OK;
  }
  if (FAILED(hr)) return hr;
  out.fileWidth = w;
  out.fileHeight = h;
  // The header's count, even when ReadCompressed kept fewer levels because the file was short.
  out.fileMipLevels = levels;
  out.fileType = D3DXIFF_DDS;
  return S_OK;
}

}  // namespace vx::d3dx
