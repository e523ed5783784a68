// The device's life: opening it from the enumeration's choice (falling back
// to the reference device), resetting it, one frame of the loop, closing.
#include <win32/windows.h>

#include "framework/app_timer.h"
#include "framework/device_cursor.h"
#include "framework/render_app.h"

void CRenderApp::ReadBackBufferDesc() {
  IDirect3DSurface8* backBuffer = nullptr;
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) ||
      backBuffer == nullptr) {
    return;  // the previous description stays
  }
  backBuffer->GetDesc(&backBufferDesc);
  backBuffer->Release();
}

HRESULT CRenderApp::OpenDevice() {
  AdapterEntry& adapter = adapters[currentAdapter];
  DeviceEntry& deviceEntry = adapter.devices[adapter.currentDevice];
  const ModeEntry& mode = deviceEntry.modes[deviceEntry.currentMode];

  AdjustWindowStyle();

  presentParams = D3DPRESENT_PARAMETERS{};
  presentParams.Windowed = deviceEntry.windowed;
  presentParams.BackBufferCount = 1;
  presentParams.MultiSampleType = deviceEntry.multiSampleType;
  presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  presentParams.EnableAutoDepthStencil = useDepthBuffer;
  presentParams.hDeviceWindow = window;
  presentParams.AutoDepthStencilFormat = mode.depthStencilFormat;
  if (windowed) {
    presentParams.BackBufferWidth = static_cast<UINT>(clientRect.right - clientRect.left);
    presentParams.BackBufferHeight = static_cast<UINT>(clientRect.bottom - clientRect.top);
    presentParams.BackBufferFormat = adapter.desktopMode.Format;
  } else {
    presentParams.BackBufferWidth = mode.width;
    presentParams.BackBufferHeight = mode.height;
    presentParams.BackBufferFormat = mode.format;
  }

  HRESULT hr = direct3d->CreateDevice(deviceEntry.caps.AdapterOrdinal, deviceEntry.deviceType,
                                      window, mode.behaviorFlags, &presentParams, &device);
  if (FAILED(hr)) {
    device = nullptr;
  } else {
    if (windowed) {
      SetWindowPos(window, HWND_NOTOPMOST, windowBounds.left, windowBounds.top,
                   windowBounds.right - windowBounds.left, windowBounds.bottom - windowBounds.top,
                   SWP_SHOWWINDOW);
    }
    ReadBackBufferDesc();
    if (showCursorWhenFullscreen && !windowed) {
      const auto classCursor =
          reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(GetClassLongA(window, GCL_HCURSOR)));
      BuildDeviceCursor(device, classCursor);
      device->ShowCursor(TRUE);
    }
    hr = CreateDeviceResources();
    if (SUCCEEDED(hr)) hr = RestoreDeviceResources();
    if (SUCCEEDED(hr)) {
      active = 1;
      return S_OK;
    }
    // The scene frees whatever part of its resources it had built.
    ReleaseVolatileResources();
    DestroyDeviceResources();
    device->Release();
    device = nullptr;
  }

  // A hardware device that does not work gives way, silently and once, to
  // the first reference device of the first adapter entry.
  if (deviceEntry.deviceType != D3DDEVTYPE_HAL) return hr;
  currentAdapter = 0;
  AdapterEntry& first = adapters[0];
  for (UINT d = 0; d < first.deviceCount; ++d) {
    if (first.devices[d].deviceType == D3DDEVTYPE_REF) {
      first.currentDevice = d;
      windowed = first.devices[d].windowed;
      break;
    }
  }
  if (first.devices[first.currentDevice].deviceType != D3DDEVTYPE_REF) return hr;
  return OpenDevice();
}

HRESULT CRenderApp::ResetDevice() {
  HRESULT hr = ReleaseVolatileResources();
  if (FAILED(hr)) return hr;
  hr = device->Reset(&presentParams);
  if (FAILED(hr)) return hr;
  ReadBackBufferDesc();
  device->ShowCursor(FALSE);
  hr = RestoreDeviceResources();
  if (FAILED(hr)) return hr;
  return S_OK;
}

HRESULT CRenderApp::RenderOneFrame() {
  if (device == nullptr) return S_OK;  // a size message can mark us active before a device exists
  const HRESULT level = device->TestCooperativeLevel();
  if (FAILED(level)) {
    if (level == D3DERR_DEVICELOST) return S_OK;  // try again on the next idle pass
    if (level == D3DERR_DEVICENOTRESET) return ResetDevice();
    return level;
  }
  const float elapsed = AppTimer(TimerCommand::ElapsedTime);
  if (elapsed == 0.0f) return S_OK;  // no time has passed: nothing to show
  elapsedTime = elapsed;
  HRESULT hr = AdvanceFrame();
  if (FAILED(hr)) return hr;
  hr = DrawFrame();
  if (FAILED(hr)) return hr;
  device->Present(nullptr, nullptr, nullptr, nullptr);
  return S_OK;
}

HRESULT CRenderApp::CloseDevice() {
  active = 0;
  ready = 0;
  if (device != nullptr) {
    ReleaseVolatileResources();
    DestroyDeviceResources();
    device->Release();
    device = nullptr;
    if (direct3d != nullptr) direct3d->Release();
    direct3d = nullptr;
  }
  return TeardownScene();
}
