// The kinds of device the Direct3D object can create, one provider per device
// type: the reference device (ref/) and the OpenGL device (gl/). A device
// type without a provider behaves as one the system does not have.
#pragma once

#include <backend/backend.h>
#include <d3d8/d3d8.h>

namespace vx::d3d8 {

struct AdapterInfo {
  UINT ordinal = 0;
  backend::DisplayInfo display;
};

// What CreateDevice has checked and hands to a provider.
struct DeviceCreation {
  IDirect3D8* direct3d = nullptr;
  AdapterInfo adapter;
  D3DDEVTYPE type = D3DDEVTYPE_REF;
  HWND focusWindow = nullptr;
  DWORD behaviorFlags = 0;
  D3DCAPS8 caps{};
};

class DeviceProvider {
 public:
  virtual ~DeviceProvider() = default;
  virtual D3DDEVTYPE Type() const = 0;
  // Whether the device can run on this adapter at all.
  virtual bool Available(const AdapterInfo& adapter) const = 0;
  virtual void Caps(const AdapterInfo& adapter, D3DCAPS8* caps) const = 0;
  // A back buffer of `backBufferFormat` presented on a display of `displayFormat`.
  virtual bool SupportsDisplay(D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                               bool windowed) const = 0;
  virtual bool SupportsFormat(D3DFORMAT adapterFormat, DWORD usage, D3DRESOURCETYPE type,
                              D3DFORMAT format) const = 0;
  virtual bool SupportsDepthStencil(D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                    D3DFORMAT depthStencilFormat) const = 0;
  // `params` are checked for the adapter; the provider may still refuse them.
  virtual HRESULT CreateDevice(const DeviceCreation& creation, D3DPRESENT_PARAMETERS* params,
                               IDirect3DDevice8** device) const = 0;
};

// The provider for a device type: a registered one first, else the built-in
// one, else none.
const DeviceProvider* FindDeviceProvider(D3DDEVTYPE type);

// Registration for devices that come later or for tests; the provider must
// outlive its registration.
void RegisterDeviceProvider(const DeviceProvider* provider);
void UnregisterDeviceProvider(const DeviceProvider* provider);

// Built-in providers, defined beside their devices.
const DeviceProvider& RefDeviceProvider();
const DeviceProvider& GlDeviceProvider();

}  // namespace vx::d3d8
