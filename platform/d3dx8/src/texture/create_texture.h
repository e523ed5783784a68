// Texture creation in two halves: what the file alone gives (decoding, colour
// key, size, and on request the mip chain), which needs no device and may run
// on another thread, and the making and filling of the texture on the device.
#pragma once

#include <d3d8/d3d8.h>

#include <vector>

#include "image.h"
#include "resample.h"
#include "texture_levels.h"
#include "texture_size.h"

namespace vx::d3dx {

// The arguments of a creation call that shape the texture.
struct TextureRequest {
  UINT width = D3DX_DEFAULT;
  UINT height = D3DX_DEFAULT;
  UINT mipLevels = D3DX_DEFAULT;
  DWORD usage = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  D3DPOOL pool = D3DPOOL_MANAGED;
  DWORD filter = D3DX_DEFAULT;
  DWORD mipFilter = D3DX_DEFAULT;
  D3DCOLOR colorKey = 0;
  bool operator==(const TextureRequest&) const = default;
};

// The request's two filters; false for one the library does not know.
bool ParseRequestFilters(const TextureRequest& request, FilterSpec& image, FilterSpec& mip);

struct PreparedPicture {
  Image image;  // decoded, colour key applied
  // The decoded pixels: image.bgra's, or those the reader put in `block`
  // (which may have moved into the chain's first level since).
  const std::uint8_t* pixels = nullptr;
  d3d8::PixelMemory block;
  TextureSize size{0, 0};
  UINT levels = 0;
  std::vector<ChainLevel> chain;  // empty, or one per level
  // Prepared with the lower levels left for later: the chain holds level 0
  // alone, `lower` every level's size and, from level 1 on, memory for
  // ComputeLowerLevels, which reads level 0 at `top`. Empty otherwise.
  std::vector<ChainLevel> lower;
  const std::uint8_t* top = nullptr;
};

// Decodes `data` for `request` on a device with `limits`; with `buildChain`
// also resizes the levels (a chain that runs out of memory is left empty),
// and with `lowerLater` as well only level 0 when there are more (see
// PreparedPicture::lower). The decoder's failure code, or S_OK. May throw
// std::bad_alloc.
HRESULT PreparePicture(const std::uint8_t* data, std::size_t size, const TextureRequest& request,
                       const FilterSpec& imageFilter, const FilterSpec& mipFilter,
                       const DeviceLimits& limits, bool buildChain, PreparedPicture& out,
                       bool lowerLater = false);

// Device half: the image information, the format, the texture and its
// levels, those below `fillLevels` (the others are left to the caller). The
// texture may take over the chain's memory; once it has taken level 0's,
// nothing fails any more.
HRESULT MakeTexture(IDirect3DDevice8* device, const TextureRequest& request,
                    const FilterSpec& imageFilter, const FilterSpec& mipFilter,
                    PreparedPicture& picture, D3DXIMAGE_INFO* info, IDirect3DTexture8** out,
                    UINT fillLevels = UINT(-1));

}  // namespace vx::d3dx
