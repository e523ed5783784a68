// Every image reader on arbitrary bytes, then the resampler, the row writers
// and the block encoder on whatever decodes, and texture creation on a small
// device whose capabilities and formats the input picks, directly and as a
// prefetch makes it (picture and mip chain ahead, then the texture). The build lowers the
// picture limit so that runs stay fast.
#include <d3dx8/errors.h>
#include <d3dx8/texture.h>

#include <cstdint>
#include <new>
#include <vector>

#include "create_texture.h"
#include "dxt_encode.h"
#include "fake_device.h"
#include "pixel_formats.h"
#include "readers/dxt.h"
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

  D3DFORMAT dxt = static_cast<D3DFORMAT>(VX_FOURCC('D', 'X', 'T', '1' + knob % 5));
  std::vector<std::uint8_t> blocks(((w + 3) / 4) * ((h + 3) / 4) * vx::d3dx::DxtBlockBytes(dxt));
  vx::d3dx::EncodeDxt(dxt, small.data(), w, h, blocks.data(),
                      static_cast<std::ptrdiff_t>((w + 3) / 4 * vx::d3dx::DxtBlockBytes(dxt)));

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

// The whole creation path, with the input's last bytes choosing the device
// and the call's arguments.
void Create(const std::uint8_t* data, std::size_t size) {
  std::uint8_t k[4] = {};
  for (std::size_t i = 0; i < 4 && i < size; ++i) k[i] = data[size - 1 - i];
  static constexpr D3DFORMAT kFormats[] = {
      D3DFMT_UNKNOWN,  D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8,   D3DFMT_R5G6B5,
      D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4, D3DFMT_R3G3B2,
      D3DFMT_A8R3G3B2, D3DFMT_A8,       D3DFMT_L8,       D3DFMT_A8L8,     D3DFMT_A4L4,
      D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,     D3DFMT_DXT5,
      D3DFMT_P8};
  constexpr std::size_t kCount = sizeof kFormats / sizeof kFormats[0];
  auto* device = new vx::d3dx::testing::FakeDevice;
  device->caps.TextureCaps =
      (k[0] & 1 ? D3DPTEXTURECAPS_POW2 : 0) | (k[0] & 2 ? D3DPTEXTURECAPS_SQUAREONLY : 0);
  device->caps.MaxTextureWidth = 16u << (k[0] >> 2 & 3);
  device->caps.MaxTextureHeight = 16u << (k[0] >> 4 & 3);
  device->caps.MaxTextureAspectRatio = k[0] & 0x40 ? 4 : 0;
  for (std::size_t i = 0; i < kCount; ++i)
    if (k[1] >> (i % 8) & 1 || i % 5 == 1) device->formats.insert(kFormats[i]);
  UINT width = k[2] & 0x80 ? D3DX_DEFAULT : k[2] & 0x3F;
  DWORD filter =
      (1 + k[2] % 5) | (DWORD{k[3] >> 4 & 7u} << 16) | (k[3] & 1 ? D3DX_FILTER_DITHER : 0);
  DWORD mipFilter = (1 + k[3] / 2 % 5) | D3DX_FILTER_MIRROR;
  D3DCOLOR key = k[3] & 0x80 ? 0xFF000000u : 0;
  IDirect3DTexture8* texture = nullptr;
  D3DXIMAGE_INFO info;
  const D3DFORMAT format = kFormats[k[1] % kCount];
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
      device, data, static_cast<UINT>(size), width, D3DX_DEFAULT, k[3] % 3, 0, format,
      D3DPOOL_MANAGED, filter, mipFilter, key, &info, nullptr, &texture);
  if (SUCCEEDED(hr) != (texture != nullptr)) __builtin_trap();

  // The prefetch's way: the picture and its whole mip chain made ahead, the
  // texture filled from them. It must give the same result and levels.
  const vx::d3dx::TextureRequest request{width,           D3DX_DEFAULT, k[3] % 3u, 0,  format,
                                         D3DPOOL_MANAGED, filter,       mipFilter, key};
  vx::d3dx::FilterSpec imageSpec, mipSpec;
  if (size > 0 && vx::d3dx::ParseRequestFilters(request, imageSpec, mipSpec)) {
    vx::d3dx::PreparedPicture picture;
    IDirect3DTexture8* second = nullptr;
    HRESULT ahead;
    try {
      ahead = vx::d3dx::PreparePicture(data, size, request, imageSpec, mipSpec,
                                       vx::d3dx::LimitsFromCaps(device->caps), true, picture);
      if (SUCCEEDED(ahead))
        ahead =
            vx::d3dx::MakeTexture(device, request, imageSpec, mipSpec, picture, nullptr, &second);
    } catch (const std::bad_alloc&) {
      ahead = E_OUTOFMEMORY;
    }
    if (ahead != hr) __builtin_trap();
    // A level called opaque is handed to textures as it is: it must be.
    for (const vx::d3dx::ChainLevel& level : picture.chain) {
      if (level.bgra.size() != std::size_t{level.width} * level.height * 4) __builtin_trap();
      for (std::size_t i = 3; level.opaque && i < level.bgra.size(); i += 4)
        if (level.bgra.data()[i] != 0xFF) __builtin_trap();
    }
    // Two textures of one picture must hold the same levels.
    auto expectSameLevels = [](IDirect3DTexture8* x, IDirect3DTexture8* y) {
      if (!x || !y) return;
      const auto& a = static_cast<vx::d3dx::testing::FakeTexture*>(x)->levels;
      const auto& b = static_cast<vx::d3dx::testing::FakeTexture*>(y)->levels;
      if (a.size() != b.size()) __builtin_trap();
      for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].bytes != b[i].bytes) __builtin_trap();
    };
    expectSameLevels(texture, second);
    // With the lower levels filtered after the texture is made, as a
    // prefetch does while the first frame is drawn: the same levels again.
    vx::d3dx::PreparedPicture later;
    IDirect3DTexture8* third = nullptr;
    HRESULT split;
    try {
      split = vx::d3dx::PreparePicture(data, size, request, imageSpec, mipSpec,
                                       vx::d3dx::LimitsFromCaps(device->caps), true, later, true);
      const bool lower = SUCCEEDED(split) && !later.lower.empty();
      if (SUCCEEDED(split))
        split = vx::d3dx::MakeTexture(device, request, imageSpec, mipSpec, later, nullptr, &third,
                                      lower ? 1 : UINT(-1));
      if (SUCCEEDED(split) && lower) {
        split = vx::d3dx::ComputeLowerLevels(later.lower, later.top, mipSpec)
                    ? vx::d3dx::FillTextureLevels(third, later.image, imageSpec, mipSpec, false,
                                                  &later.lower, nullptr, 1)
                    : E_OUTOFMEMORY;
      }
    } catch (const std::bad_alloc&) {
      split = E_OUTOFMEMORY;
    }
    if (split != hr) __builtin_trap();
    expectSameLevels(texture, third);
    if (third) third->Release();
    if (second) second->Release();
  }
  if (texture) texture->Release();
  device->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodeHints hints;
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
  Create(data, size);
  return 0;
}
