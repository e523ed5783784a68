// Quaternion operations (x, y, z, w with w the scalar part).
#include <cmath>

#include "d3dx8/math.h"

// Makes, normalizes and combines quaternions that stand for rotations. A rotation about an axis is
// built from the normalized axis and half the angle, and products chain such rotations. Each
// function computes its result in full before storing it, so out may be an input quaternion.
D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* out) {
  *out = D3DXQUATERNION(0, 0, 0, 1);
  return out;
}

D3DXQUATERNION* D3DXQuaternionRotationAxis(D3DXQUATERNION* out, const D3DXVECTOR3* axis,
                                           float angle) {
  D3DXVECTOR3 unit;
  D3DXVec3Normalize(&unit, axis);
  // The half angle is needed because a quaternion acts twice on a vector: 90 degrees about z gives
  // (0, 0, 0.7071, 0.7071).
  const float s = std::sin(angle / 2);
  *out = D3DXQUATERNION(unit.x * s, unit.y * s, unit.z * s, std::cos(angle / 2));
  return out;
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* out, const D3DXQUATERNION* q) {
  const float length = std::sqrt(q->x * q->x + q->y * q->y + q->z * q->z + q->w * q->w);
  // Avoids dividing by zero; a zero quaternion stays zero and does not become the identity.
  if (length == 0.0f) {
    *out = D3DXQUATERNION(0, 0, 0, 0);
  } else {
    *out = D3DXQUATERNION(q->x / length, q->y / length, q->z / length, q->w / length);
  }
  return out;
}

D3DXQUATERNION* D3DXQuaternionMultiply(D3DXQUATERNION* out, const D3DXQUATERNION* q1,
                                       const D3DXQUATERNION* q2) {
  // The product q2 q1 in Hamilton's convention, so q1 rotates first.
  const D3DXQUATERNION r(q2->w * q1->x + q2->x * q1->w + q2->y * q1->z - q2->z * q1->y,
                         q2->w * q1->y - q2->x * q1->z + q2->y * q1->w + q2->z * q1->x,
                         q2->w * q1->z + q2->x * q1->y - q2->y * q1->x + q2->z * q1->w,
                         q2->w * q1->w - q2->x * q1->x - q2->y * q1->y - q2->z * q1->z);
  *out = r;
  return out;
}
