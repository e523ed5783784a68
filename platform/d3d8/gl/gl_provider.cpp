// The hardware device as a device type: offered where an OpenGL context with
// what it needs can be made and the hardware device is not turned off. Its
// capabilities are the driver's: hardware transform and lighting with a pure
// device, the frame and depth formats the driver renders, its texture size.
#include <d3d8/device_control.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "../src/device_provider.h"
#include "../src/formats.h"
#include "gl_device.h"
#include "gl_formats.h"

namespace vx::d3d8 {
namespace {

// Presents the OpenGL device to the rest of the library as the HAL device type. GlProvider answers
// capability and format questions from the probed driver facts and creates GlDevice objects.
// Whether it is offered depends on a process-wide choice, which the application can force on or
// off and which otherwise follows an environment variable. HardwareDeviceAvailable joins that
// choice with the probe, and the provider's Available passes its answer on.
enum class Choice { Environment, On, Off };

// Returns a reference, so the setters below write through it to the one stored choice.
Choice& HardwareChoice() {
  static Choice choice = Choice::Environment;
  return choice;
}

class GlProvider final : public DeviceProvider {
 public:
  D3DDEVTYPE Type() const override { return D3DDEVTYPE_HAL; }

  // The adapter plays no part: the choice and the probe hold for the whole process.
  bool Available(const AdapterInfo&) const override { return HardwareDeviceAvailable(); }

  void Caps(const AdapterInfo& adapter, D3DCAPS8* caps) const override {
    // Everything not set below is thereby reported as unsupported or zero.
    std::memset(caps, 0, sizeof *caps);
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = adapter.ordinal;
    caps->Caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps->CursorCaps = D3DCURSORCAPS_COLOR;
    caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    caps->ZCmpCaps = 0xFF;
    caps->AlphaCmpCaps = 0xFF;
    caps->SrcBlendCaps = 0x3FF;
    caps->DestBlendCaps = 0x3FF;
    caps->TextureCaps = D3DPTEXTURECAPS_MIPMAP;
    // May run the probe if nothing has yet; the size is 0 when no context could be opened.
    const unsigned size = gl::Driver().maxTextureSize;
    caps->MaxTextureWidth = size;
    caps->MaxTextureHeight = size;
    // Equal to the largest side, so the aspect ratio adds no limit beyond the size itself.
    caps->MaxTextureAspectRatio = size;
    caps->MaxTextureBlendStages = gl::kStages;
    caps->MaxSimultaneousTextures = gl::kStages;
    caps->FVFCaps = 8;
    caps->MaxActiveLights = 0;
    caps->MaxPrimitiveCount = 0xFFFFF;
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = 1;
    caps->MaxStreamStride = 256;
  }

  bool SupportsDisplay(D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                       bool windowed) const override {
    (void)windowed;
    // A display mode has no alpha, so the alpha format is refused here although a back buffer may
    // use it.
    if (displayFormat == D3DFMT_A8R8G8B8 || !IsDisplayFormat(displayFormat)) return false;
    // The back buffer must equal the display format or be its twin with alpha: an X8R8G8B8 display
    // takes X8R8G8B8 or A8R8G8B8, while R5G6B5 takes only itself.
    const bool matches =
        backBufferFormat == displayFormat ||
        (displayFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8) ||
        (displayFormat == D3DFMT_X1R5G5B5 && backBufferFormat == D3DFMT_A1R5G5B5);
    return matches && gl::FrameFormatRenderable(backBufferFormat);
  }

  bool SupportsFormat(D3DFORMAT, DWORD usage, D3DRESOURCETYPE type,
                      D3DFORMAT format) const override {
    // Depth usage is tested first, so a request with both usage bits is judged as a depth surface.
    // Either usage is accepted for plain surfaces only, which refuses textures as render targets.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
      return type == D3DRTYPE_SURFACE && gl::DepthFormatRenderable(format);
    }
    if (usage & D3DUSAGE_RENDERTARGET) {
      return type == D3DRTYPE_SURFACE && gl::FrameFormatRenderable(format);
    }
    switch (type) {
      case D3DRTYPE_TEXTURE:
        // No driver query is needed, since Upload stores textures of every format as 8-bit RGBA.
        return IsTextureFormat(format);
      case D3DRTYPE_SURFACE:
        return BytesPerPixel(format) != 0 && !IsDepthFormat(format);
      default:
        return false;
    }
  }

  bool SupportsDepthStencil(D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                            D3DFORMAT depthStencilFormat) const override {
    // The colour and depth formats are each checked on their own results; the pair itself is not
    // tried on the driver.
    return IsDisplayFormat(adapterFormat) && gl::FrameFormatRenderable(renderTargetFormat) &&
           gl::DepthFormatRenderable(depthStencilFormat);
  }

  // The caller's pointer is written only on success. A device whose Start failed is given up
  // through Release, because its destructor is protected and it may be only partly built.
  HRESULT CreateDevice(const DeviceCreation& creation, D3DPRESENT_PARAMETERS* params,
                       IDirect3DDevice8** device) const override {
    auto* d = new (std::nothrow) gl::GlDevice(creation);
    if (!d) return E_OUTOFMEMORY;
    HRESULT hr = d->Start(params, creation.focusWindow);
    if (FAILED(hr)) {
      d->Release();
      return hr;
    }
    *device = d;
    return D3D_OK;
  }
};

}  // namespace

const DeviceProvider& GlDeviceProvider() {
  // Built on first call and kept for the life of the process, so the reference stays valid.
  static const GlProvider provider;
  return provider;
}

void SetHardwareDeviceEnabled(bool enabled) {
  HardwareChoice() = enabled ? Choice::On : Choice::Off;
}

void ResetHardwareDeviceChoice() {
  HardwareChoice() = Choice::Environment;
}

// An explicit choice wins over the environment. Otherwise the variable is read on each call, and
// only the value "ref", in any letter case, turns the device off; unset or anything else leaves it
// on.
bool HardwareDeviceEnabled() {
  switch (HardwareChoice()) {
    case Choice::On:
      return true;
    case Choice::Off:
      return false;
    default: {
      const char* wanted = std::getenv("VEXAREL_DEVICE");
      return !(wanted && strcasecmp(wanted, "ref") == 0);
    }
  }
}

bool HardwareDeviceAvailable() {
  // The choice is tested first, so asking about a disabled device does not open a probe context
  // here.
  return HardwareDeviceEnabled() && gl::Driver().available;
}

}  // namespace vx::d3d8
