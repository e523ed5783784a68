// Every image reader on arbitrary bytes, then the resampler and the row
// writers on whatever decodes, with a picture limit that keeps runs fast.
#include <d3dx8/errors.h>

#include <cstdint>
#include <vector>

#include "pixel_formats.h"
#include "readers/readers.h"
#include "resample.h"

namespace {

using vx::d3dx::DecodeHints;
using vx::d3dx::Image;
using Reader = HRESULT (*)(const std::uint8_t*, std::size_t, const DecodeHints&, Image&);

void Exercise(const Image& image, std::uint8_t knob) {
  if (image.bgra.size() != std::size_t{image.width} * image.height * 4) __builtin_trap();
  UINT w = 1 + knob % 7, h = 1 + (knob / 7) % 5;
  std::vector<std::uint8_t> small(std::size_t{w} * h * 4);
  vx::d3dx::FilterSpec spec;
  spec.kind = static_cast<vx::d3dx::FilterKind>(1 + knob % 5);
  spec.mirrorU = knob & 1;
  spec.mirrorV = knob & 2;
  vx::d3dx::Resample(image.bgra.data(), image.width, image.height, small.data(), w, h, spec);
  std::vector<std::uint8_t> row(std::size_t{w} * 4);
  for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_A4L4, D3DFMT_R8G8B8})
    vx::d3dx::WriteRow(small.data(), w, f, row.data(), knob, knob & 4);

  // The scene's mip chain: halving with the triangle filter and mirrored edges.
  spec = {vx::d3dx::FilterKind::Triangle, true, true, false};
  std::vector<std::uint8_t> level = image.bgra, next;
  for (UINT lw = image.width, lh = image.height; lw > 1 || lh > 1;) {
    UINT nw = lw > 1 ? lw / 2 : 1, nh = lh > 1 ? lh / 2 : 1;
    next.resize(std::size_t{nw} * nh * 4);
    vx::d3dx::Resample(level.data(), lw, lh, next.data(), nw, nh, spec);
    level.swap(next);
    lw = nw, lh = nh;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodeHints hints;
  hints.maxPixels = std::uint64_t{1} << 22;
  std::uint8_t knob = size ? data[size - 1] : 0;
  if (knob & 0x80) hints.minWidth = hints.minHeight = 1 + knob % 64;  // scaled JPEG decoding
  static constexpr Reader kReaders[] = {vx::d3dx::ReadBmp, vx::d3dx::ReadDib, vx::d3dx::ReadJpeg,
                                        vx::d3dx::ReadPng, vx::d3dx::ReadTga, vx::d3dx::ReadDds,
                                        vx::d3dx::ReadPnm};
  for (Reader read : kReaders) {
    Image image;
    HRESULT hr = read(data, size, hints, image);
    if (SUCCEEDED(hr))
      Exercise(image, knob);
    else if (hr != D3DXERR_INVALIDDATA && hr != E_OUTOFMEMORY)
      __builtin_trap();
  }
  return 0;
}
