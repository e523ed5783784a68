// Device lifecycle: creation, the swap chain, Reset, Present, the cursor and
// the lost-device rules of a full-screen device.
#include "device_core.h"

#include <win32/windows.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "fault_injection.h"
#include "formats.h"
#include "window_link.h"

namespace vx::d3d8 {

void DeviceAddRef(DeviceCore* device) {
  device->AddRef();
}
void DeviceRelease(DeviceCore* device) {
  device->Release();
}
void DeviceNoteHeldDefault(DeviceCore* device, int delta) {
  device->NoteHeldDefault(delta);
}
IDirect3DDevice8* DeviceInterface(DeviceCore* device) {
  return device;
}

// Takes a reference on the Direct3D object, which the destructor gives back. No surface or window
// is touched here: that is left to Init, which can report failure.
DeviceCore::DeviceCore(const DeviceCreation& creation)
    : direct3d_(creation.direct3d),
      adapter_(creation.adapter),
      type_(creation.type),
      focusWindow_(creation.focusWindow),
      behaviorFlags_(creation.behaviorFlags),
      caps_(creation.caps) {
  direct3d_->AddRef();
}

DeviceCore::~DeviceCore() {
  // Bound resources and the swap chain are held through raw pointers, so the device's references
  // to them must be dropped by hand. An object the device alone still held goes with this.
  UnbindAll();
  ReleaseSwapChain();
  // The window may be gone already; then there is nothing to give back.
  if (backend::NativeWindow native = Native(deviceWindow_)) {
    if (fullscreen_) {
      SetFullscreen(deviceWindow_, false, static_cast<int>(adapter_.ordinal),
                    adapter_.display.desktop);
    }
    if (cursorShown_) backend::Current().SetColorCursorVisible(native, false);
  }
  direct3d_->Release();
}

// A result of 0 means the window has no backend counterpart. The destructor then skips restoring
// the window, and Present fails.
backend::NativeWindow DeviceCore::Native(HWND window) const {
  return NativeWindowFor(window);
}

// Resolves the size and format into the three outputs and changes nothing in the device, so a
// refused Reset leaves the running swap chain as it was. The outputs count only when the result is
// D3D_OK, as an early return leaves them partly filled.
HRESULT DeviceCore::CheckParams(D3DPRESENT_PARAMETERS* params, UINT& width, UINT& height,
                                D3DFORMAT& format) const {
  if (!params) return D3DERR_INVALIDCALL;
  // EnterWindowMode falls back to the focus window in the same way. The two must agree, or the
  // window checked here would not be the one entered.
  HWND window = params->hDeviceWindow ? params->hDeviceWindow : focusWindow_;
  WindowFacts facts = QueryWindow(window);
  if (!facts.exists) return D3DERR_INVALIDCALL;
  // A BackBufferCount of 0 passes as well as 1; BuildSwapChain records either as 1.
  if (params->BackBufferCount > 1 || params->MultiSampleType != D3DMULTISAMPLE_NONE ||
      params->SwapEffect < D3DSWAPEFFECT_DISCARD || params->SwapEffect > D3DSWAPEFFECT_COPY_VSYNC) {
    return D3DERR_INVALIDCALL;
  }
  const DeviceProvider* provider = FindDeviceProvider(type_);
  if (!provider) return D3DERR_NOTAVAILABLE;
  width = params->BackBufferWidth;
  height = params->BackBufferHeight;
  format = params->BackBufferFormat;
  const D3DDISPLAYMODE desktop{adapter_.display.desktop.width, adapter_.display.desktop.height,
                               adapter_.display.desktop.refreshRate,
                               static_cast<D3DFORMAT>(adapter_.display.desktop.format)};
  if (params->Windowed) {
    // A windowed swap chain takes the client area and the desktop format
    // for whatever the caller left open.
    if (width == 0) width = static_cast<UINT>(std::max(1, facts.clientWidth));
    // The floor of 1 keeps a collapsed client area from asking for an empty surface: 640 by 0
    // becomes 640 by 1.
    if (height == 0) height = static_cast<UINT>(std::max(1, facts.clientHeight));
    if (format == D3DFMT_UNKNOWN) format = desktop.Format;
    if (!provider->SupportsDisplay(desktop.Format, format, true)) return D3DERR_INVALIDCALL;
  } else {
    if (params->SwapEffect == D3DSWAPEFFECT_COPY_VSYNC) return D3DERR_INVALIDCALL;
    bool found = false;
    // Full screen fills in no defaults: size and format must match a listed mode exactly, so a
    // width of 0 is not replaced as it is in a window. Only a refresh rate of 0 is open and
    // matches any rate.
    for (const auto& m : adapter_.display.modes) {
      if (m.width == width && m.height == height && m.format == format &&
          (params->FullScreen_RefreshRateInHz == 0 ||
           m.refreshRate == params->FullScreen_RefreshRateInHz)) {
        found = true;
        break;
      }
    }
    if (!found || !provider->SupportsDisplay(format, format, false)) return D3DERR_INVALIDCALL;
  }
  // Checked after the defaults are in, so it bounds the client area too. At the limit a 32-bit
  // frame takes 16384 * 16384 * 4 = 2^30 bytes, which still fits 32-bit arithmetic.
  if (width > 16384 || height > 16384) return D3DERR_INVALIDCALL;
  if (params->EnableAutoDepthStencil &&
      (!IsDepthFormat(params->AutoDepthStencilFormat) ||
       !provider->SupportsDepthStencil(params->Windowed ? desktop.Format : format, format,
                                       params->AutoDepthStencilFormat))) {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

// The surfaces come before the window change, so a failed allocation never switches the display
// mode.
HRESULT DeviceCore::Init(D3DPRESENT_PARAMETERS* params) {
  UINT width = 0, height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  HRESULT hr = CheckParams(params, width, height, format);
  if (FAILED(hr)) return hr;
  hr = BuildSwapChain(*params, width, height, format);
  if (FAILED(hr)) return hr;
  EnterWindowMode(*params, width, height, format);
  return D3D_OK;
}

// Creates both new surfaces before letting the old ones go, so each failure path leaves the
// previous chain, bindings and states in place. The cost is that old and new surfaces exist side
// by side for a moment. Success unbinds everything and puts the states back to their defaults.
HRESULT DeviceCore::BuildSwapChain(const D3DPRESENT_PARAMETERS& params, UINT width, UINT height,
                                   D3DFORMAT format) {
  // Passing false for heldByApp also keeps this surface out of heldDefault_, so the back buffer
  // blocks a Reset only while the application holds it.
  auto* back = new (std::nothrow) Surface(this, D3DPOOL_DEFAULT, false);
  if (!back) return E_OUTOFMEMORY;  // its first reference is the device's
  HRESULT hr = back->Init(width, height, format, D3DUSAGE_RENDERTARGET);
  if (FAILED(hr)) {
    back->Unbind();
    return hr == D3DERR_INVALIDCALL ? D3DERR_INVALIDCALL : D3DERR_OUTOFVIDEOMEMORY;
  }
  DepthSurface* depth = nullptr;
  if (params.EnableAutoDepthStencil) {
    depth = new (std::nothrow) DepthSurface(this);
    if (!depth) {
      back->Unbind();
      return E_OUTOFMEMORY;
    }
    hr = depth->Init(width, height, params.AutoDepthStencilFormat);
    if (FAILED(hr)) {
      depth->Unbind();
      back->Unbind();
      return hr == D3DERR_INVALIDCALL ? D3DERR_INVALIDCALL : D3DERR_OUTOFVIDEOMEMORY;
    }
  }
  ReleaseSwapChain();
  backBuffer_ = back;
  depth_ = depth;
  // The resolved values replace the caller's open ones: a request for 0 by 0 in an 800 by 600
  // client area is kept as 800 by 600. GetDisplayMode reads them back from here in full screen.
  params_ = params;
  params_.BackBufferWidth = width;
  params_.BackBufferHeight = height;
  params_.BackBufferFormat = format;
  params_.BackBufferCount = 1;
  // The bindings carry references, so they are dropped before the state gets its defaults. On a
  // Reset, resources outside the default pool may still be bound at this point.
  UnbindAll();
  SetDefaultStates(state_, depth_ != nullptr, width, height);
  return D3D_OK;
}

void DeviceCore::EnterWindowMode(const D3DPRESENT_PARAMETERS& params, UINT width, UINT height,
                                 D3DFORMAT format) {
  HWND window = params.hDeviceWindow ? params.hDeviceWindow : focusWindow_;
  auto& backend = backend::Current();
  const bool wantFull = !params.Windowed;
  // A Reset may move the device to another window. The old one leaves full screen first, and
  // clearing fullscreen_ keeps the windowed branch below from restoring a new window that never
  // entered it.
  if (deviceWindow_ && deviceWindow_ != window && fullscreen_) {
    SetFullscreen(deviceWindow_, false, static_cast<int>(adapter_.ordinal),
                  adapter_.display.desktop);
    fullscreen_ = false;
  }
  deviceWindow_ = window;
  if (wantFull) {
    backend::DisplayMode mode{width, height, params.FullScreen_RefreshRateInHz,
                              static_cast<std::uint32_t>(format)};
    SetFullscreen(window, true, static_cast<int>(adapter_.ordinal), mode);
    // A full-screen device takes the foreground, as it owns the display now.
    SetForegroundWindow(window);
  } else if (fullscreen_) {
    SetFullscreen(window, false, static_cast<int>(adapter_.ordinal), adapter_.display.desktop);
  }
  fullscreen_ = wantFull;
  // This is the one step back to Operational once a device is lost. The deactivation count is read
  // after the mode switch, so a deactivation already counted by then is not taken for a new loss.
  cooperation_ = Cooperation::Operational;
  seenDeactivations_ = QueryWindow(window).deactivations;
  // Carries the last ShowCursor choice over to the window now in use; without a cursor image there
  // is nothing to show or hide.
  if (cursorSet_) {
    backend.SetColorCursorVisible(Native(window), cursorShown_);
  }
}

// Drops only the device's own references, so a surface the application still holds outlives the
// chain. Clearing the pointers makes a second call harmless, and the first BuildSwapChain calls
// this with both null.
void DeviceCore::ReleaseSwapChain() {
  if (backBuffer_) backBuffer_->Unbind();
  if (depth_) depth_->Unbind();
  backBuffer_ = nullptr;
  depth_ = nullptr;
}

void DeviceCore::UnbindAll() {
  for (auto& t : state_.textures) {
    if (t) t->Unbind();
    t = nullptr;
  }
  if (state_.stream) state_.stream->Unbind();
  state_.stream = nullptr;
  state_.streamStride = 0;
  if (state_.indices) state_.indices->Unbind();
  state_.indices = nullptr;
  state_.baseVertexIndex = 0;
}

// Moves the full-screen state along by polling the window; nothing is pushed from the window
// itself. A windowed device returns early with the Operational set by EnterWindowMode.
DeviceCore::Cooperation DeviceCore::UpdateCooperation() {
  if (!fullscreen_) return cooperation_;
  WindowFacts facts = QueryWindow(deviceWindow_);
  const bool away = !facts.exists || facts.minimized || !facts.foreground;
  // The counter catches a focus loss that began and ended between two polls. With 2 seen and 3
  // now, a window back in the foreground still goes to Lost here, and to NotReset two steps below.
  if (cooperation_ == Cooperation::Operational &&
      (away || facts.deactivations != seenDeactivations_)) {
    cooperation_ = Cooperation::Lost;
  }
  seenDeactivations_ = facts.deactivations;
  if (cooperation_ == Cooperation::Lost && !away) cooperation_ = Cooperation::NotReset;
  // Losing the window again before the Reset takes the device back to Lost, so Reset is refused
  // until the window returns.
  if (cooperation_ == Cooperation::NotReset && away) cooperation_ = Cooperation::Lost;
  return cooperation_;
}

HRESULT DeviceCore::TestCooperativeLevel() {
  if (HRESULT hr = InjectedFault(testing::DeviceCall::TestCooperativeLevel); FAILED(hr)) return hr;
  switch (UpdateCooperation()) {
    case Cooperation::Lost:
      return D3DERR_DEVICELOST;
    case Cooperation::NotReset:
      return D3DERR_DEVICENOTRESET;
    default:
      return D3D_OK;
  }
}

HRESULT DeviceCore::Reset(D3DPRESENT_PARAMETERS* params) {
  if (HRESULT hr = InjectedFault(testing::DeviceCall::Reset); FAILED(hr)) return hr;
  // NotReset and Operational both go on, so a device that was never lost can be reset to change
  // its mode.
  if (UpdateCooperation() == Cooperation::Lost) return D3DERR_DEVICELOST;
  // Resources in the default pool belong to the old swap chain's memory; the
  // application must let them go first.
  if (heldDefault_ > 0) return D3DERR_INVALIDCALL;
  UINT width = 0, height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  HRESULT hr = CheckParams(params, width, height, format);
  if (FAILED(hr)) return hr;
  hr = BuildSwapChain(*params, width, height, format);
  if (FAILED(hr)) return hr;
  // A scene left open belonged to the old back buffer and ends with it. This waits for the new
  // chain, so a failed Reset keeps the scene flag.
  inScene_ = false;
  EnterWindowMode(*params, width, height, format);
  return D3D_OK;
}

HRESULT DeviceCore::Present(const RECT* source, const RECT* dest, HWND overrideWindow,
                            const RGNDATA* dirty) {
  (void)dirty;  // the whole frame goes every time
  if (HRESULT hr = InjectedFault(testing::DeviceCall::Present); FAILED(hr)) return hr;
  if (source || dest) return D3DERR_INVALIDCALL;
  // NotReset is reported as a lost device here too; only TestCooperativeLevel tells the two apart.
  if (UpdateCooperation() != Cooperation::Operational) return D3DERR_DEVICELOST;
  // The override window counts only for a windowed device; in full screen the frame goes to the
  // device window.
  HWND window = overrideWindow && !fullscreen_ ? overrideWindow : deviceWindow_;
  bool wait;
  if (fullscreen_) {
    // Every interval other than IMMEDIATE waits for the refresh, the default one included.
    wait = params_.FullScreen_PresentationInterval != D3DPRESENT_INTERVAL_IMMEDIATE;
  } else {
    wait = params_.SwapEffect == D3DSWAPEFFECT_COPY_VSYNC;
  }
  backend::NativeWindow native = Native(window);
  if (native == 0) return D3DERR_INVALIDCALL;
  ShowFrame(native, wait);
  return D3D_OK;
}

HRESULT DeviceCore::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface8** surface) {
  if (!surface || index != 0 || type != D3DBACKBUFFER_TYPE_MONO || !backBuffer_) {
    return D3DERR_INVALIDCALL;
  }
  // The application's first reference on this surface also adds one to the device and one to
  // heldDefault_, so it must be released before a Reset can succeed.
  backBuffer_->AddRef();
  *surface = backBuffer_;
  return D3D_OK;
}

HRESULT DeviceCore::GetDepthStencilSurface(IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  if (!depth_) {
    *surface = nullptr;
    return D3DERR_NOTFOUND;
  }
  depth_->AddRef();
  *surface = depth_;
  return D3D_OK;
}

HRESULT DeviceCore::GetDirect3D(IDirect3D8** direct3d) {
  if (!direct3d) return D3DERR_INVALIDCALL;
  direct3d_->AddRef();
  *direct3d = direct3d_;
  return D3D_OK;
}

HRESULT DeviceCore::GetDeviceCaps(D3DCAPS8* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = caps_;
  return D3D_OK;
}

HRESULT DeviceCore::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (!mode) return D3DERR_INVALIDCALL;
  // In full screen this is the mode as requested, so a refresh rate left at 0 is returned as 0.
  if (fullscreen_) {
    *mode = D3DDISPLAYMODE{params_.BackBufferWidth, params_.BackBufferHeight,
                           params_.FullScreen_RefreshRateInHz, params_.BackBufferFormat};
  } else {
    const auto& d = adapter_.display.desktop;
    *mode = D3DDISPLAYMODE{d.width, d.height, d.refreshRate, static_cast<D3DFORMAT>(d.format)};
  }
  return D3D_OK;
}

HRESULT DeviceCore::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface8* image) {
  if (!image) return D3DERR_INVALIDCALL;
  SurfaceStorage* storage = nullptr;
  // A cursor image may be a standalone surface or one level of a texture, and each class has its
  // own Storage. An object of neither kind leaves storage null and is refused below.
  if (auto* s = dynamic_cast<Surface*>(image)) {
    storage = &s->Storage();
  } else if (auto* level = dynamic_cast<TextureLevel*>(image)) {
    storage = &level->Storage();
  }
  // The hot spot must lie inside the image: for a width of 32, hotX may be 0 to 31. A locked image
  // is refused, as its pixels may still be changing.
  if (!storage || storage->Format() != D3DFMT_A8R8G8B8 || storage->Locked() ||
      hotX >= storage->Width() || hotY >= storage->Height()) {
    return D3DERR_INVALIDCALL;
  }
  storage->PrepareRead();  // a back buffer may owe a clear, or keep its pixels elsewhere
  const UINT w = storage->Width(), h = storage->Height();
  try {
    cursorPixels_.resize(static_cast<std::size_t>(w) * h);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Copied row by row to pack the pixels, since the rows of the storage may be further apart than
  // w * 4 bytes.
  for (UINT y = 0; y < h; ++y) {
    std::memcpy(cursorPixels_.data() + static_cast<std::size_t>(y) * w, storage->Row(y), w * 4u);
  }
  backend::Current().SetColorCursor(Native(deviceWindow_), cursorPixels_.data(),
                                    static_cast<int>(w), static_cast<int>(h),
                                    static_cast<int>(hotX), static_cast<int>(hotY));
  cursorSet_ = true;
  // cursorShown_ starts false, so a first image stays hidden until ShowCursor(TRUE).
  backend::Current().SetColorCursorVisible(Native(deviceWindow_), cursorShown_);
  return D3D_OK;
}

void DeviceCore::SetCursorPosition(int x, int y, DWORD flags) {
  // The backend moves the device cursor with the pointer itself.
  (void)x;
  (void)y;
  (void)flags;
}

// Before an image is set the choice is only remembered; SetCursorProperties applies it later.
BOOL DeviceCore::ShowCursor(BOOL show) {
  const BOOL previous = cursorShown_ ? TRUE : FALSE;
  cursorShown_ = show != FALSE;
  if (cursorSet_) backend::Current().SetColorCursorVisible(Native(deviceWindow_), cursorShown_);
  return previous;
}

void DeviceCore::PresentFromMemory(backend::NativeWindow window, const SurfaceStorage& frame,
                                   bool waitForRefresh, const backend::FrameRect* changed) {
  const UINT w = frame.Width(), h = frame.Height();
  // The earlier frame's id is passed on only when the caller gave a changed area and the window is
  // the same. Otherwise 0 tells the backend there is no earlier frame to build on.
  const std::uint64_t since = changed && window == shownWindow_ ? shownFrame_ : 0;
  const backend::FrameRect all{0, 0, w, h};
  const backend::FrameRect& part = changed ? *changed : all;
  shownWindow_ = window;
  shownFrame_ = 0;  // until the backend has the frame
  if (frame.Format() == D3DFMT_X8R8G8B8 || frame.Format() == D3DFMT_A8R8G8B8) {
    // 32-bit frames go out directly and bypass staging_, so its contents no longer match the last
    // frame and the next 16-bit frame is widened whole.
    stagingHeld_ = false;
    shownFrame_ = backend::Current().PresentFrameChange(window, frame.Bits(), w, h, frame.Pitch(),
                                                        since, part, waitForRefresh);
    return;
  }
  const std::size_t count = static_cast<std::size_t>(w) * h;
  // The staging copy holds the last frame: only what changed is widened again.
  const bool whole = !changed || !stagingHeld_ || staging_.size() != count;
  // Cleared until the rows are written, so running out of memory below makes the next call widen
  // everything again.
  stagingHeld_ = false;
  try {
    staging_.resize(count);
  } catch (const std::bad_alloc&) {
    return;
  }
  // Clamps the changed area to the frame: with w = 640, columns 600 to 700 become 600 to 640. An
  // area wholly outside gives an empty range, and the loop does not run.
  const UINT x0 = whole ? 0 : std::min(part.x0, w), x1 = whole ? w : std::min(part.x1, w);
  const UINT y0 = whole ? 0 : std::min(part.y0, h), y1 = whole ? h : std::min(part.y1, h);
  const UINT bpp = BytesPerPixel(frame.Format());
  for (UINT y = y0; x0 < x1 && y < y1; ++y) {
    // Source and target both start at column x0, but staging_ is packed: with w = 640, row 2 and
    // x0 = 10 write from index 1290.
    DecodeRow(frame.Format(), frame.Row(y) + std::size_t{x0} * bpp,
              staging_.data() + static_cast<std::size_t>(y) * w + x0, x1 - x0);
  }
  stagingHeld_ = true;
  // staging_ is complete even when few rows were widened, so the backend gets a full frame with a
  // pitch of w * 4 and may still take only the changed part.
  shownFrame_ = backend::Current().PresentFrameChange(window, staging_.data(), w, h, w * 4, since,
                                                      part, waitForRefresh);
}

}  // namespace vx::d3d8
