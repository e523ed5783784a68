// Test seam of the device layer: makes chosen calls of the real Direct3D
// object and its devices fail with a chosen code (out of memory, out of video
// memory, a lost device...), so the program's handling of each can be shown
// on the real device and not only on a scripted one.
#pragma once

#include <d3d8/d3d8.h>

namespace vx::d3d8::testing {

enum class DeviceCall {
  CreateDirect3D,        // Direct3DCreate8 gives no object
  CreateDevice,          // IDirect3D8::CreateDevice, either device type
  TestCooperativeLevel,  // reports `result` (e.g. D3DERR_DEVICENOTRESET)
  Reset,
  Present,
  CreateResource,  // textures, surfaces, vertex and index buffers
};

// After `skip` calls that go through, the next `count` calls of `call` fail
// with `result` without doing anything. Faults of different calls combine.
void InjectDeviceFault(DeviceCall call, HRESULT result, unsigned skip = 0,
                       unsigned count = 0xFFFFFFFFu);
void ClearDeviceFaults();
// How many calls of `call` an injected fault has failed so far.
unsigned DeviceFaultsFired(DeviceCall call);

}  // namespace vx::d3d8::testing
