// The device harness.
#include "device_harness.h"

#include <backend/headless.h>
#include <win32/windows.h>

#include <cstring>

namespace vx::testsupport {
namespace {

// Gives tests a device on the headless backend and lets them look at the pixels it drew. Open sets
// up the display first, then makes the window, the Direct3D object and the device; Close releases
// these in reverse. ReadBackBuffer locks the back buffer and sends pixel after pixel through
// Widen, so tests compare 32-bit values whatever the buffer's format. An Open that fails midway
// leaves what it has made in the members until the next Open or the destructor clears it.
constexpr char kClassName[] = "vx device harness";

void RegisterHarnessClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);
  registered = true;
}

// Widens one row of a back-buffer format to A8R8G8B8.
std::uint32_t Widen(D3DFORMAT format, const std::uint8_t* p) {
  // Repeats the top bits in the low ones so that full intensity stays full: five-bit 31 gives 248
  // | 7 = 255 and six-bit 63 gives 252 | 3 = 255.
  auto expand = [](std::uint32_t v, int bits) {
    return bits == 5 ? (v << 3) | (v >> 2) : (v << 2) | (v >> 4);
  };
  std::uint16_t v;
  switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: {
      std::uint32_t c;
      std::memcpy(&c, p, 4);
      // The X byte carries no meaning, so it is forced to opaque and cannot upset a comparison.
      return format == D3DFMT_X8R8G8B8 ? c | 0xFF000000u : c;
    }
    case D3DFMT_R5G6B5:
      std::memcpy(&v, p, 2);
      return 0xFF000000u | (expand(v >> 11, 5) << 16) | (expand((v >> 5) & 63, 6) << 8) |
             expand(v & 31, 5);
    default:
      std::memcpy(&v, p, 2);
      // Only A1R5G5B5 has its top bit read as alpha: 0x7FFF widens to 0x00FFFFFF there, but to
      // 0xFFFFFFFF in the other formats that land here.
      return ((format == D3DFMT_A1R5G5B5 && !(v >> 15)) ? 0u : 0xFF000000u) |
             (expand((v >> 10) & 31, 5) << 16) | (expand((v >> 5) & 31, 5) << 8) |
             expand(v & 31, 5);
  }
}

}  // namespace

void UseDisplayFor(const DeviceSpec& spec) {
  backend::DisplayInfo display = backend::HeadlessBackend::DefaultDisplay();
  // A desktop format has no alpha, so an A8R8G8B8 back buffer is paired with an X8R8G8B8 desktop.
  display.desktop.format = spec.backBufferFormat == D3DFMT_A8R8G8B8
                               ? static_cast<std::uint32_t>(D3DFMT_X8R8G8B8)
                               : static_cast<std::uint32_t>(spec.backBufferFormat);
  display.modes.push_back(backend::DisplayMode{spec.width, spec.height, 60,
                                               static_cast<std::uint32_t>(spec.backBufferFormat)});
  backend::Headless().SetDisplays({display});
}

HRESULT DeviceHarness::Open(const DeviceSpec& spec) {
  // Lets one harness be opened repeatedly without leaking the previous device or window.
  Close();
  UseDisplayFor(spec);
  RegisterHarnessClass();
  window =
      CreateWindowExA(0, kClassName, "device harness", WS_POPUP, 0, 0, static_cast<int>(spec.width),
                      static_cast<int>(spec.height), nullptr, nullptr, nullptr, nullptr);
  if (!window) return E_FAIL;
  if (!spec.windowed) {
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
  }
  d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) return E_FAIL;
  params = D3DPRESENT_PARAMETERS{};
  params.BackBufferWidth = spec.width;
  params.BackBufferHeight = spec.height;
  params.BackBufferFormat = spec.backBufferFormat;
  params.BackBufferCount = 1;
  params.SwapEffect = D3DSWAPEFFECT_DISCARD;
  params.hDeviceWindow = window;
  params.Windowed = spec.windowed ? TRUE : FALSE;
  params.EnableAutoDepthStencil = spec.depthFormat != D3DFMT_UNKNOWN;
  params.AutoDepthStencilFormat = spec.depthFormat;
  return d3d->CreateDevice(D3DADAPTER_DEFAULT, spec.type, window, spec.behaviorFlags, &params,
                           &device);
}

void DeviceHarness::Close() {
  // The device goes before the object that made it and the window it draws to. Nulling each member
  // makes a second Close harmless.
  if (device) device->Release();
  device = nullptr;
  if (d3d) d3d->Release();
  d3d = nullptr;
  if (window) DestroyWindow(window);
  window = nullptr;
}

std::vector<std::uint32_t> DeviceHarness::ReadBackBuffer() {
  std::vector<std::uint32_t> pixels;
  IDirect3DSurface8* surface = nullptr;
  if (!device || FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface))) return pixels;
  D3DSURFACE_DESC desc{};
  surface->GetDesc(&desc);
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    const UINT bpp = (desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8) ? 4 : 2;
    pixels.resize(static_cast<std::size_t>(desc.Width) * desc.Height);
    for (UINT y = 0; y < desc.Height; ++y) {
      // Rows are stepped by Pitch, since a locked row may be longer than Width * bpp.
      const auto* row = static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch;
      for (UINT x = 0; x < desc.Width; ++x) {
        pixels[static_cast<std::size_t>(y) * desc.Width + x] = Widen(desc.Format, row + x * bpp);
      }
    }
    surface->UnlockRect();
  }
  surface->Release();
  return pixels;
}

}  // namespace vx::testsupport
