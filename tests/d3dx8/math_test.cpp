// Matrix, vector and quaternion operations against their published formulas.
#include <d3dx8/math.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the D3DX maths functions against results worked out by hand or composed from simpler
// calls. ExpectNear compares two matrices element by element, and Transform sends a point through
// a matrix so that a test can check its effect as well as its numbers. Vectors are rows, so the
// left matrix of a product acts first. Many checks also require the returned pointer to be the
// output argument, which is what lets calls be nested. The tests share no state and can run in any
// order.
void ExpectNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << "at row " << r << " column " << c;
}

// Treats v as a point with w = 1 and divides by the resulting w, so translation and projection
// both take effect.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

TEST(Math, MultiplyAppliesTheFirstMatrixFirst) {
  D3DXMATRIX t, s, ts, st;
  D3DXMatrixTranslation(&t, 1, 2, 3);
  D3DXMatrixScaling(&s, 2, 2, 2);
  EXPECT_EQ(D3DXMatrixMultiply(&ts, &t, &s), &ts);
  D3DXMatrixMultiply(&st, &s, &t);
  const D3DXVECTOR3 origin(0, 0, 0);
  // Moving first lets the scale double the offset, giving (2, 4, 6); scaling first leaves the
  // origin where it is, so just the translation shows.
  EXPECT_EQ(Transform(origin, ts), D3DXVECTOR3(2, 4, 6));
  EXPECT_EQ(Transform(origin, st), D3DXVECTOR3(1, 2, 3));
  // The output may alias an input.
  D3DXMatrixMultiply(&t, &t, &s);
  // A multiply that overwrote its output while still reading the input would differ from ts, which
  // was computed into a separate matrix.
  ExpectNear(t, ts);
}

TEST(Math, AxisRotationsFollowTheLeftHandedRowVectorConvention) {
  const float quarter = D3DX_PI / 2;
  D3DXMATRIX m;
  // Each axis turns into the next one in the cycle x, y, z. A transposed matrix would turn it into
  // the negative, y into -z for example, and fail.
  struct Case {
    D3DXMATRIX* (*rotate)(D3DXMATRIX*, float);
    D3DXVECTOR3 in, out;
  } cases[] = {
      {D3DXMatrixRotationX, {0, 1, 0}, {0, 0, 1}},
      {D3DXMatrixRotationY, {0, 0, 1}, {1, 0, 0}},
      {D3DXMatrixRotationZ, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.rotate(&m, quarter), &m);
    const D3DXVECTOR3 r = Transform(c.in, m);
    // The float quarter turn is not exactly half of pi, so its cosine is a tiny nonzero number and
    // an exact comparison could fail.
    EXPECT_NEAR(r.x, c.out.x, 1e-6f);
    EXPECT_NEAR(r.y, c.out.y, 1e-6f);
    EXPECT_NEAR(r.z, c.out.z, 1e-6f);
  }
}

TEST(Math, YawPitchRollIsRollThenPitchThenYaw) {
  const float yaw = 0.3f, pitch = -0.7f, roll = 1.1f;
  D3DXMATRIX x, y, z, expected, actual;
  D3DXMatrixRotationX(&x, pitch);
  D3DXMatrixRotationY(&y, yaw);
  D3DXMatrixRotationZ(&z, roll);
  // The product runs roll, pitch, yaw, while the function takes yaw, pitch, roll. Three different
  // angles make swapped arguments show up.
  D3DXMatrixMultiply(&expected, &z, &x);
  D3DXMatrixMultiply(&expected, &expected, &y);
  EXPECT_EQ(D3DXMatrixRotationYawPitchRoll(&actual, yaw, pitch, roll), &actual);
  ExpectNear(actual, expected);
}

TEST(Math, QuaternionRotationAxisNormalisesTheAxis) {
  D3DXQUATERNION q;
  const D3DXVECTOR3 axis(0, 2, 0);
  EXPECT_EQ(D3DXQuaternionRotationAxis(&q, &axis, D3DX_PI / 2), &q);
  EXPECT_NEAR(q.x, 0, 1e-7f);
  // The quaternion holds the sine and cosine of half the angle, here 45 degrees, so y and w are
  // both about 0.707. Using the axis at its length of 2 would give a y of about 1.414.
  EXPECT_NEAR(q.y, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(q.z, 0, 1e-7f);
  EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6f);
}

TEST(Math, QuaternionMatrixMatchesTheAxisRotation) {
  // The axes have lengths 3, 1 and 0.5, so a length leaking into the rotation would show against
  // the direct matrix.
  const struct {
    D3DXVECTOR3 axis;
    D3DXMATRIX* (*rotate)(D3DXMATRIX*, float);
  } cases[] = {{{3, 0, 0}, D3DXMatrixRotationX},
               {{0, 1, 0}, D3DXMatrixRotationY},
               {{0, 0, 0.5f}, D3DXMatrixRotationZ}};
  for (const auto& c : cases) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationAxis(&q, &c.axis, 0.8f);
    D3DXMATRIX fromQuaternion, direct;
    EXPECT_EQ(D3DXMatrixRotationQuaternion(&fromQuaternion, &q), &fromQuaternion);
    c.rotate(&direct, 0.8f);
    ExpectNear(fromQuaternion, direct);
  }
}

TEST(Math, PerspectiveFovLH) {
  D3DXMATRIX m;
  EXPECT_EQ(D3DXMatrixPerspectiveFovLH(&m, D3DX_PI / 2, 2.0f, 1.0f, 11.0f), &m);
  // Half the field of view is 45 degrees, whose cotangent 1 is the y scale; dividing by the aspect
  // of 2 gives 0.5 for x. Depth uses 11 / (11 - 1) = 1.1 and -1 * 1.1, and the 1 in the fourth
  // column copies z into w.
  const D3DXMATRIX expected(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0);
  ExpectNear(m, expected);
  // The near plane maps to depth 0, the far plane to 1.
  EXPECT_NEAR(Transform({0, 0, 1}, m).z, 0.0f, 1e-6f);
  // Here z becomes 11 * 1.1 - 1.1 = 11 and w is 11 too, so the quotient is 1.
  EXPECT_NEAR(Transform({0, 0, 11}, m).z, 1.0f, 1e-6f);
}

TEST(Math, InverseUndoesAndSingularFails) {
  D3DXMATRIX r, t, m, inverse, product, identity;
  D3DXMatrixRotationYawPitchRoll(&r, 0.2f, 0.4f, 0.6f);
  D3DXMatrixTranslation(&t, 3, -2, 5);
  D3DXMatrixMultiply(&m, &r, &t);
  float det = 0;
  EXPECT_EQ(D3DXMatrixInverse(&inverse, &det, &m), &inverse);
  // A rotation has determinant 1 and the translation does not change it.
  EXPECT_NEAR(det, 1.0f, 1e-5f);
  D3DXMatrixMultiply(&product, &m, &inverse);
  ExpectNear(product, *D3DXMatrixIdentity(&identity));
  D3DXMATRIX singular;
  // A zero scale in y makes the determinant 0, so there is no inverse and null is returned. The
  // call also passes no place for the determinant.
  D3DXMatrixScaling(&singular, 1, 0, 1);
  EXPECT_EQ(D3DXMatrixInverse(&inverse, nullptr, &singular), nullptr);
}

TEST(Math, VectorOperations) {
  D3DXVECTOR3 out;
  const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0), zero(0, 0, 0), v(3, 0, 4);
  EXPECT_EQ(D3DXVec3Cross(&out, &x, &y), &out);
  EXPECT_EQ(out, D3DXVECTOR3(0, 0, 1));
  EXPECT_FLOAT_EQ(D3DXVec3Dot(&v, &v), 25.0f);
  EXPECT_FLOAT_EQ(D3DXVec3Length(&v), 5.0f);
  EXPECT_EQ(D3DXVec3Normalize(&out, &v), &out);
  EXPECT_EQ(out, D3DXVECTOR3(0.6f, 0, 0.8f));
  // The zero vector has no direction, and dividing by its length would give NaN; the result must
  // be zero.
  D3DXVec3Normalize(&out, &zero);
  EXPECT_EQ(out, zero);

  D3DXMATRIX t, p;
  D3DXMatrixTranslation(&t, 1, 2, 3);
  EXPECT_EQ(D3DXVec3TransformNormal(&out, &x, &t), &out);
  EXPECT_EQ(out, x);  // no translation for directions
  // TransformCoord divides by w.
  p = D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2);
  // The last matrix element makes w 2, which halves each coordinate.
  EXPECT_EQ(Transform({2, 4, 6}, p), D3DXVECTOR3(1, 2, 3));
}

}  // namespace
