// Level-by-level filling of textures; see texture_levels.h.
#include "texture_levels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dxt_encode.h"
#include "pixel_formats.h"
#include "readers/dxt.h"

namespace vx::d3dx {
namespace {

HRESULT WriteLevel(IDirect3DTexture8* texture, UINT level, const D3DSURFACE_DESC& desc,
                   const std::uint8_t* bgra, bool dither) {
  D3DLOCKED_RECT locked{};
  HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  auto* out = static_cast<std::uint8_t*>(locked.pBits);
  for (UINT y = 0; y < desc.Height; ++y)
    WriteRow(bgra + std::size_t{y} * desc.Width * 4, desc.Width, desc.Format,
             out + std::ptrdiff_t{y} * locked.Pitch, y, dither);
  return texture->UnlockRect(level);
}

HRESULT EncodeLevel(IDirect3DTexture8* texture, UINT level, const D3DSURFACE_DESC& desc,
                    const std::uint8_t* bgra) {
  D3DLOCKED_RECT locked{};
  HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  EncodeDxt(desc.Format, bgra, desc.Width, desc.Height, static_cast<std::uint8_t*>(locked.pBits),
            locked.Pitch);
  return texture->UnlockRect(level);
}

HRESULT CopyBlocks(IDirect3DTexture8* texture, UINT level, const D3DSURFACE_DESC& desc,
                   const CompressedLevel& stored) {
  if (stored.width != desc.Width || stored.height != desc.Height) return D3DERR_INVALIDCALL;
  std::size_t rowBytes =
      std::size_t{std::max<UINT>(1, (desc.Width + 3) / 4)} * DxtBlockBytes(desc.Format);
  UINT rows = std::max<UINT>(1, (desc.Height + 3) / 4);
  if (stored.blocks.size() < rowBytes * rows) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT locked{};
  HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  auto* out = static_cast<std::uint8_t*>(locked.pBits);
  for (UINT r = 0; r < rows; ++r)
    std::memcpy(out + std::ptrdiff_t{r} * locked.Pitch, stored.blocks.data() + r * rowBytes,
                rowBytes);
  return texture->UnlockRect(level);
}

}  // namespace

HRESULT FillTextureLevels(IDirect3DTexture8* texture, const Image& image,
                          const FilterSpec& imageFilter, const FilterSpec& mipFilter,
                          bool useCompressed) {
  DWORD levels = texture->GetLevelCount();
  // `current` is the level just written: the picture itself while no level
  // has needed resizing, else one of the two buffers.
  std::vector<std::uint8_t> buffers[2];
  const std::uint8_t* current = image.bgra.data();
  UINT cw = image.width, ch = image.height;
  int spare = 0;
  for (UINT level = 0; level < levels; ++level) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = texture->GetLevelDesc(level, &desc);
    if (FAILED(hr)) return hr;
    if (useCompressed) {
      if (level >= image.compressed.size() || desc.Format != image.fileFormat)
        return D3DERR_INVALIDCALL;
      hr = CopyBlocks(texture, level, desc, image.compressed[level]);
      if (FAILED(hr)) return hr;
      continue;
    }
    bool compressed = IsDxtFormat(desc.Format);
    if ((!compressed && WritableBytesPerPixel(desc.Format) == 0) || desc.Width == 0 ||
        desc.Height == 0)
      return D3DERR_INVALIDCALL;
    if (desc.Width != cw || desc.Height != ch) {
      std::vector<std::uint8_t>& next = buffers[spare];
      next.resize(std::size_t{desc.Width} * desc.Height * 4);
      Resample(current, cw, ch, next.data(), desc.Width, desc.Height,
               level == 0 ? imageFilter : mipFilter);
      current = next.data();
      spare ^= 1;
      cw = desc.Width;
      ch = desc.Height;
    }
    hr = compressed ? EncodeLevel(texture, level, desc, current)
                    : WriteLevel(texture, level, desc, current,
                                 level == 0 ? imageFilter.dither : mipFilter.dither);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace vx::d3dx
