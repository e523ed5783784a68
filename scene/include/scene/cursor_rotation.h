// The pointer's position in a window as a virtual-trackball rotation.
#pragma once

#include <d3dx8/math.h>
#include <win32/types.h>

// The rotation that drags a trackball of radius `radius` from the window's
// centre to where the pointer is now. Identity at the centre, and for a
// window without client area.
D3DXQUATERNION CursorRotation(HWND window, float radius);
