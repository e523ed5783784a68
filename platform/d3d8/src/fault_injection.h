// The device layer's side of the fault seam (d3d8/fault_injection.h).
#pragma once

#include <d3d8/fault_injection.h>

namespace vx::d3d8 {

// S_OK, or the code an injected fault gives this call.
HRESULT InjectedFault(testing::DeviceCall call);

}  // namespace vx::d3d8
