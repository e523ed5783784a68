// The scene is started like the screensaver's (device tables, window, media,
// device), then moved to a windowed device at the size of its window, and
// frames are drawn by this loop. The run mode stays unset, so the
// framework's close rules (a key, a button, losing the focus) do not apply:
// a daemon ends its display programs with a signal.
#include "saver_run.h"

#include <backend/sdl.h>
#include <scene/mirror_saver.h>
#include <win32/keys.h>
#include <win32/modules.h>
#include <win32/native.h>
#include <win32/windows.h>

#include <algorithm>
#include <csignal>

namespace vexarel {
namespace {

volatile std::sig_atomic_t stopRequested = 0;

// The size of a window of its own: most of the desktop, at most 960x600.
void OwnWindowSize(CRenderApp& app, int& width, int& height) {
  const D3DDISPLAYMODE& desktop = app.adapters[app.currentAdapter].desktopMode;
  width = std::clamp(static_cast<int>(desktop.Width) * 3 / 4, 100, 960);
  height = std::clamp(static_cast<int>(desktop.Height) * 3 / 4, 100, 600);
}

// A windowed device whose back buffer is the window's client area, paced to
// the display's refresh like a full-screen one.
HRESULT UseWindowedDevice(CRenderApp& app, int width, int height) {
  AdapterEntry& adapter = app.adapters[app.currentAdapter];
  app.windowed = 1;
  adapter.devices[adapter.currentDevice].windowed = 1;
  app.presentParams.Windowed = TRUE;
  app.presentParams.SwapEffect = D3DSWAPEFFECT_COPY_VSYNC;
  app.presentParams.BackBufferWidth = static_cast<UINT>(width);
  app.presentParams.BackBufferHeight = static_cast<UINT>(height);
  app.presentParams.BackBufferFormat = adapter.desktopMode.Format;
  app.presentParams.FullScreen_RefreshRateInHz = 0;
  app.presentParams.FullScreen_PresentationInterval = 0;
  return app.ResetDevice();
}

void PlaceWindow(CRenderApp& app, int x, int y, int width, int height) {
  SetWindowPos(app.window, nullptr, x, y, width, height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

bool IsEndKey(const MSG& msg) {
  return msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == 'Q');
}

}  // namespace

void RequestStop() {
  stopRequested = 1;
}

int RunScene(vx::backend::Backend& real, const RunPlace& place) {
  CMirrorSaver app;
  if (FAILED(app.Start(GetModuleHandleA(nullptr)))) {
    // The error is on standard error already; the scene still has its mesh.
    app.CloseDevice();
    return 1;
  }

  const bool own = place.given == 0;
  int width = 0, height = 0;
  if (own) {
    OwnWindowSize(app, width, height);
    vx::backend::sdl::SetWindowFramed(real, vx::win32::NativeWindowOf(app.window));
  } else if (!vx::backend::sdl::AdoptedWindowSize(real, place.given, width, height)) {
    app.CloseDevice();
    return 0;  // the window went before the first frame: nothing left to draw on
  }
  width = std::max(width, 1);
  height = std::max(height, 1);
  int status = 0;
  if (FAILED(UseWindowedDevice(app, width, height))) {
    app.ReportError(E_FAIL);
    status = 1;
  }
  const D3DDISPLAYMODE& desktop = app.adapters[app.currentAdapter].desktopMode;
  PlaceWindow(app, own ? std::max(0, (static_cast<int>(desktop.Width) - width) / 2) : 0,
              own ? std::max(0, (static_cast<int>(desktop.Height) - height) / 2) : 0, width,
              height);

  while (status == 0 && !stopRequested) {
    MSG msg{};
    bool quit = false;
    while (!quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT || (own && IsEndKey(msg))) {
        quit = true;
      } else {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    if (quit || !IsWindow(app.window)) break;

    // The daemon resizes its window as it pleases; our window is resized by the user.
    if (!own) {
      if (!vx::backend::sdl::AdoptedWindowSize(real, place.given, width, height)) break;
      RECT client{};
      GetClientRect(app.window, &client);
      if (client.right != width || client.bottom != height) {
        PlaceWindow(app, 0, 0, std::max(width, 1), std::max(height, 1));
      }
    }
    RECT client{};
    GetClientRect(app.window, &client);
    const UINT w = static_cast<UINT>(std::max<LONG>(client.right, 1));
    const UINT h = static_cast<UINT>(std::max<LONG>(client.bottom, 1));
    if (w != app.backBufferDesc.Width || h != app.backBufferDesc.Height) {
      if (FAILED(UseWindowedDevice(app, static_cast<int>(w), static_cast<int>(h)))) {
        app.ReportError(E_FAIL);
        status = 1;
        break;
      }
    }
    if (FAILED(app.RenderOneFrame())) status = 1;
  }
  app.CloseDevice();
  return status;
}

}  // namespace vexarel
