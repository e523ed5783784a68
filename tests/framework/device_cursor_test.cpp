// The device cursor from a system cursor (monochrome) and from the program's
// icon (colour): its pixels, top row first, its hot spot, and that every
// bitmap and context taken is handed back.
#include <framework/device_cursor.h>
#include <gtest/gtest.h>
#include <resources/app_resources.h>
#include <win32/testing.h>
#include <win32/win32.h>
#include <win32/window_testing.h>

#include <cstdint>
#include <vector>

#include "fake_direct3d.h"

namespace {

using namespace vx::fake;

// Builds device cursors from system cursors, the program's icon and invalid handles, on a fake
// device that records the pixels, size and hot spot it is given. The tests compare that record
// with known pixels or with the icon's own image. Two counts watch for leftovers: Direct3D objects
// are checked when each test ends, GDI objects and device contexts where a test asks for it.
// Pixels are 32-bit values with alpha in the top byte.
constexpr std::uint32_t Black = 0xFF000000u, White = 0xFFFFFFFFu, Clear = 0;

class DeviceCursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::win32::testing::ResetWindowing();
    // Read before the device is made, so that after its release the count must be back here; a
    // surface still held would show as a difference.
    liveBefore = vx::LiveObjectCount();
    device = CreateFakeDevice(script, 640, 480);
  }
  void TearDown() override {
    device->Release();
    EXPECT_EQ(vx::LiveObjectCount(), liveBefore);
    vx::win32::testing::ResetWindowing();
  }
  std::uint32_t Pixel(int x, int y) const {
    // Rows are packed without padding, top row first. at() throws if no cursor was recorded or the
    // index lies past its end.
    return script.cursorPixels.at(static_cast<std::size_t>(y) * script.cursorWidth + x);
  }
  // The test must set gdiBefore itself, after it has loaded the cursor or icon, so that what the
  // loading created is not blamed on the builder. Device contexts have no such baseline and must
  // be at zero.
  void ExpectNothingHeld() const {
    const auto counts = vx::win32::testing::LiveWindowingObjects();
    EXPECT_EQ(counts.gdiObjects, gdiBefore);
    EXPECT_EQ(counts.deviceContexts, 0u);
  }

  DeviceScript script;
  IDirect3DDevice8* device = nullptr;
  long liveBefore = 0;
  std::size_t gdiBefore = 0;
};

TEST_F(DeviceCursorTest, AMonochromeCursorBecomesOpaqueBlackAndWhiteOverTransparency) {
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  gdiBefore = vx::win32::testing::LiveWindowingObjects().gdiObjects;
  ASSERT_EQ(BuildDeviceCursor(device, arrow), S_OK);
  ASSERT_EQ(script.cursorWidth, 32u);  // the 32x64 mask holds a 32x32 cursor
  ASSERT_EQ(script.cursorHeight, 32u);
  EXPECT_EQ(script.cursorHotX, 0u);
  EXPECT_EQ(script.cursorHotY, 0u);
  // The arrow's tip is in the top row: its top row is the surface's top row.
  const std::vector<std::uint32_t> topRow(script.cursorPixels.begin(),
                                          script.cursorPixels.begin() + 4);
  EXPECT_EQ(topRow, (std::vector<std::uint32_t>{Black, Clear, Clear, Clear}));
  // This row crosses the arrow from its black edge through the white inside to the other edge, so
  // swapped colours or a shifted row would show.
  EXPECT_EQ(Pixel(0, 2), Black);
  EXPECT_EQ(Pixel(1, 2), White);
  EXPECT_EQ(Pixel(2, 2), Black);
  EXPECT_EQ(Pixel(31, 31), Clear);
  // Two mask bits per pixel leave no room for shades, so a value outside these three would mean a
  // wrong combination of masks.
  for (std::uint32_t p : script.cursorPixels) {
    EXPECT_TRUE(p == Black || p == White || p == Clear) << std::hex << p;
  }
  ExpectNothingHeld();
}

TEST_F(DeviceCursorTest, TheSizingCursorKeepsItsHotSpot) {
  ASSERT_EQ(BuildDeviceCursor(device, LoadCursorA(nullptr, IDC_SIZEALL)), S_OK);
  // The arrow's hot spot is 0,0, which an unset value would match as well; this cursor's is not.
  EXPECT_EQ(script.cursorHotX, 16u);
  EXPECT_EQ(script.cursorHotY, 16u);
  EXPECT_EQ(Pixel(16, 16), White);  // the centre of the cross
  EXPECT_EQ(Pixel(0, 0), Clear);
}

TEST_F(DeviceCursorTest, AColourIconKeepsItsColoursWithFullAlpha) {
  // The initialiser of a static local runs once per process, so the table is registered once even
  // if the test is repeated.
  static const vx::win32::ResourceTable* table = [] {
    vx::win32::RegisterResources(GetModuleHandleA(nullptr),
                                 &vx::resources::AppWindowResourceTable());
    return &vx::resources::AppWindowResourceTable();
  }();
  (void)table;
  const HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(AppIconId));
  ASSERT_NE(icon, nullptr);
  gdiBefore = vx::win32::testing::LiveWindowingObjects().gdiObjects;
  ASSERT_EQ(BuildDeviceCursor(device, icon), S_OK);
  ASSERT_EQ(script.cursorWidth, 32u);
  ASSERT_EQ(script.cursorHeight, 32u);
  // Compare with the icon's own drawing, row by row from the top.
  const vx::win32::IconImage& image = vx::resources::AppWindowIcons()[0].images[0];
  ASSERT_EQ(image.width, 32);
  int opaque = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const std::uint32_t source = image.argb[y * 32 + x];
      // Alpha is cut at one half: 0x80112233 is expected as 0xFF112233, while 0x7F112233 becomes 0
      // and loses its colour too.
      const std::uint32_t expected = (source >> 24) >= 0x80 ? (source | 0xFF000000u) : 0u;
      ASSERT_EQ(Pixel(x, y), expected) << "at " << x << "," << y;
      opaque += expected != 0;
    }
  }
  // With both bounds the comparison cannot pass on an image that is almost empty or completely
  // opaque.
  EXPECT_GT(opaque, 100);
  EXPECT_LT(opaque, 32 * 32);
  // An icon's hot spot is its centre, 32 / 2 = 16.
  EXPECT_EQ(script.cursorHotX, 16u);
  ExpectNothingHeld();
}

TEST_F(DeviceCursorTest, AnInvalidHandleFailsWithoutMakingASurface) {
  const auto bogus = reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(0x1234567));
  EXPECT_EQ(BuildDeviceCursor(device, bogus), E_FAIL);
  EXPECT_EQ(BuildDeviceCursor(device, nullptr), E_FAIL);
  EXPECT_EQ(script.imageSurfacesCreated, 0);
  // The handle is turned down before the device is asked for anything.
  EXPECT_TRUE(script.calls.empty());
}

TEST_F(DeviceCursorTest, DeviceFailuresAreReturnedAndNothingIsKept) {
  const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  gdiBefore = vx::win32::testing::LiveWindowingObjects().gdiObjects;
  script.imageSurfaceResult = D3DERR_OUTOFVIDEOMEMORY;
  EXPECT_EQ(BuildDeviceCursor(device, arrow), D3DERR_OUTOFVIDEOMEMORY);
  ExpectNothingHeld();
  // The surface has to succeed again, otherwise the second failure, at the cursor properties,
  // would not be reached. By then a surface exists, and the count in TearDown checks that it was
  // released.
  script.imageSurfaceResult = D3D_OK;
  script.cursorPropertiesResult = D3DERR_INVALIDCALL;
  EXPECT_EQ(BuildDeviceCursor(device, arrow), D3DERR_INVALIDCALL);
  ExpectNothingHeld();
}

}  // namespace
