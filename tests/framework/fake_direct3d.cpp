// The scripted Direct3D object, its devices and surfaces.
#include "fake_direct3d.h"

#include <cstring>

namespace vx::fake {
namespace {

// Answers Direct3D calls from a script and records what was asked. FakeDirect3D looks up modes,
// caps and formats in the script's adapter entries, and its CreateDevice hands out FakeDevice
// objects that log into the same script; those in turn make FakeSurface objects for back buffers
// and images. The script is held by reference and read at each call, so a test can change answers
// midway, and it must outlive the fakes. Logged calls are recorded before they are checked, so
// refused ones show up as well. The functions at the end build the objects and typical adapter
// entries.
std::string TypeName(D3DDEVTYPE type) {
  return type == D3DDEVTYPE_HAL ? "HAL" : type == D3DDEVTYPE_REF ? "REF" : "?";
}

// Its own state is only the back buffer size; results and logs live in script_. Drawing and state
// calls succeed without effect, and resources other than surfaces cannot be created.
class FakeDevice final : public IDirect3DDevice8, public RefCounted {
 public:
  FakeDevice(DeviceScript& script, IDirect3D8* owner, UINT width, UINT height)
      : script_(script), owner_(owner), width_(width), height_(height) {
    if (owner_ != nullptr) owner_->AddRef();  // a device keeps its Direct3D object alive
  }
  ~FakeDevice() override {
    // Pairs with the AddRef in the constructor, so the Direct3D object cannot go away before its
    // last device.
    if (owner_ != nullptr) owner_->Release();
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT TestCooperativeLevel() override {
    // An empty queue means a healthy device. With {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET}
    // queued, the first two calls return those and later ones D3D_OK.
    if (script_.cooperativeLevels.empty()) return D3D_OK;
    HRESULT level = script_.cooperativeLevels.front();
    script_.cooperativeLevels.pop_front();
    return level;
  }
  HRESULT GetDirect3D(IDirect3D8** direct3d) override {
    *direct3d = owner_;
    // The caller receives a reference of its own to release. A device without an owner yields a
    // null pointer and still D3D_OK.
    if (owner_ != nullptr) owner_->AddRef();
    return D3D_OK;
  }
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override {
    *caps = D3DCAPS8{};
    return D3D_OK;
  }
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override {
    *mode = {width_, height_, 60, D3DFMT_X8R8G8B8};
    return D3D_OK;
  }
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override {
    script_.calls.push_back("Reset");
    // Copied before the result is looked at, so the number of entries equals the number of
    // attempts.
    script_.resetParams.push_back(*params);
    // resetResult is not used up: it applies to each Reset until the test changes it. A failure
    // leaves the old size in place.
    if (FAILED(script_.resetResult)) return script_.resetResult;
    width_ = params->BackBufferWidth;
    height_ = params->BackBufferHeight;
    return D3D_OK;
  }
  HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
    script_.calls.push_back("Present");
    ++script_.presents;
    return D3D_OK;
  }
  // Each call makes a new surface in the current size, which the caller must release. The format
  // is X8R8G8B8 whatever the present parameters asked for.
  HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8** surface) override {
    *surface = new FakeSurface(width_, height_, D3DFMT_X8R8G8B8);
    return D3D_OK;
  }
  // Reports no depth surface even when the device was created with EnableAutoDepthStencil, so
  // callers must accept this failure.
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override {
    *surface = nullptr;
    return D3DERR_NOTFOUND;
  }
  HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface8* image) override {
    script_.calls.push_back("SetCursorProperties");
    // On failure the cursor data of the last successful call stays in the script.
    if (FAILED(script_.cursorPropertiesResult)) return script_.cursorPropertiesResult;
    // The cast is unchecked: image has to come from this fake, for example from
    // CreateImageSurface.
    auto* surface = static_cast<FakeSurface*>(image);
    script_.cursorWidth = surface->width;
    script_.cursorHeight = surface->height;
    script_.cursorHotX = hotX;
    script_.cursorHotY = hotY;
    script_.cursorPixels.clear();
    // Copies row by row to leave out the padding: a surface 32 pixels wide stores 35 per row, but
    // cursorPixels gets 32, so pixel (x, y) is at y * 32 + x.
    for (UINT y = 0; y < surface->height; ++y) {
      script_.cursorPixels.insert(script_.cursorPixels.end(), surface->Row(y),
                                  surface->Row(y) + surface->width);
    }
    return D3D_OK;
  }
  void SetCursorPosition(int, int, DWORD) override {}
  BOOL ShowCursor(BOOL show) override {
    script_.calls.push_back(show ? "ShowCursor(TRUE)" : "ShowCursor(FALSE)");
    // Returns the previous visibility, as Direct3D does, so it is read before being overwritten.
    const BOOL was = script_.cursorShown;
    script_.cursorShown = show != 0;
    return was;
  }
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                             IDirect3DSurface8** surface) override {
    // A scripted failure neither counts as a created surface nor writes the output pointer.
    if (FAILED(script_.imageSurfaceResult)) return script_.imageSurfaceResult;
    ++script_.imageSurfacesCreated;
    *surface = new FakeSurface(width, height, format);
    return D3D_OK;
  }
  HRESULT CreateTexture(UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8**) override {
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8**) override {
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer8**) override {
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT BeginScene() override { return D3D_OK; }
  HRESULT EndScene() override { return D3D_OK; }
  HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override { return D3D_OK; }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return D3D_OK; }
  // Like the other state getters here, except GetTexture, it succeeds without writing its output,
  // so callers cannot read back what they set.
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3D_OK; }
  HRESULT SetViewport(const D3DVIEWPORT8*) override { return D3D_OK; }
  HRESULT GetViewport(D3DVIEWPORT8*) override { return D3D_OK; }
  HRESULT SetMaterial(const D3DMATERIAL8*) override { return D3D_OK; }
  HRESULT GetMaterial(D3DMATERIAL8*) override { return D3D_OK; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3D_OK; }
  HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return D3D_OK; }
  HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override { return D3D_OK; }
  HRESULT GetTexture(DWORD, IDirect3DBaseTexture8** texture) override {
    *texture = nullptr;
    return D3D_OK;
  }
  HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return D3D_OK; }
  HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override { return D3D_OK; }
  HRESULT SetVertexShader(DWORD) override { return D3D_OK; }
  HRESULT GetVertexShader(DWORD*) override { return D3D_OK; }
  HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer8*, UINT) override { return D3D_OK; }
  HRESULT SetIndices(IDirect3DIndexBuffer8*, UINT) override { return D3D_OK; }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3D_OK; }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, UINT, UINT, UINT, UINT) override { return D3D_OK; }

 private:
  DeviceScript& script_;
  // Null for a device made by CreateFakeDevice; otherwise this device holds one reference to it.
  IDirect3D8* owner_;
  UINT width_;
  UINT height_;
};

// Adapters are addressed by their index in script_.adapters. An adapter beyond the end is answered
// with a failure or a count of 0, not an out-of-range access.
class FakeDirect3D final : public IDirect3D8, public RefCounted {
 public:
  explicit FakeDirect3D(FakeScript& script) : script_(script) {}
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  UINT GetAdapterCount() override { return static_cast<UINT>(script_.adapters.size()); }
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    script_.calls.push_back("GetAdapterDisplayMode(" + std::to_string(adapter) + ")");
    if (adapter >= script_.adapters.size()) return D3DERR_INVALIDCALL;
    if (FAILED(script_.adapterDisplayModeResult)) return script_.adapterDisplayModeResult;
    // Counts down successful answers: 2 allows two calls and fails from the third on, while a
    // negative value never runs out. Calls refused by the checks above do not use up an answer.
    if (script_.displayModeAnswersBeforeFailure == 0) return D3DERR_NOTAVAILABLE;
    if (script_.displayModeAnswersBeforeFailure > 0) --script_.displayModeAnswersBeforeFailure;
    *mode = script_.adapters[adapter].desktop;
    return D3D_OK;
  }
  UINT GetAdapterModeCount(UINT adapter) override {
    return adapter < script_.adapters.size()
               ? static_cast<UINT>(script_.adapters[adapter].modes.size())
               : 0;
  }
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override {
    if (adapter >= script_.adapters.size() || mode >= script_.adapters[adapter].modes.size()) {
      return D3DERR_INVALIDCALL;
    }
    *out = script_.adapters[adapter].modes[mode];
    return D3D_OK;
  }
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override {
    // Finds an entry for HAL and REF even when it supports no format, so caps are refused only for
    // an unknown adapter or another device type.
    const FakeDeviceType* device = Find(adapter, type);
    if (device == nullptr) return D3DERR_INVALIDCALL;
    *caps = device->caps;
    // Filled in from the arguments, so scripted caps need not repeat type and adapter.
    caps->DeviceType = type;
    caps->AdapterOrdinal = adapter;
    return D3D_OK;
  }
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                          D3DFORMAT backBufferFormat, BOOL windowed) override {
    // Formats are logged as numbers: a windowed X8R8G8B8 query for HAL on adapter 0 reads
    // "CheckDeviceType(0,HAL,22,22,1)". Tests comparing these strings depend on the exact layout.
    script_.calls.push_back("CheckDeviceType(" + std::to_string(adapter) + "," + TypeName(type) +
                            "," + std::to_string(displayFormat) + "," +
                            std::to_string(backBufferFormat) + "," + std::to_string(windowed) +
                            ")");
    const FakeDeviceType* device = Find(adapter, type);
    // No format conversion is offered: the back buffer must equal the display format, and that
    // must be in displayFormats. The windowed flag is only logged.
    if (device == nullptr || displayFormat != backBufferFormat ||
        device->displayFormats.count(displayFormat) == 0) {
      return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
  }
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
    script_.calls.push_back("CheckDeviceFormat(" + std::to_string(adapter) + "," + TypeName(type) +
                            "," + std::to_string(adapterFormat) + "," + std::to_string(usage) +
                            "," + std::to_string(resourceType) + "," + std::to_string(checkFormat) +
                            ")");
    const FakeDeviceType* device = Find(adapter, type);
    // Answers only for depth-stencil surfaces. The adapter format is logged but does not affect
    // the result.
    if (device == nullptr || usage != D3DUSAGE_DEPTHSTENCIL || resourceType != D3DRTYPE_SURFACE ||
        device->depthFormats.count(checkFormat) == 0) {
      return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
  }
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat,
                                 D3DFORMAT depthStencilFormat) override {
    script_.calls.push_back("CheckDepthStencilMatch(" + std::to_string(adapter) + "," +
                            TypeName(type) + "," + std::to_string(adapterFormat) + "," +
                            std::to_string(renderTargetFormat) + "," +
                            std::to_string(depthStencilFormat) + ")");
    const FakeDeviceType* device = Find(adapter, type);
    // A mismatch depends on the render target format alone; with depthMismatchWith empty, each
    // depth format fits.
    if (device == nullptr || device->depthMismatchWith.count(renderTargetFormat) != 0) {
      return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
  }
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override {
    DeviceScript& log = script_.device;
    log.calls.push_back("CreateDevice(" + TypeName(type) + ")");
    // The four lists below grow together, so index n in each describes the same attempt, even one
    // that fails. The parameters are copied because the caller may change them later.
    log.createParams.push_back(*params);
    log.createTypes.push_back(type);
    log.createBehaviors.push_back(behaviorFlags);
    log.createAdapters.push_back(adapter);
    const FakeDeviceType* found = Find(adapter, type);
    if (found == nullptr) return D3DERR_INVALIDCALL;
    // A failure leaves the caller's device pointer unwritten.
    if (FAILED(found->createResult)) return found->createResult;
    *device = new FakeDevice(log, this, params->BackBufferWidth, params->BackBufferHeight);
    return D3D_OK;
  }

 private:
  // The result points into script_.adapters, so it must not be kept past the call: resizing that
  // vector would invalidate it.
  const FakeDeviceType* Find(UINT adapter, D3DDEVTYPE type) const {
    if (adapter >= script_.adapters.size()) return nullptr;
    const FakeAdapter& a = script_.adapters[adapter];
    return type == D3DDEVTYPE_HAL ? &a.hal : type == D3DDEVTYPE_REF ? &a.ref : nullptr;
  }

  FakeScript& script_;
};

}  // namespace

// Rows are three pixels longer than the width, so code that ignores the pitch writes to the wrong
// place; the non-zero fill makes unwritten pixels visible. A 4x2 surface holds 7 * 2 = 14 pixels.
FakeSurface::FakeSurface(UINT w, UINT h, D3DFORMAT format)
    : width(w), height(h), format_(format), pitchPixels_(w + 3), pixels_((w + 3) * h, 0xDEADBEEF) {}

HRESULT FakeSurface::GetDevice(IDirect3DDevice8** device) {
  *device = nullptr;
  return D3DERR_INVALIDCALL;
}

HRESULT FakeSurface::GetDesc(D3DSURFACE_DESC* desc) {
  *desc = D3DSURFACE_DESC{};
  desc->Format = format_;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Width = width;
  desc->Height = height;
  // Includes the row padding: 14 stored pixels give 56 bytes for a 4x2 surface. Storage is 4 bytes
  // per pixel whatever format_ says.
  desc->Size = static_cast<UINT>(pixels_.size() * 4);
  return D3D_OK;
}

HRESULT FakeSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
  // Only the whole surface can be locked.
  if (rect != nullptr) return D3DERR_INVALIDCALL;
  locked->pBits = pixels_.data();
  // Pitch is in bytes: 7 pixels per row give 28. Writes go straight into pixels_, which is why
  // UnlockRect has nothing to copy back.
  locked->Pitch = static_cast<INT>(pitchPixels_ * 4);
  return D3D_OK;
}

HRESULT FakeSurface::UnlockRect() {
  return D3D_OK;
}

const std::uint32_t* FakeSurface::Row(UINT y) const {
  // Steps by the padded row length; only the first width pixels of the row belong to the image. y
  // is not checked and must be below height.
  return pixels_.data() + static_cast<std::size_t>(y) * pitchPixels_;
}

// The caller owns the returned object and ends it with Release; script has to live longer than it
// and its devices.
IDirect3D8* CreateFakeDirect3D(FakeScript& script) {
  return new FakeDirect3D(script);
}

IDirect3DDevice8* CreateFakeDevice(DeviceScript& script, UINT width, UINT height) {
  // Has no Direct3D object behind it, for code that needs only a device.
  return new FakeDevice(script, nullptr, width, height);
}

D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format, UINT refresh) {
  // D3DDISPLAYMODE puts the refresh rate before the format, the reverse of this function's
  // parameters.
  return D3DDISPLAYMODE{width, height, refresh, format};
}

// Builds an entry that passes the checks for the given formats with D16 and D24S8 depth. Callers
// adjust single fields afterwards, such as createResult or Caps2.
FakeDeviceType Capable(std::set<D3DFORMAT> formats, DWORD devCaps, bool canWindow) {
  FakeDeviceType type;
  type.displayFormats = std::move(formats);
  type.depthFormats = {D3DFMT_D16, D3DFMT_D24S8};
  type.caps.DevCaps = devCaps;
  type.caps.Caps2 = canWindow ? D3DCAPS2_CANRENDERWINDOWED : 0;
  return type;
}

FakeAdapter OrdinaryAdapter() {
  FakeAdapter adapter;
  adapter.desktop = Mode(1024, 768, D3DFMT_X8R8G8B8);
  // Tests rely on these entries: 640x480 in R5G6B5 is the expected full-screen choice, and the
  // X8R8G8B8 desktop sets the windowed format.
  adapter.modes = {Mode(640, 480, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_R5G6B5),
                   Mode(800, 600, D3DFMT_X8R8G8B8), Mode(1024, 768, D3DFMT_X8R8G8B8),
                   Mode(1024, 768, D3DFMT_R5G6B5)};
  adapter.hal = Capable({D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}, D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  // Without device caps the reference entry has no hardware vertex processing, which sets it apart
  // from hal in the logged behavior flags.
  adapter.ref = Capable({D3DFMT_X8R8G8B8, D3DFMT_R5G6B5});
  return adapter;
}

}  // namespace vx::fake
