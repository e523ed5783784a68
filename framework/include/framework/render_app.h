// CRenderApp: the application object that owns the window, the message loop,
// the Direct3D object, the device and its tables, and drives a scene through
// its overridable hooks. A scene derives from it and overrides hooks.
#pragma once

#include <d3d8/d3d8.h>
#include <win32/windows.h>

#include "framework/app_fault.h"
#include "framework/device_tables.h"
#include "resources/app_resources.h"

class CRenderApp {
 public:
  CRenderApp();
  // Not virtual: the one application object lives on the entry's stack and is
  // never deleted through a base pointer. Releases what a failed start left.
  ~CRenderApp();
  CRenderApp(const CRenderApp&) = delete;
  CRenderApp& operator=(const CRenderApp&) = delete;

  // The hook table, in slot order. Results are 0 for success, negative for failure.
  virtual HRESULT AdjustWindowStyle();
  virtual HRESULT AcceptDevice(const D3DCAPS8& caps, DWORD behaviorFlags, D3DFORMAT format);
  virtual HRESULT SetupScene();
  virtual HRESULT CreateDeviceResources();
  virtual HRESULT RestoreDeviceResources();
  virtual HRESULT AdvanceFrame();
  virtual HRESULT DrawFrame();
  virtual HRESULT ReleaseVolatileResources();
  virtual HRESULT DestroyDeviceResources();
  virtual HRESULT TeardownScene();
  virtual HRESULT Start(HINSTANCE instance);
  virtual INT RunMessageLoop();
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void SetPaused(BOOL pause);

  // Device tables.
  HRESULT EnumerateDevices();
  BOOL PickDepthStencilFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                              D3DFORMAT* depthStencilFormat);

  // Device lifecycle.
  HRESULT OpenDevice();
  HRESULT ResetDevice();
  HRESULT RenderOneFrame();
  HRESULT CloseDevice();

  // Shows the fault's message, asks the window to close; returns `code`.
  HRESULT ReportError(HRESULT code);

  AdapterEntry adapters[MaxAdapters] = {};
  UINT adapterCount = 0;
  UINT currentAdapter = 0;
  BOOL windowed = 0;
  BOOL active = 0;
  BOOL ready = 0;
  D3DPRESENT_PARAMETERS presentParams = {};
  HWND window = nullptr;
  IDirect3D8* direct3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  D3DSURFACE_DESC backBufferDesc = {};
  DWORD windowStyle = 0;
  RECT windowBounds = {};
  RECT clientRect = {};
  FLOAT elapsedTime = 0.0f;
  const char* windowTitle = "D3D8 Application";
  BOOL useDepthBuffer = 0;
  UINT minDepthBits = 16;
  UINT minStencilBits = 0;
  UINT creationWidth = 20;
  UINT creationHeight = 20;
  BOOL showCursorWhenFullscreen = 0;

 private:
  void CloseScreensaver();
  void ReadBackBufferDesc();
};

// The application object the window procedure forwards to; set by the constructor.
extern CRenderApp* CurrentApp;
// Nesting depth of SetPaused.
extern UINT PauseCount;
// A password check is running, or the window is going after a successful one.
extern BOOL PasswordCheckActive;

// The window procedure of the class "D3D Window".
LRESULT AppWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
