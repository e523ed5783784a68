// Seams for tests of the framework: process-wide state that a program sets up
// once and a test needs fresh, and where the Direct3D object comes from.
#pragma once

#include <d3d8/d3d8.h>

namespace vx::framework::testing {

// Forgets the clock source and every reading, as if no call had been made.
void ResetAppTimer();

// The timer as above, plus CurrentApp, PauseCount and PasswordCheckActive.
void ResetFrameworkState();

// Start creates its Direct3D object through `factory` while one is set,
// through Direct3DCreate8 otherwise.
using Direct3DFactory = IDirect3D8* (*)(UINT sdkVersion);
void SetDirect3DFactory(Direct3DFactory factory);

}  // namespace vx::framework::testing
