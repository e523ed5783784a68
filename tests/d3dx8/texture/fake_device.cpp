// The texture tests' device; see fake_device.h.
#include "fake_device.h"

#include <algorithm>

#include "readers/dxt.h"

namespace vx::d3dx::testing {
namespace {

// Implements a Direct3D 8 device and texture in plain memory. Creating a texture builds its chain
// of levels, locking hands out a pointer straight into a level's bytes, and Texel reads back what
// was written there. Block formats and plain formats differ in how pitch and size are worked out,
// and the rest of the texture code treats them alike except for Texel, which addresses single
// pixels.
unsigned BytesPerPixel(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_R3G3B2:
    case D3DFMT_A4L4:
      return 1;
    // A format not listed above counts as 16 bits, so one of another size needs its own case
    // before a test uses it.
    default:
      return 2;
  }
}

}  // namespace

FakeTexture::FakeTexture(UINT width, UINT height, UINT count, D3DFORMAT f, D3DPOOL p)
    : format(f), pool(p) {
  for (UINT i = 0; i < count; ++i) {
    FakeLevel level;
    level.width = width;
    level.height = height;
    if (IsDxtFormat(f)) {
      // A row here is a row of blocks: DXT1 at 8x8 has a pitch of 2 * 8 = 16 and 32 bytes in all.
      // The 0xCD fill keeps memory nobody wrote from passing as black.
      level.pitch = static_cast<INT>(std::max<UINT>(1, (width + 3) / 4) * DxtBlockBytes(f));
      level.bytes.assign(std::size_t(level.pitch) * std::max<UINT>(1, (height + 3) / 4), 0xCD);
    } else {
      // Padding at each row's end catches writers that ignore the pitch.
      level.pitch = static_cast<INT>(width * BytesPerPixel(f) + 12);
      level.bytes.assign(std::size_t(level.pitch) * height, 0xCD);
    }
    levels.push_back(std::move(level));
    // Each side halves on its own and stops at 1, so 8x2 is followed by 4x1, 2x1 and 1x1.
    width = std::max<UINT>(1, width / 2);
    height = std::max<UINT>(1, height / 2);
  }
}

HRESULT FakeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (level >= levels.size() || !desc) return D3DERR_INVALIDCALL;
  *desc = {};
  desc->Format = format;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Pool = pool;
  desc->Width = levels[level].width;
  desc->Height = levels[level].height;
  desc->Size = static_cast<UINT>(levels[level].bytes.size());
  return D3D_OK;
}

HRESULT FakeTexture::LockRect(UINT level, D3DLOCKED_RECT* out, const RECT* rect, DWORD) {
  // Whole levels can be locked, but a lock with a rectangle is refused.
  if (level >= levels.size() || !out || rect) return D3DERR_INVALIDCALL;
  out->pBits = levels[level].bytes.data();
  out->Pitch = levels[level].pitch;
  ++locked;
  return D3D_OK;
}

HRESULT FakeTexture::UnlockRect(UINT level) {
  if (level >= levels.size() || locked == 0) return D3DERR_INVALIDCALL;
  --locked;
  return D3D_OK;
}

std::uint32_t FakeTexture::Texel(UINT level, UINT x, UINT y) const {
  const FakeLevel& l = levels[level];
  unsigned bpp = BytesPerPixel(format);
  const std::uint8_t* p = l.bytes.data() + std::size_t(y) * l.pitch + std::size_t(x) * bpp;
  std::uint32_t v = 0;
  // The lowest address becomes the low byte: 33 22 11 FF in memory reads as 0xFF112233.
  for (unsigned i = 0; i < bpp; ++i) v |= std::uint32_t{p[i]} << (8 * i);
  return v;
}

FakeDevice::FakeDevice() {
  caps.DeviceType = D3DDEVTYPE_REF;
  caps.AdapterOrdinal = 0;
  caps.TextureCaps = D3DPTEXTURECAPS_MIPMAP;
  caps.MaxTextureWidth = 4096;
  caps.MaxTextureHeight = 4096;
}

HRESULT FakeDevice::GetDirect3D(IDirect3D8** out) {
  if (!withDirect3D) return D3DERR_INVALIDCALL;
  // The device is its own IDirect3D8, so this reference is on the device and the caller has to
  // release it.
  AddRef();
  *out = this;
  return D3D_OK;
}

HRESULT FakeDevice::GetDeviceCaps(D3DCAPS8* out) {
  *out = caps;
  return D3D_OK;
}

HRESULT FakeDevice::GetDisplayMode(D3DDISPLAYMODE* mode) {
  *mode = {640, 480, 60, D3DFMT_X8R8G8B8};
  return D3D_OK;
}

HRESULT FakeDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture8** texture) {
  lastWidth = width, lastHeight = height, lastLevels = levels, lastFormat = format, lastPool = pool;
  if (FAILED(createResult)) return createResult;
  if (!formats.count(format) || width == 0 || height == 0) return D3DERR_INVALIDCALL;
  // Counts the levels down to 1x1: 8x4, 4x2, 2x1 and 1x1 make 4. A request for 0 levels gets all
  // of them, and a request for 9 is cut to 4.
  UINT full = 1;
  for (UINT w = width, h = height; w > 1 || h > 1;
       w = std::max<UINT>(1, w / 2), h = std::max<UINT>(1, h / 2))
    ++full;
  *texture =
      new FakeTexture(width, height, levels == 0 ? full : std::min(levels, full), format, pool);
  return D3D_OK;
}

HRESULT FakeDevice::CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) {
  if (resourceType != D3DRTYPE_TEXTURE) return D3DERR_NOTAVAILABLE;
  return formats.count(checkFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

}  // namespace vx::d3dx::testing
