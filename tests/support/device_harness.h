// A device for tests: the headless backend with a display that offers the
// wanted mode, a hidden window, the Direct3D object and a device of the
// wanted type. Everything is released when the harness goes.
#pragma once

#include <d3d8/d3d8.h>

#include <cstdint>
#include <vector>

namespace vx::testsupport {

struct DeviceSpec {
  D3DDEVTYPE type = D3DDEVTYPE_REF;
  UINT width = 16;
  UINT height = 16;
  D3DFORMAT backBufferFormat = D3DFMT_X8R8G8B8;
  D3DFORMAT depthFormat = D3DFMT_D24S8;  // D3DFMT_UNKNOWN: no depth buffer
  bool windowed = true;
  DWORD behaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
};

class DeviceHarness {
 public:
  DeviceHarness() = default;
  DeviceHarness(const DeviceHarness&) = delete;
  DeviceHarness& operator=(const DeviceHarness&) = delete;
  ~DeviceHarness() { Close(); }

  // Sets up the headless display (desktop in the back-buffer format, with a
  // full-screen mode of the wanted size), the window and the device.
  HRESULT Open(const DeviceSpec& spec);
  void Close();

  // Back buffer 0 as A8R8G8B8 pixels, rows top-down.
  std::vector<std::uint32_t> ReadBackBuffer();

  IDirect3D8* d3d = nullptr;
  IDirect3DDevice8* device = nullptr;
  HWND window = nullptr;
  D3DPRESENT_PARAMETERS params{};
};

// The headless display the harness uses for `spec`.
void UseDisplayFor(const DeviceSpec& spec);

}  // namespace vx::testsupport
