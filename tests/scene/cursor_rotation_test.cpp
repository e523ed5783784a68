// The pointer's trackball rotation, read through a real window on the
// headless backend.
#include <backend/headless.h>
#include <gtest/gtest.h>
#include <scene/cursor_rotation.h>
#include <win32/window_testing.h>
#include <win32/windows.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

class CursorRotationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::win32::testing::ResetWindowing();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "trackball test";
    RegisterClassA(&wc);
  }
  void TearDown() override { vx::win32::testing::ResetWindowing(); }

  // A window whose client area is width x height at the desktop's origin.
  HWND Window(int width, int height) {
    return CreateWindowExA(0, "trackball test", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                           nullptr, nullptr, nullptr, nullptr);
  }
  D3DXQUATERNION At(HWND window, int x, int y, float radius = 1.0f) {
    POINT origin{0, 0};
    ScreenToClient(window, &origin);
    vx::backend::Headless().SetPointer(x - origin.x, y - origin.y);
    return CursorRotation(window, radius);
  }
};

// The rotation about `axis` (unit) by `angle`.
void ExpectRotation(const D3DXQUATERNION& q, double ax, double ay, double az, double angle) {
  const double s = std::sin(angle / 2);
  EXPECT_NEAR(q.x, ax * s, 1e-5);
  EXPECT_NEAR(q.y, ay * s, 1e-5);
  EXPECT_NEAR(q.z, az * s, 1e-5);
  EXPECT_NEAR(q.w, std::cos(angle / 2), 1e-5);
}

TEST_F(CursorRotationTest, FollowsThePointerAsATrackball) {
  HWND window = Window(400, 200);
  ASSERT_NE(window, nullptr);
  struct Case {
    const char* name;
    int x, y;
    double ax, ay, az, angle;
  };
  // sx = 1 lies on the hyperbolic sheet (z = 0.5): t = sqrt(1 + 0.25) / 2.
  const double edge = 2 * std::asin(std::sqrt(1.25) / 2);
  const Case cases[] = {
      {"right edge, middle", 400, 100, 0, -1, 0, edge},
      {"halfway to the right edge", 300, 100, 0, -1, 0, kPi / 6},
      {"halfway to the left edge", 100, 100, 0, 1, 0, kPi / 6},
      {"below the centre", 200, 150, 1, 0, 0, kPi / 6},
      {"above the centre", 200, 50, -1, 0, 0, kPi / 6},
      {"far outside: clamped to half a turn", 1400, 100, 0, -1, 0, kPi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRotation(At(window, c.x, c.y), c.ax, c.ay, c.az, c.angle);
  }
}

TEST_F(CursorRotationTest, CentreAndEmptyWindowsGiveTheIdentity) {
  HWND window = Window(640, 480);
  D3DXQUATERNION q = At(window, 320, 240);
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  EXPECT_EQ(q.z, 0.0f);
  EXPECT_EQ(q.w, 1.0f);

  HWND empty = Window(0, 0);
  ASSERT_NE(empty, nullptr);
  RECT client{};
  GetClientRect(empty, &client);
  ASSERT_EQ(client.right - client.left, 0);
  q = At(empty, 50, 50);
  EXPECT_EQ(q.w, 1.0f);
  EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST_F(CursorRotationTest, TheRadiusScalesTheSphere) {
  // With radius 2 the point sx = 1 is well inside the sphere: z = sqrt(3),
  // t = sqrt(1 + (2 - sqrt 3)^2) / 4.
  HWND window = Window(400, 200);
  const double t = std::sqrt(1 + std::pow(2 - std::sqrt(3.0), 2)) / 4;
  ExpectRotation(At(window, 400, 100, 2.0f), 0, -1, 0, 2 * std::asin(t));
}

}  // namespace
