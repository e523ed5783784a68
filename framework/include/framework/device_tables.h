// The fixed-capacity tables of adapters, device types and full-screen modes
// that device enumeration fills once per run.
#pragma once

#include <d3d8/d3d8.h>

inline constexpr UINT MaxAdapters = 10;
inline constexpr UINT MaxDevicesPerAdapter = 5;
inline constexpr UINT MaxModesPerDevice = 150;

struct ModeEntry {
  UINT width;
  UINT height;
  D3DFORMAT format;
  DWORD behaviorFlags;           // D3DCREATE_* for CreateDevice
  D3DFORMAT depthStencilFormat;  // D3DFMT_UNKNOWN without a depth buffer
};

struct DeviceEntry {
  D3DDEVTYPE deviceType;
  D3DCAPS8 caps;  // caps.AdapterOrdinal is the adapter's ordinal for every call
  UINT modeCount;
  ModeEntry modes[MaxModesPerDevice];
  UINT currentMode;
  BOOL windowed;  // can render into a window on the current desktop
  D3DMULTISAMPLE_TYPE multiSampleType;
};

struct AdapterEntry {
  D3DDISPLAYMODE desktopMode;  // only its Format is used
  UINT deviceCount;
  DeviceEntry devices[MaxDevicesPerAdapter];
  UINT currentDevice;
};
