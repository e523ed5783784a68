// Which format a texture gets: the one asked for, or with D3DFMT_UNKNOWN the
// picture's own; when the device lacks it, the nearest one it has.
#pragma once

#include <d3d8/d3d8.h>

#include <functional>

namespace vx::d3dx {

struct FormatRequest {
  D3DFORMAT requested = D3DFMT_UNKNOWN;
  D3DFORMAT fileFormat = D3DFMT_UNKNOWN;
  bool pictureHasAlpha = false;
};

// D3DFMT_UNKNOWN when the device has no format the library can fill.
D3DFORMAT ChooseTextureFormat(const FormatRequest& request,
                              const std::function<bool(D3DFORMAT)>& deviceHas);

// The texture formats of a device, asked of its Direct3D object; without one,
// the two formats every device has.
class DeviceTextureFormats {
 public:
  DeviceTextureFormats(IDirect3DDevice8* device, DWORD usage);
  ~DeviceTextureFormats();
  DeviceTextureFormats(const DeviceTextureFormats&) = delete;
  DeviceTextureFormats& operator=(const DeviceTextureFormats&) = delete;
  bool Has(D3DFORMAT format) const;

 private:
  IDirect3D8* d3d_ = nullptr;
  D3DCAPS8 caps_{};
  D3DDISPLAYMODE mode_{};
  DWORD usage_ = 0;
};

}  // namespace vx::d3dx
