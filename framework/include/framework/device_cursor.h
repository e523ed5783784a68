// Turns a cursor or icon into the device's colour cursor image.
#pragma once

#include <d3d8/d3d8.h>
#include <win32/types.h>

// Gives `device` the cursor's image (A8R8G8B8, the mask's transparent pixels
// fully transparent) and hot spot. E_FAIL when the cursor cannot be read.
HRESULT BuildDeviceCursor(IDirect3DDevice8* device, HCURSOR cursor);
