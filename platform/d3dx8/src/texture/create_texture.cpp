// Texture creation from an image in memory: decode, size for the device,
// choose the format, create the texture and fill its levels.
#include "create_texture.h"

#include <d3dx8/errors.h>
#include <d3dx8/texture.h>

#include <algorithm>
#include <new>

#include "format_choice.h"
#include "readers/readers.h"

namespace vx::d3dx {
namespace {

// Turns an image file in memory into a Direct3D 8 texture in two stages. PreparePicture decodes
// the file and settles size, level count and, on request, a ready-made mip chain, all without
// touching the device. MakeTexture then picks a format the device offers, creates the texture and
// fills it. PreparedPicture carries everything between the two, and its pixel pointer refers to
// its own buffers, so it has to stay intact until MakeTexture returns. The exported functions run
// both stages in a row and do not ask for the chain.
constexpr DWORD kDefaultImageFilter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
constexpr DWORD kDefaultMipFilter = D3DX_FILTER_BOX;

// Compares all four bytes, alpha included, in the B, G, R, A order of the pixels: key 0xFF00FF00
// becomes 00 FF 00 FF and matches opaque green only. A match turns into transparent black.
// hasAlpha is raised only when something matched, because it later steers the format choice.
void ApplyColorKey(Image& image, D3DCOLOR key) {
  std::uint8_t k[4] = {static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8),
                       static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 24)};
  bool keyed = false;
  for (std::size_t i = 0; i < image.bgra.size(); i += 4) {
    std::uint8_t* p = &image.bgra[i];
    if (p[0] == k[0] && p[1] == k[1] && p[2] == k[2] && p[3] == k[3]) {
      p[0] = p[1] = p[2] = p[3] = 0;
      keyed = true;
    }
  }
  if (keyed) image.hasAlpha = true;
}

// Averaging filters lose nothing when the JPEG decoder scales down first.
bool AllowsScaledDecode(const FilterSpec& f) {
  return f.kind == FilterKind::Box || f.kind == FilterKind::Triangle ||
         f.kind == FilterKind::Linear;
}

}  // namespace

bool ParseRequestFilters(const TextureRequest& request, FilterSpec& image, FilterSpec& mip) {
  if (!ParseFilter(request.filter, kDefaultImageFilter, image) ||
      !ParseFilter(request.mipFilter, kDefaultMipFilter, mip))
    return false;
  // Lower levels have to be derived from something, so no filter means point sampling here; the
  // image filter keeps its None.
  if (mip.kind == FilterKind::None) mip.kind = FilterKind::Point;
  return true;
}

HRESULT PreparePicture(const std::uint8_t* data, std::size_t size, const TextureRequest& request,
                       const FilterSpec& imageFilter, const FilterSpec& mipFilter,
                       const DeviceLimits& limits, bool buildChain, PreparedPicture& out,
                       bool lowerLater) {
  DecodeHints hints;
  // A colour key needs the file's exact pixels. Scaling during the decode would blend key-coloured
  // pixels with their neighbours, and they would no longer match.
  if (request.colorKey == 0 && AllowsScaledDecode(imageFilter)) {
    UINT fw = 0, fh = 0;
    // For data that is not a JPEG this fails and the hints keep their defaults; the failure is not
    // an error of the load.
    if (SUCCEEDED(ReadJpegSize(data, size, &fw, &fh))) {
      TextureSize target = ChooseTextureSize(fw, fh, request.width, request.height, limits);
      hints.minWidth = target.width;
      hints.minHeight = target.height;
    }
  }
  // Made ahead, the picture decodes straight into memory the texture can keep.
  if (buildChain && request.colorKey == 0) {
    hints.pixelsInto = &out.block;
    hints.splitDecode = true;
  }
  Image& image = out.image;
  HRESULT hr = DecodeImage(data, size, hints, image);
  if (FAILED(hr)) return hr;
  if (request.colorKey != 0) ApplyColorKey(image, request.colorKey);
  // The pixels lie in out.block when the decoder wrote there and in image.bgra otherwise. Resizing
  // either buffer afterwards could leave this pointer dangling.
  out.pixels = image.bgra.empty() && !out.block.empty() ? out.block.data() : image.bgra.data();

  // Uses the size stated in the file, not image.width and image.height, which a scaled decode may
  // have made smaller.
  out.size =
      ChooseTextureSize(image.fileWidth, image.fileHeight, request.width, request.height, limits);
  UINT full = FullMipCount(out.size.width, out.size.height);
  // Zero and D3DX_DEFAULT ask for the full chain, and larger numbers are cut to it: with nine
  // levels possible, 20 gives 9 and 3 stays 3.
  out.levels = (request.mipLevels == 0 || request.mipLevels == D3DX_DEFAULT)
                   ? full
                   : std::min(request.mipLevels, full);
  // Pictures that came as compressed blocks get no chain; MakeTexture then passes a null one on.
  if (buildChain && image.compressed.empty()) {
    // With lowerLater only level 0 is built now, and the levels below merely get their memory, to
    // be filled from out.top. A single level leaves nothing to put off.
    const bool split = lowerLater && out.levels > 1;
    // The JPEG reader writes every alpha byte as 0xFF.
    BuildChain(out.pixels, image.width, image.height, &out.block, image.fileType == D3DXIFF_JPG,
               out.size.width, out.size.height, split ? 1 : out.levels, imageFilter, mipFilter,
               out.chain);
    if (split && out.chain.size() == 1) {
      if (AllocateLowerLevels(out.chain[0].width, out.chain[0].height, out.levels, out.lower))
        out.top = out.chain[0].bgra.data();
      else
        out.lower.clear();  // the texture's levels are filtered down from level 0 then
    }
  }
  return S_OK;
}

HRESULT MakeTexture(IDirect3DDevice8* device, const TextureRequest& request,
                    const FilterSpec& imageFilter, const FilterSpec& mipFilter,
                    PreparedPicture& picture, D3DXIMAGE_INFO* info, IDirect3DTexture8** out,
                    UINT fillLevels) {
  const Image& image = picture.image;
  // Describes the file, not the texture, and is filled before any device call, so it is set even
  // when creation fails below.
  if (info) {
    info->Width = image.fileWidth;
    info->Height = image.fileHeight;
    info->Depth = 1;
    info->MipLevels = image.fileMipLevels;
    info->Format = image.fileFormat;
    info->ResourceType = D3DRTYPE_TEXTURE;
    info->ImageFileFormat = image.fileType;
  }
  const TextureSize size2 = picture.size;
  const UINT levels = picture.levels;

  FormatRequest formatRequest;
  formatRequest.requested = request.format;
  formatRequest.fileFormat = image.fileFormat;
  formatRequest.pictureHasAlpha = image.hasAlpha;
  // The file's own blocks serve when they are what the texture would hold.
  bool blocksFit = request.colorKey == 0 && image.compressed.size() >= levels &&
                   image.compressed[0].width == size2.width &&
                   image.compressed[0].height == size2.height;
  DeviceTextureFormats formats(device, request.usage);
  D3DFORMAT chosen =
      ChooseTextureFormat(formatRequest, [&](D3DFORMAT f) { return formats.Has(f); });
  if (chosen == D3DFMT_UNKNOWN) return D3DERR_NOTAVAILABLE;

  IDirect3DTexture8* texture = nullptr;
  HRESULT hr = device->CreateTexture(size2.width, size2.height, levels, request.usage, chosen,
                                     request.pool, &texture);
  if (FAILED(hr)) return hr;
  if (!texture) return D3DERR_INVALIDCALL;
  // Caught here and not left to the caller, because the new texture must be released before the
  // error goes out.
  try {
    // The file's own blocks are used only if the chosen format is also the file's; matching
    // dimensions alone are not enough.
    hr = FillTextureLevels(
        texture, image, imageFilter, mipFilter, blocksFit && chosen == image.fileFormat,
        picture.chain.empty() ? nullptr : &picture.chain, picture.pixels, 0, fillLevels);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) {
    texture->Release();
    return hr;
  }
  *out = texture;
  return S_OK;
}

namespace {

HRESULT Create(IDirect3DDevice8* device, const std::uint8_t* data, std::size_t size,
               const TextureRequest& request, D3DXIMAGE_INFO* info, IDirect3DTexture8** out) {
  FilterSpec imageSpec, mipSpec;
  // Filters come first, so a bad one is refused before the device is queried or any data decoded.
  if (!ParseRequestFilters(request, imageSpec, mipSpec)) return D3DERR_INVALIDCALL;

  D3DCAPS8 caps{};
  HRESULT hr = device->GetDeviceCaps(&caps);
  if (FAILED(hr)) return hr;
  PreparedPicture picture;
  hr =
      PreparePicture(data, size, request, imageSpec, mipSpec, LimitsFromCaps(caps), false, picture);
  if (FAILED(hr)) return hr;
  return MakeTexture(device, request, imageSpec, mipSpec, picture, info, out);
}

}  // namespace
}  // namespace vx::d3dx

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, LPCVOID data, UINT size,
                                            UINT width, UINT height, UINT mipLevels, DWORD usage,
                                            D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                            DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* info, PALETTEENTRY* /*palette*/,
                                            IDirect3DTexture8** texture) {
  // Only this failure leaves the caller's pointer untouched; any later one finds it already set to
  // null.
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (!device || !data || size == 0) return D3DERR_INVALIDCALL;
  try {
    // Filled by position, so the order must follow the fields of TextureRequest.
    vx::d3dx::TextureRequest request{width, height, mipLevels, usage,   format,
                                     pool,  filter, mipFilter, colorKey};
    return vx::d3dx::Create(device, static_cast<const std::uint8_t*>(data), size, request, info,
                            texture);
  } catch (const std::bad_alloc&) {
    // Keeps an allocation failure from crossing the API boundary as a C++ exception.
    return E_OUTOFMEMORY;
  }
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice8* device, LPCVOID data, UINT size,
                                          IDirect3DTexture8** texture) {
  // The unknown format leaves the choice to ChooseTextureFormat, and the zero before the null
  // pointers switches colour keying off.
  return D3DXCreateTextureFromFileInMemoryEx(
      device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
      D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}
