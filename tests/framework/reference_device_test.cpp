// The screensaver over the real Direct3D object and its reference device on
// the headless backend: full screen at the desktop's mode, frames reaching
// the screen, and the close leaving nothing behind.
#include "saver_fixture.h"

namespace vx::fake {
namespace {

class ReferenceDeviceTest : public SaverTest {
 public:
  void SetUp() override {
    SaverTest::SetUp();
    framework::testing::SetDirect3DFactory(nullptr);  // Direct3DCreate8 itself
  }
  const backend::HeadlessWindow* NativeWindow() const {
    return headless().Window(win32::NativeWindowOf(app->window));
  }
};

TEST_F(ReferenceDeviceTest, RunsFullScreenAtTheDesktopModeAndPresentsFrames) {
  app->useDepthBuffer = 1;
  app->showCursorWhenFullscreen = 1;
  ASSERT_EQ(app->Start(Instance()), S_OK);
  ASSERT_GE(app->adapterCount, 1u);
  const AdapterEntry& adapter = app->adapters[app->currentAdapter];
  const DeviceEntry& device = adapter.devices[adapter.currentDevice];
  EXPECT_GE(device.modeCount, 1u);
  const backend::DisplayMode desktop = backend::HeadlessBackend::DefaultDisplay().desktop;
  EXPECT_EQ(app->backBufferDesc.Width, desktop.width);
  EXPECT_EQ(app->backBufferDesc.Height, desktop.height);
  ASSERT_NE(NativeWindow(), nullptr);
  EXPECT_TRUE(NativeWindow()->fullscreen);

  // Each frame clears to a colour of its own; the next one finds it on screen.
  app->onFrame = [&](int frame) {
    if (frame > 1) {
      const backend::CapturedFrame& shown = NativeWindow()->frame;
      ASSERT_EQ(shown.width, desktop.width);
      ASSERT_FALSE(shown.pixels.empty());
      EXPECT_EQ(shown.pixels[shown.pixels.size() / 2] & 0xFFFFFF,
                static_cast<std::uint32_t>(0x102030 + frame - 1));
    }
    app->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x102030 + frame, 1.0f, 0);
    if (frame == 4) QueueInput(backend::EventType::KeyDown, VK_SPACE);
  };
  ExpectClosedCleanly(app->RunMessageLoop());
  EXPECT_EQ(app->frames, 4);
}

TEST_F(ReferenceDeviceTest, FailingSceneResourcesAreReportedAndTheWindowCloses) {
  app->results["CreateDeviceResources"] = {MediaLoadFailed, MediaLoadFailed};
  EXPECT_EQ(app->Start(Instance()), MediaLoadFailed);
  const bool hardware = app->adapters[0].devices[0].deviceType == D3DDEVTYPE_HAL;
  // Only a hardware device gives way to the reference device.
  EXPECT_EQ(app->Count("CreateDeviceResources"), hardware ? 2 : 1);
  ASSERT_FALSE(headless().MessageBoxes().empty());
  EXPECT_EQ(headless().MessageBoxes().back().text,
            std::string(FaultMessage(MediaLoadFailed)) + FaultReportSuffix);
  EXPECT_FALSE(IsWindow(app->window));
  EXPECT_EQ(app->direct3d, nullptr);
  EXPECT_EQ(LiveObjectCount(), liveBefore);
}

}  // namespace
}  // namespace vx::fake
