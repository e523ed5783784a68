// The application object: construction, the framework's own hooks, start-up
// into a full-screen device, the message loop and the counted pause.
#include "framework/render_app.h"

#include <shell/run_mode.h>
#include <win32/system.h>

#include "framework/app_timer.h"
#include "framework/testing.h"

CRenderApp* CurrentApp = nullptr;
UINT PauseCount = 0;
BOOL PasswordCheckActive = FALSE;

namespace {

constexpr char WindowClassName[] = "D3D Window";
constexpr DWORD FullScreenStyle = WS_POPUP | WS_VISIBLE | WS_SYSMENU;

vx::framework::testing::Direct3DFactory direct3DFactory = nullptr;

IDirect3D8* CreateDirect3D() {
  return direct3DFactory != nullptr ? direct3DFactory(D3D_SDK_VERSION)
                                    : Direct3DCreate8(D3D_SDK_VERSION);
}

}  // namespace

CRenderApp::CRenderApp() {
  // Window creation already sends messages, which must find this object.
  CurrentApp = this;
}

CRenderApp::~CRenderApp() {
  if (CurrentApp == this) CurrentApp = nullptr;
  // After a completed close all of these are gone already; a start that
  // failed part-way (the desktop mode unreadable, the switch to full screen
  // refused, the password refused after an error box) leaves them here.
  if (device != nullptr) device->Release();
  device = nullptr;
  if (direct3d != nullptr) direct3d->Release();
  direct3d = nullptr;
  if (window != nullptr && IsWindow(window)) {
    DestroyMenu(GetMenu(window));
    DestroyWindow(window);
  }
}

HRESULT CRenderApp::AdjustWindowStyle() {
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(windowed ? windowStyle : FullScreenStyle));
  return S_OK;
}

HRESULT CRenderApp::AcceptDevice(const D3DCAPS8&, DWORD, D3DFORMAT) {
  return S_OK;
}

HRESULT CRenderApp::SetupScene() {
  return S_OK;
}

HRESULT CRenderApp::CreateDeviceResources() {
  return S_OK;
}

HRESULT CRenderApp::RestoreDeviceResources() {
  return S_OK;
}

HRESULT CRenderApp::AdvanceFrame() {
  return S_OK;
}

HRESULT CRenderApp::DrawFrame() {
  return S_OK;
}

HRESULT CRenderApp::ReleaseVolatileResources() {
  return S_OK;
}

HRESULT CRenderApp::DestroyDeviceResources() {
  return S_OK;
}

HRESULT CRenderApp::TeardownScene() {
  return S_OK;
}

HRESULT CRenderApp::Start(HINSTANCE instance) {
  direct3d = CreateDirect3D();
  if (direct3d == nullptr) return ReportError(Direct3DUnavailable);

  HRESULT hr = EnumerateDevices();
  if (FAILED(hr)) {
    direct3d->Release();
    direct3d = nullptr;
    return ReportError(hr);
  }

  D3DDISPLAYMODE desktop{};
  if (FAILED(direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop))) return E_FAIL;

  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = AppWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(AppIconId));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = WindowClassName;
  RegisterClassA(&windowClass);

  RECT bounds{};
  SetRect(&bounds, 0, 0, static_cast<int>(creationWidth), static_cast<int>(creationHeight));
  windowStyle = WS_POPUP;
  AdjustWindowRect(&bounds, windowStyle, TRUE);
  window = CreateWindowExA(0, WindowClassName, windowTitle, windowStyle, 0, 0,
                           bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr,
                           LoadMenuA(instance, MAKEINTRESOURCEA(AppMenuId)), instance, nullptr);
  windowStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  GetWindowRect(window, &windowBounds);
  GetClientRect(window, &clientRect);

  hr = SetupScene();
  if (FAILED(hr)) {
    direct3d->Release();
    direct3d = nullptr;
    return ReportError(hr);
  }

  // Enumeration left `windowed` set: first a small windowed device.
  hr = OpenDevice();
  if (FAILED(hr)) {
    direct3d->Release();
    direct3d = nullptr;
    return ReportError(hr);
  }

  AppTimer(TimerCommand::Resume);  // application time begins here

  // Then full screen at the desktop's mode, for the rest of the run.
  AdapterEntry& adapter = adapters[currentAdapter];
  DeviceEntry& deviceEntry = adapter.devices[adapter.currentDevice];
  const ModeEntry& mode = deviceEntry.modes[deviceEntry.currentMode];
  ready = 0;
  windowed = 0;
  deviceEntry.windowed = 0;
  AdjustWindowStyle();
  presentParams.Windowed = deviceEntry.windowed;
  presentParams.MultiSampleType = deviceEntry.multiSampleType;
  presentParams.AutoDepthStencilFormat = mode.depthStencilFormat;
  presentParams.hDeviceWindow = window;
  presentParams.BackBufferWidth = desktop.Width;
  presentParams.BackBufferHeight = desktop.Height;
  presentParams.BackBufferFormat = desktop.Format;
  if (FAILED(ResetDevice())) {
    // The scene's resources hold the device: take everything down while the
    // scene can still free them, not in the destructor after it is gone.
    CloseDevice();
    return E_FAIL;
  }

  SendMessageA(window, WM_SETCURSOR, 0, 0);
  ready = 1;
  if (CurrentRunMode == RunMode::Saver) {
    BOOL previous = FALSE;
    SystemParametersInfoA(SPI_SCREENSAVERRUNNING, TRUE, &previous, 0);
  }
  return S_OK;
}

INT CRenderApp::RunMessageLoop() {
  const HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(AppAcceleratorsId));
  MSG msg{};
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  while (msg.message != WM_QUIT) {
    const BOOL taken =
        active ? PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) : GetMessageA(&msg, nullptr, 0, 0);
    if (taken) {
      if (!TranslateAcceleratorA(window, accelerators, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    } else if (active && ready) {
      if (FAILED(RenderOneFrame())) SendMessageA(window, WM_CLOSE, 0, 0);
    } else if (active) {
      // Paused with nothing to draw: wait for the next message rather than
      // looking at an empty queue as fast as the processor allows.
      WaitMessage();
    }
  }
  return static_cast<INT>(msg.wParam);
}

void CRenderApp::SetPaused(BOOL pause) {
  // A resume without a pause (a stray end-of-menu message) would wrap the
  // count and stop the frames for good; it is ignored instead.
  if (!pause && PauseCount == 0) return;
  PauseCount = pause ? PauseCount + 1 : PauseCount - 1;
  ready = PauseCount == 0 ? 1 : 0;
  if (pause && PauseCount == 1) AppTimer(TimerCommand::Stop);
  if (PauseCount == 0) AppTimer(TimerCommand::Resume);
}

namespace vx::framework::testing {

void ResetFrameworkState() {
  ResetAppTimer();
  CurrentApp = nullptr;
  PauseCount = 0;
  PasswordCheckActive = FALSE;
}

void SetDirect3DFactory(Direct3DFactory factory) {
  direct3DFactory = factory;
}

}  // namespace vx::framework::testing
