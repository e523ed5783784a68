// The reference device as a device type: its capabilities and formats.
//
// Textures: any size up to 4096 x 4096, powers of two not required, mip maps
// sampled; formats A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4,
// L8, A8, A8L8 (no compressed formats: the texture loader expands those).
// Vertices are processed in software only.
#include <cstring>
#include <new>

#include "../src/device_provider.h"
#include "../src/formats.h"
#include "ref_device.h"
#include "worker_pool.h"

namespace vx::d3d8 {
namespace {

class RefProvider final : public DeviceProvider {
 public:
  D3DDEVTYPE Type() const override { return D3DDEVTYPE_REF; }

  bool Available(const AdapterInfo&) const override { return true; }

  void Caps(const AdapterInfo& adapter, D3DCAPS8* caps) const override {
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = D3DDEVTYPE_REF;
    caps->AdapterOrdinal = adapter.ordinal;
    caps->Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps->CursorCaps = D3DCURSORCAPS_COLOR;
    caps->DevCaps = 0;      // no hardware transform and lighting, so no pure device
    caps->ZCmpCaps = 0xFF;  // every compare function
    caps->AlphaCmpCaps = 0xFF;
    caps->SrcBlendCaps = 0x3FF;  // ZERO .. INVDESTCOLOR
    caps->DestBlendCaps = 0x3FF;
    caps->TextureCaps = D3DPTEXTURECAPS_MIPMAP;
    caps->MaxTextureWidth = 4096;
    caps->MaxTextureHeight = 4096;
    caps->MaxTextureAspectRatio = 4096;
    caps->MaxTextureBlendStages = ref::kStages;
    caps->MaxSimultaneousTextures = ref::kStages;
    caps->FVFCaps = 8;  // texture coordinate sets
    caps->MaxActiveLights = 0;
    caps->MaxPrimitiveCount = 0xFFFFF;
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = 1;
    caps->MaxStreamStride = 256;
  }

  bool SupportsDisplay(D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                       bool windowed) const override {
    (void)windowed;
    if (displayFormat == D3DFMT_A8R8G8B8 || !IsDisplayFormat(displayFormat)) return false;
    return backBufferFormat == displayFormat ||
           (displayFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8) ||
           (displayFormat == D3DFMT_X1R5G5B5 && backBufferFormat == D3DFMT_A1R5G5B5);
  }

  bool SupportsFormat(D3DFORMAT, DWORD usage, D3DRESOURCETYPE type,
                      D3DFORMAT format) const override {
    if (usage & D3DUSAGE_DEPTHSTENCIL) return type == D3DRTYPE_SURFACE && IsDepthFormat(format);
    if (usage & D3DUSAGE_RENDERTARGET) return type == D3DRTYPE_SURFACE && IsDisplayFormat(format);
    switch (type) {
      case D3DRTYPE_TEXTURE:
        return IsTextureFormat(format);
      case D3DRTYPE_SURFACE:
        return BytesPerPixel(format) != 0 && !IsDepthFormat(format);
      default:
        return false;
    }
  }

  bool SupportsDepthStencil(D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                            D3DFORMAT depthStencilFormat) const override {
    return IsDisplayFormat(adapterFormat) && IsDisplayFormat(renderTargetFormat) &&
           IsDepthFormat(depthStencilFormat);
  }

  HRESULT CreateDevice(const DeviceCreation& creation, D3DPRESENT_PARAMETERS* params,
                       IDirect3DDevice8** device) const override {
    // The draw threads start while the application loads its resources.
    ref::WorkerPool::Shared().StartAhead();
    auto* d = new (std::nothrow) ref::RefDevice(creation);
    if (!d) return E_OUTOFMEMORY;
    HRESULT hr = d->Init(params);
    if (FAILED(hr)) {
      d->Release();
      return hr;
    }
    *device = d;
    return D3D_OK;
  }
};

}  // namespace

const DeviceProvider& RefDeviceProvider() {
  static const RefProvider provider;
  return provider;
}

}  // namespace vx::d3d8
