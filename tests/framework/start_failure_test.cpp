// Start-up that fails: what the user is shown, what is asked to close, what
// Start returns, and that nothing outlives the application object.
#include "saver_fixture.h"

namespace vx::fake {
namespace {

using Hooks = std::vector<std::string>;

// A null answer whatever version is asked for sends Start down its Direct3DUnavailable path.
IDirect3D8* NoDirect3D(UINT) {
  return nullptr;
}

// The tests script a failure through the factory, script or app->results before calling Start.
// They then compare the boxes, hooks and live counts with what that failure should leave.
class StartFailureTest : public SaverTest {
 public:
  // After the application object is gone, nothing of its start is left.
  void ExpectNothingLeftAfterTheApp() {
    // The application must go first: after a refused close it still owns its window, and the
    // counts below would include it.
    app.reset();
    EXPECT_EQ(LiveObjectCount(), liveBefore);
    EXPECT_EQ(win32::testing::LiveWindowingObjects().windows, 0u);
    EXPECT_EQ(win32::testing::LiveWindowingObjects().menus, 0u);
  }
  std::size_t Boxes() const { return headless().MessageBoxes().size(); }
  std::string LastBoxText() const {
    // Calling back() on an empty list is undefined, so having no box reads as empty text and the
    // comparison fails instead of crashing.
    return Boxes() == 0 ? std::string() : headless().MessageBoxes().back().text;
  }
};

TEST_F(StartFailureTest, NoDirect3DObjectIsReportedWithoutAWindow) {
  framework::testing::SetDirect3DFactory(NoDirect3D);
  BOOL running = FALSE;
  // The running flag is raised by hand, so finding it down afterwards shows that Start lowered it
  // on this early exit too.
  SystemParametersInfoA(SPI_SCREENSAVERRUNNING, TRUE, &running, 0);
  EXPECT_EQ(app->Start(Instance()), Direct3DUnavailable);
  EXPECT_EQ(Boxes(), 1u);
  EXPECT_EQ(LastBoxText(), std::string(FaultMessage(Direct3DUnavailable)) + FaultReportSuffix);
  EXPECT_EQ(app->window, nullptr);
  EXPECT_FALSE(win32::testing::GetScreensaverState().screenSaverRunning);
  EXPECT_TRUE(app->messages.empty());
  ExpectNothingLeftAfterTheApp();
}

TEST_F(StartFailureTest, NoUsableDeviceIsReportedAndTheObjectReleased) {
  script.adapters.clear();
  EXPECT_EQ(app->Start(Instance()), NoUsableDevice);
  EXPECT_EQ(LastBoxText(), std::string(FaultMessage(NoUsableDevice)) + FaultReportSuffix);
  EXPECT_EQ(app->direct3d, nullptr);
  // Checked while app still exists, so the release has to come from Start and not from the
  // destructor.
  EXPECT_EQ(LiveObjectCount(), liveBefore);
  EXPECT_EQ(app->window, nullptr);
}

TEST_F(StartFailureTest, AnUnreadableDesktopModeEndsSilently) {
  script.displayModeAnswersBeforeFailure = 1;  // enumeration reads it, Start cannot
  EXPECT_EQ(app->Start(Instance()), E_FAIL);
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_EQ(app->window, nullptr);
  ExpectNothingLeftAfterTheApp();
}

TEST_F(StartFailureTest, ARefusedSwitchToFullScreenEndsSilently) {
  // The failure comes from the Reset that switches to full screen. Start returns E_FAIL, not the
  // device's own code, and shows no box.
  script.device.resetResult = D3DERR_INVALIDCALL;
  EXPECT_EQ(app->Start(Instance()), E_FAIL);
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_FALSE(app->ready);
  EXPECT_FALSE(win32::testing::GetScreensaverState().screenSaverRunning);
  ExpectNothingLeftAfterTheApp();
}

TEST_F(StartFailureTest, FailingSceneResourcesTryTheReferenceDeviceOnceThenReportAndClose) {
  // There is one failure for each attempt: the HAL device uses up the first and the reference
  // device the second.
  app->results["CreateDeviceResources"] = {MediaLoadFailed, MediaLoadFailed};
  EXPECT_EQ(app->Start(Instance()), MediaLoadFailed);
  EXPECT_EQ(script.device.createTypes, (std::vector<D3DDEVTYPE>{D3DDEVTYPE_HAL, D3DDEVTYPE_REF}));
  // Each failed attempt is undone in full, volatile resources before device resources, before the
  // next begins. SetupScene and TeardownScene run once, around both attempts.
  EXPECT_EQ(app->hooks,
            (Hooks{"SetupScene", "CreateDeviceResources", "ReleaseVolatileResources",
                   "DestroyDeviceResources", "CreateDeviceResources", "ReleaseVolatileResources",
                   "DestroyDeviceResources", "TeardownScene"}));
  EXPECT_EQ(Boxes(), 1u);
  EXPECT_EQ(LastBoxText(), std::string(FaultMessage(MediaLoadFailed)) + FaultReportSuffix);
  EXPECT_EQ(headless().MessageBoxes().back().caption, "D3D8 Application");
  // The report asked the window to close, and the close went through.
  EXPECT_TRUE(Handled(WM_CLOSE));
  EXPECT_FALSE(IsWindow(app->window));
  EXPECT_EQ(app->direct3d, nullptr);
  EXPECT_EQ(LiveObjectCount(), liveBefore);
  EXPECT_EQ(win32::testing::LiveWindowingObjects().windows, 0u);
}

TEST_F(StartFailureTest, AFailingSetupIsReportedWithTheGenericText) {
  app->results["SetupScene"] = {E_FAIL};
  EXPECT_EQ(app->Start(Instance()), E_FAIL);
  EXPECT_EQ(LastBoxText(), std::string(FaultMessage(E_FAIL)) + FaultReportSuffix);
  // Setup comes before any device is created, so its failure leaves no creation attempt behind.
  EXPECT_EQ(script.device.createTypes.size(), 0u);
  // TeardownScene runs even though SetupScene failed, so a scene's teardown must cope with a
  // half-finished setup.
  EXPECT_EQ(app->hooks, (Hooks{"SetupScene", "TeardownScene"}));
  EXPECT_FALSE(IsWindow(app->window));
  ExpectNothingLeftAfterTheApp();
}

TEST_F(StartFailureTest, ARefusedPasswordAfterTheReportLeavesTheWindowToTheEnd) {
  // Savers on the Windows 95 family check the password themselves. The prompt's 0 refuses the
  // close, and both lines must precede Start because Start itself triggers that close.
  win32::testing::SetWindows95Family(true);
  PasswordPrompt() = [](HWND) { return 0; };
  app->results["CreateDeviceResources"] = {MediaLoadFailed, MediaLoadFailed};
  EXPECT_EQ(app->Start(Instance()), MediaLoadFailed);
  EXPECT_TRUE(IsWindow(app->window));  // the close was refused
  EXPECT_EQ(app->Count("TeardownScene"), 0);
  ExpectNothingLeftAfterTheApp();
}

}  // namespace
}  // namespace vx::fake
