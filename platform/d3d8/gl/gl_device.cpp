// The hardware device's life and its clears and presentation.
#include "gl_device.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "../src/formats.h"
#include "../src/window_link.h"
#include "gl_formats.h"

namespace vx::d3d8::gl {
namespace {

// Mesa's software drivers. For them a frame read back and put on the window
// by the backend costs less than the blit to the window's buffer plus the
// swap, which copies it once more: a fifth less processor time a frame for
// the screensaver under llvmpipe. Real hardware keeps the swap.
bool DrawsOnProcessor() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString returns null when no context is current, so Start asks only after MakeCurrent has
  // succeeded.
  if (renderer == nullptr) return false;
  for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    // A substring test, because drivers add their own version text around the name.
    if (std::strstr(renderer, name) != nullptr) return true;
  }
  return false;
}

}  // namespace

// The order matters: Init settles the back buffer whose size and format BuildFrame reads, and the
// context must be current before the renderer query, the state cache's Init and the buffer
// creation. An early return can leave shared_ null or streamIndices_ zero, which the destructor
// checks for.
HRESULT GlDevice::Start(D3DPRESENT_PARAMETERS* params, HWND focusWindow) {
  HRESULT hr = Init(params);
  if (FAILED(hr)) return hr;
  HWND window = params->hDeviceWindow ? params->hDeviceWindow : focusWindow;
  std::shared_ptr<GlContext> context = OpenContext(NativeWindowFor(window));
  if (!context) return D3DERR_NOTAVAILABLE;
  try {
    shared_ = std::make_shared<GlShared>(std::move(context));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (!shared_->MakeCurrent()) return D3DERR_NOTAVAILABLE;
  readsBack_ = DrawsOnProcessor();
  shared_->State().Init();
  glGenBuffers(1, &streamIndices_);
  return BuildFrame() ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
}

GlDevice::~GlDevice() {
  // The fetch callback captures this, so it is taken off the surface before the device goes; a
  // later read of the surface would otherwise call into a destroyed object.
  if (BackBuffer()) BackBuffer()->Storage().SetFetch(nullptr);
  // OpenGL names can be deleted only with their context current, so if that fails the calls are
  // skipped.
  if (shared_ && shared_->MakeCurrent()) {
    frame_.Release(shared_->State());
    if (streamIndices_) {
      shared_->State().ForgetBuffer(streamIndices_);
      glDeleteBuffers(1, &streamIndices_);
    }
  }
}

// Sizes the frame from the back buffer in memory and ties the two together: the recorded version
// tells Prepare that nothing newer waits in memory, and the callback lets a reader of the surface
// pull the drawn frame back. Start and Reset both end here.
bool GlDevice::BuildFrame() {
  Surface* back = BackBuffer();
  if (!back || !shared_->MakeCurrent()) return false;
  SurfaceStorage& storage = back->Storage();
  const D3DFORMAT depth = DepthBuffer() ? DepthBuffer()->Format() : D3DFMT_UNKNOWN;
  if (!frame_.Build(shared_->State(), storage.Width(), storage.Height(), storage.Format(), depth)) {
    return false;
  }
  backVersion_ = storage.Version();
  storage.SetFetch([this](SurfaceStorage& s) { FetchBackBuffer(s); });
  return true;
}

HRESULT GlDevice::Reset(D3DPRESENT_PARAMETERS* params) {
  // The core resets first, since BuildFrame takes the new size and formats from its back and depth
  // buffers.
  HRESULT hr = DeviceCore::Reset(params);
  if (FAILED(hr)) return hr;
  return BuildFrame() ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
}

bool GlDevice::Prepare() {
  if (!shared_ || !shared_->MakeCurrent()) return false;
  SurfaceStorage& storage = BackBuffer()->Storage();
  // A differing version means the memory was written since the last transfer. The upload has to
  // come before new drawing, or it would cover that drawing later.
  if (storage.Version() != backVersion_) {
    frame_.WriteFrom(shared_->State(), storage);
    backVersion_ = storage.Version();
  }
  shared_->State().BindDrawFramebuffer(frame_.Framebuffer());
  return true;
}

void GlDevice::FetchBackBuffer(SurfaceStorage& storage) {
  // Prepare also carries pending memory writes into the frame, so the read-back does not lose
  // them.
  if (!Prepare()) return;
  frame_.ReadInto(shared_->State(), storage);
}

HRESULT GlDevice::ClearTargets(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                               float z) {
  if (!Prepare()) return D3DERR_DRIVERINTERNALERROR;
  StateCache& state = shared_->State();
  const D3DVIEWPORT8& vp = State().viewport;
  const LONG vx0 = static_cast<LONG>(vp.X), vy0 = static_cast<LONG>(vp.Y);
  // The sum is made in 64 bits so that a huge width cannot wrap, then cut to the frame: X 600 with
  // width 100 on a 640 wide frame ends at 640.
  const LONG vx1 =
      static_cast<LONG>(std::min<std::uint64_t>(std::uint64_t{vp.X} + vp.Width, frame_.Width()));
  const LONG vy1 =
      static_cast<LONG>(std::min<std::uint64_t>(std::uint64_t{vp.Y} + vp.Height, frame_.Height()));

  // The colour as the target stores it: channels cut to its precision, as
  // the reference device cuts them.
  const bool sixteen = BytesPerPixel(frame_.Format()) == 2;
  // For 16-bit frames the low bits are dropped before scaling. A channel of 128 becomes 16/31 with
  // five bits and 32/63 with six, against 128/255 in a 32-bit frame.
  auto channel = [&](int shift, int bits) {
    const std::uint32_t v = (color >> shift) & 255;
    if (!sixteen) return static_cast<float>(v) / 255.0f;
    const std::uint32_t levels = (1u << bits) - 1;
    return static_cast<float>(v >> (8 - bits)) / static_cast<float>(levels);
  };
  const bool six = frame_.Format() == D3DFMT_R5G6B5;
  const float a = frame_.KeepsAlpha() ? (sixteen ? ((color >> 31) ? 1.0f : 0.0f)
                                                 : static_cast<float>(color >> 24) / 255.0f)
                                      : 1.0f;
  glClearColor(channel(16, 5), channel(8, six ? 6 : 5), channel(0, 5), a);
  GLbitfield mask = 0;
  if (flags & D3DCLEAR_TARGET) mask |= GL_COLOR_BUFFER_BIT;
  if ((flags & D3DCLEAR_ZBUFFER) && DepthBuffer()) {
    mask |= GL_DEPTH_BUFFER_BIT;
    glClearDepth(z);
    // glClear obeys the depth write mask, and an earlier draw may have left it off.
    state.DepthMask(true);
  }
  if ((flags & D3DCLEAR_STENCIL) && DepthBuffer()) {
    mask |= GL_STENCIL_BUFFER_BIT;
    glClearStencil(0);
  }
  if (mask == 0) return D3D_OK;
  state.ColorMask(true);
  auto clear = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
    if (x0 >= x1 || y0 >= y1) return;
    // glClear ignores the viewport, so the scissor does the limiting to the viewport and to each
    // rectangle.
    state.Scissor(true, x0, y0, x1 - x0, y1 - y0);
    glClear(mask);
  };
  if (count == 0) {
    clear(vx0, vy0, vx1, vy1);
  } else {
    for (DWORD i = 0; i < count; ++i) {
      // Each rectangle is intersected with the viewport; one that lies outside comes out empty or
      // reversed and is dropped by clear.
      clear(std::max(rects[i].x1, vx0), std::max(rects[i].y1, vy0), std::min(rects[i].x2, vx1),
            std::min(rects[i].y2, vy1));
    }
  }
  state.Scissor(false);
  return D3D_OK;
}

void GlDevice::ShowFrame(backend::NativeWindow window, bool waitForRefresh) {
  if (!Prepare()) return;
  GlContext& context = shared_->Context();
  // Swapping works only when the context was opened on the very window being presented to; another
  // window goes through memory.
  if (context.Window() != 0 && context.Window() == window && !readsBack_) {
    int w = 0, h = 0;
    context.DrawableSize(w, h);
    // Without a usable drawable size the frame is shown at its own size.
    if (w <= 0 || h <= 0) {
      w = static_cast<int>(frame_.Width());
      h = static_cast<int>(frame_.Height());
    }
    frame_.BlitToWindow(shared_->State(), w, h);
    context.Swap(waitForRefresh ? 1 : 0);
    return;
  }
  // Offscreen, or a driver that draws on the processor: the frame goes back
  // to memory and on to the backend.
  SurfaceStorage& back = BackBuffer()->Storage();
  frame_.ReadInto(shared_->State(), back);
  PresentFromMemory(window, back, waitForRefresh);
}

}  // namespace vx::d3d8::gl
