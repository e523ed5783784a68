// Trackball rotation from the pointer position.
#include "scene/cursor_rotation.h"

#include <win32/windows.h>

#include <algorithm>
#include <cmath>

D3DXQUATERNION CursorRotation(HWND window, float radius) {
  const D3DXQUATERNION identity(0.0f, 0.0f, 0.0f, 1.0f);
  POINT pointer{0, 0};
  GetCursorPos(&pointer);
  ScreenToClient(window, &pointer);
  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  const LONG width = client.right - client.left;
  const LONG height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return identity;

  const double sx = 2.0 * pointer.x / width - 1.0;
  const double sy = static_cast<float>(2.0 * pointer.y / height - 1.0);
  if (sx == 0.0 && sy == 0.0) return identity;

  const double r = radius;
  const double d = std::sqrt(sx * sx + sy * sy);
  // Inside r/sqrt(2) the point lies on the sphere, beyond it on the
  // hyperbolic sheet that continues the sphere smoothly.
  const double z = r * 0.7071067811865476 > d ? std::sqrt(r * r - d * d) : r * r / (2.0 * d);

  const D3DXVECTOR3 axis(static_cast<float>(sy * r), static_cast<float>(-sx * r), 0.0f);
  float t = static_cast<float>(std::sqrt(sx * sx + sy * sy + (r - z) * (r - z)) / (2.0 * r));
  t = std::clamp(t, -1.0f, 1.0f);
  const float angle = static_cast<float>(2.0 * std::asin(t));

  D3DXQUATERNION rotation;
  D3DXQuaternionRotationAxis(&rotation, &axis, angle);
  return rotation;
}
