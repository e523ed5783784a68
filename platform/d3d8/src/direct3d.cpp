// The Direct3D object: adapters are the backend's displays, as they were when
// the object was made; device types come from the provider registry.
#include <d3d8/d3d8.h>
#include <d3d8/live_objects.h>

#include <cstring>
#include <new>
#include <vector>

#include "device_provider.h"
#include "fault_injection.h"
#include "formats.h"
#include "window_link.h"

namespace vx::d3d8 {
namespace {

// Answers questions about adapters from a list of displays taken at construction, and questions
// about devices through the provider found for the requested type. Methods that take an adapter
// number check it first, because the private helpers index the list without a check. Usable then
// decides whether the type can run on that adapter, and its null becomes D3DERR_NOTAVAILABLE.
// CreateDevice goes through the same steps, checks flags and windows, and leaves the making of the
// device to the provider. Direct3DCreate8 is the way in and turns failures into a null pointer.
class Direct3D final : public IDirect3D8, public RefCounted {
 public:
  Direct3D() {
    auto displays = backend::Current().Displays();
    for (std::size_t i = 0; i < displays.size(); ++i) {
      // The adapter number is the display's position in the backend's list. The display can be
      // moved out because displays is a local value that is dropped afterwards.
      adapters_.push_back(AdapterInfo{static_cast<UINT>(i), std::move(displays[i])});
    }
  }

  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  UINT GetAdapterCount() override { return static_cast<UINT>(adapters_.size()); }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (adapter >= adapters_.size() || !mode) return D3DERR_INVALIDCALL;
    *mode = ToMode(adapters_[adapter].display.desktop);
    return D3D_OK;
  }

  // An unknown adapter has 0 modes, so a caller's loop over the modes simply does not run.
  UINT GetAdapterModeCount(UINT adapter) override {
    if (adapter >= adapters_.size()) return 0;
    return static_cast<UINT>(adapters_[adapter].display.modes.size());
  }

  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override {
    // The mode test must come last: it indexes adapters_, which is valid only once the adapter
    // test has passed.
    if (adapter >= adapters_.size() || !out || mode >= adapters_[adapter].display.modes.size()) {
      return D3DERR_INVALIDCALL;
    }
    *out = ToMode(adapters_[adapter].display.modes[mode]);
    return D3D_OK;
  }

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
    if (adapter >= adapters_.size() || !caps) return D3DERR_INVALIDCALL;
    const DeviceProvider* provider = Usable(adapter, type);
    if (!provider) {
      // A caller that ignores the error code reads zeroed capabilities rather than whatever its
      // memory held; only the type and adapter are filled in.
      std::memset(caps, 0, sizeof *caps);
      caps->DeviceType = type;
      caps->AdapterOrdinal = adapter;
      return D3DERR_NOTAVAILABLE;
    }
    provider->Caps(adapters_[adapter], caps);
    return D3D_OK;
  }

  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                          D3DFORMAT backBufferFormat, BOOL windowed) override {
    if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
    const DeviceProvider* provider = Usable(adapter, type);
    if (!provider) return D3DERR_NOTAVAILABLE;
    // A windowed device shares the desktop, so its display format must be the desktop's. On an
    // X8R8G8B8 desktop, a windowed request for R5G6B5 ends here, while the same full-screen
    // request goes on to the provider.
    if (windowed && displayFormat != DesktopFormat(adapter)) return D3DERR_NOTAVAILABLE;
    if (!provider->SupportsDisplay(displayFormat, backBufferFormat, windowed != FALSE)) {
      return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
  }

  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
    if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
    const DeviceProvider* provider = Usable(adapter, type);
    if (!provider) return D3DERR_NOTAVAILABLE;
    // Tested after the provider, so an unavailable device type gives D3DERR_NOTAVAILABLE even when
    // the adapter format is wrong too.
    if (!IsDisplayFormat(adapterFormat)) return D3DERR_INVALIDCALL;
    return provider->SupportsFormat(adapterFormat, usage, resourceType, checkFormat)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat,
                                 D3DFORMAT depthStencilFormat) override {
    if (adapter >= adapters_.size()) return D3DERR_INVALIDCALL;
    const DeviceProvider* provider = Usable(adapter, type);
    if (!provider) return D3DERR_NOTAVAILABLE;
    // The three formats are judged together by the provider; no format is tested here beforehand.
    return provider->SupportsDepthStencil(adapterFormat, renderTargetFormat, depthStencilFormat)
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override {
    // Checked on its own so that the pointer can be cleared next; every later refusal in this
    // method then leaves the caller with null.
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter >= adapters_.size() || !params) return D3DERR_INVALIDCALL;
    const DeviceProvider* provider = Usable(adapter, type);
    if (!provider) return D3DERR_NOTAVAILABLE;
    DeviceCreation creation;
    creation.direct3d = this;
    creation.adapter = adapters_[adapter];
    creation.type = type;
    creation.focusWindow = focusWindow;
    creation.behaviorFlags = behaviorFlags;
    // The capabilities have to be filled in before the flag checks below, which read DevCaps.
    provider->Caps(adapters_[adapter], &creation.caps);

    // Exactly one way of processing vertices, and only one the device has.
    const DWORD processing =
        behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                         D3DCREATE_MIXED_VERTEXPROCESSING);
    // Comparing the masked bits for equality refuses both none and several: software and hardware
    // together equal none of the three values.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING) {
      return D3DERR_INVALIDCALL;
    }
    const bool hwTnl = creation.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    // Mixed processing includes a hardware path, so it needs the transform-and-light capability
    // just as hardware processing does.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !hwTnl) return D3DERR_INVALIDCALL;
    // A pure device is accepted only with hardware processing, and only if the capabilities offer
    // it.
    if ((behaviorFlags & D3DCREATE_PUREDEVICE) &&
        (processing != D3DCREATE_HARDWARE_VERTEXPROCESSING ||
         !(creation.caps.DevCaps & D3DDEVCAPS_PUREDEVICE))) {
      return D3DERR_INVALIDCALL;
    }
    // A full-screen device needs a focus window; every device needs a window.
    if (!params->Windowed && !focusWindow) return D3DERR_INVALIDCALL;
    // The device window wins and the focus window is the fallback. A windowed request may give
    // neither, and the null window is then left to the existence test.
    HWND window = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
    if (!QueryWindow(window).exists) return D3DERR_INVALIDCALL;
    // Placed after the argument checks, so a refused call does not use up the fault's skip or
    // count.
    if (HRESULT hr = InjectedFault(testing::DeviceCall::CreateDevice); FAILED(hr)) return hr;
    return provider->CreateDevice(creation, params, device);
  }

 private:
  // The format number is cast, not translated, so the backend has to number its formats as
  // D3DFORMAT does.
  static D3DDISPLAYMODE ToMode(const backend::DisplayMode& m) {
    return D3DDISPLAYMODE{m.width, m.height, m.refreshRate, static_cast<D3DFORMAT>(m.format)};
  }
  D3DFORMAT DesktopFormat(UINT adapter) const {
    return static_cast<D3DFORMAT>(adapters_[adapter].display.desktop.format);
  }
  // Null covers two cases: no provider for the type, or one that cannot run on this adapter. The
  // adapter number must already be checked.
  const DeviceProvider* Usable(UINT adapter, D3DDEVTYPE type) const {
    const DeviceProvider* provider = FindDeviceProvider(type);
    if (!provider || !provider->Available(adapters_[adapter])) return nullptr;
    return provider;
  }

  // Filled only in the constructor, so a checked adapter number stays valid for the object's whole
  // life.
  std::vector<AdapterInfo> adapters_;
};

}  // namespace
}  // namespace vx::d3d8

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  // The fault's own code is lost here, since a pointer result can only say null.
  if (FAILED(vx::d3d8::InjectedFault(vx::d3d8::testing::DeviceCall::CreateDirect3D)))
    return nullptr;
  // Covers the object itself and the growth of its adapter list; other exceptions pass through.
  try {
    return new vx::d3d8::Direct3D();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
