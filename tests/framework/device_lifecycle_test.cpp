// The device's lifecycle over the scripted Direct3D object: opening with the
// fall-back to the reference device, reset, one frame, close; which hooks the
// scene sees, in which order, and that nothing is left alive.
#include <d3d8/live_objects.h>
#include <framework/app_timer.h>
#include <framework/render_app.h>
#include <framework/testing.h>
#include <gtest/gtest.h>
#include <win32/testing.h>

#include <string>
#include <vector>

#include "fake_direct3d.h"
#include "recording_scene.h"

namespace {

using namespace vx::fake;
using Hooks = std::vector<std::string>;

class DeviceLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::framework::testing::ResetFrameworkState();
    vx::win32::testing::UseVirtualClock(true);
    vx::win32::testing::SetVirtualNanoseconds(1'000'000'000);
    // Taken before Enumerate creates any fake, so the later comparison covers only what the test
    // itself made.
    liveBefore = vx::LiveObjectCount();
    script.adapters = {OrdinaryAdapter()};
  }
  void TearDown() override {
    vx::win32::testing::UseVirtualClock(false);
    vx::framework::testing::ResetFrameworkState();
  }

  // The app with its tables built and its Direct3D object kept, as Start has it.
  void Enumerate() {
    // The fake keeps a reference to script, not a copy, so results a test changes after this point
    // still take effect.
    app.direct3d = CreateFakeDirect3D(script);
    ASSERT_EQ(app.EnumerateDevices(), S_OK);
    // 20 by 20 matches no mode of OrdinaryAdapter, so a back buffer of that size can only have
    // come from the window.
    app.clientRect = {0, 0, 20, 20};
    app.windowBounds = {0, 0, 20, 20};
  }
  void ExpectNothingAlive() {
    app.CloseDevice();
    // Closing an open device already clears direct3d, so the null check prevents a second release;
    // the pointer is released here only if CloseDevice left it set.
    if (app.direct3d != nullptr) app.direct3d->Release();
    app.direct3d = nullptr;
    EXPECT_EQ(vx::LiveObjectCount(), liveBefore);
  }
  // 16'000'000 ns are 16 ms, which a frame sees as an elapsedTime of 0.016.
  static void Tick() { vx::win32::testing::AdvanceVirtualNanoseconds(16'000'000); }

  long liveBefore = 0;
  // Declared before app and so destroyed after it, because the fakes app may hold refer to script.
  FakeScript script;
  RecordingScene app;
};

TEST_F(DeviceLifecycleTest, OpensTheChosenDeviceWindowedWithTheClientAreasSize) {
  app.useDepthBuffer = 1;
  Enumerate();
  ASSERT_EQ(app.OpenDevice(), S_OK);
  EXPECT_EQ(app.hooks, (Hooks{"CreateDeviceResources", "RestoreDeviceResources"}));
  EXPECT_TRUE(app.active);
  ASSERT_EQ(script.device.createTypes, std::vector<D3DDEVTYPE>{D3DDEVTYPE_HAL});
  // Follows from D3DDEVCAPS_HWTRANSFORMANDLIGHT in the adapter's hal entry; the ref entry lacks it
  // and is opened with software processing.
  EXPECT_EQ(script.device.createBehaviors[0], D3DCREATE_HARDWARE_VERTEXPROCESSING);
  // Refers into a vector that grows with each CreateDevice, so it must not be used after another
  // open.
  const D3DPRESENT_PARAMETERS& p = script.device.createParams[0];
  EXPECT_TRUE(p.Windowed);
  EXPECT_EQ(p.BackBufferWidth, 20u);
  EXPECT_EQ(p.BackBufferHeight, 20u);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);  // the desktop's
  EXPECT_EQ(p.BackBufferCount, 1u);
  EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_TRUE(p.EnableAutoDepthStencil);
  EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(p.FullScreen_RefreshRateInHz, 0u);
  EXPECT_EQ(p.FullScreen_PresentationInterval, 0u);
  EXPECT_EQ(app.backBufferDesc.Width, 20u);
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, AFullScreenChoiceTakesTheModesSizeAndFormat) {
  Enumerate();
  app.windowed = 0;
  ASSERT_EQ(app.OpenDevice(), S_OK);
  const D3DPRESENT_PARAMETERS& p = script.device.createParams[0];
  EXPECT_EQ(p.BackBufferWidth, 640u);
  EXPECT_EQ(p.BackBufferHeight, 480u);
  // OrdinaryAdapter lists 640x480 in X8R8G8B8 first and in R5G6B5 second; the second is the one
  // chosen.
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(app.backBufferDesc.Height, 480u);
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, AHardwareDeviceThatCannotBeMadeGivesWayToTheReferenceDevice) {
  script.adapters[0].hal.createResult = D3DERR_NOTAVAILABLE;
  Enumerate();
  ASSERT_EQ(app.OpenDevice(), S_OK);
  // The fake logs a creation before it answers, so the refused HAL attempt is listed too.
  EXPECT_EQ(script.device.createTypes, (std::vector<D3DDEVTYPE>{D3DDEVTYPE_HAL, D3DDEVTYPE_REF}));
  // The hooks appear once, since the first attempt never had a device to build resources on.
  EXPECT_EQ(app.hooks, (Hooks{"CreateDeviceResources", "RestoreDeviceResources"}));
  EXPECT_EQ(app.adapters[0].currentDevice, 1u);
  EXPECT_EQ(script.device.createBehaviors[1], D3DCREATE_SOFTWARE_VERTEXPROCESSING);
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, TheFallBackGoesToTheFirstAdapterEntryEvenWithoutReferenceDevice) {
  FakeAdapter second = OrdinaryAdapter();
  second.hal.createResult = E_FAIL;
  FakeAdapter first = OrdinaryAdapter();
  // Without D3DCAPS2_CANRENDERWINDOWED this HAL device cannot serve a windowed start.
  first.hal.caps.Caps2 = 0;  // the start choice is the second adapter's hardware device
  // An empty entry supports no display format, so the first adapter offers no reference device.
  first.ref = FakeDeviceType{};
  script.adapters = {first, second};
  Enumerate();
  ASSERT_EQ(app.currentAdapter, 1u);
  EXPECT_EQ(app.OpenDevice(), E_FAIL);
  EXPECT_EQ(app.currentAdapter, 0u);
  EXPECT_EQ(script.device.createTypes, std::vector<D3DDEVTYPE>{D3DDEVTYPE_HAL});
  // The second adapter does have a reference device, yet only its HAL device was tried: the
  // fall-back moves to adapter 0, finds nothing there and returns the first error.
  EXPECT_EQ(script.device.createAdapters, std::vector<UINT>{1});
  EXPECT_TRUE(app.hooks.empty());
  EXPECT_FALSE(app.active);
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, FailingSceneResourcesAreFreedAndTriedOnceMoreOnTheReferenceDevice) {
  // Results are used up one per call: MediaLoadFailed on the HAL device, E_OUTOFMEMORY on the
  // reference device.
  app.results["CreateDeviceResources"] = {MediaLoadFailed, E_OUTOFMEMORY};
  Enumerate();
  EXPECT_EQ(app.OpenDevice(), E_OUTOFMEMORY);  // the second failure's code
  // ReleaseVolatileResources runs although RestoreDeviceResources never did, so a scene's release
  // hook must cope with resources that were not made.
  EXPECT_EQ(app.hooks,
            (Hooks{"CreateDeviceResources", "ReleaseVolatileResources", "DestroyDeviceResources",
                   "CreateDeviceResources", "ReleaseVolatileResources", "DestroyDeviceResources"}));
  EXPECT_EQ(script.device.createTypes, (std::vector<D3DDEVTYPE>{D3DDEVTYPE_HAL, D3DDEVTYPE_REF}));
  EXPECT_EQ(app.device, nullptr);
  EXPECT_FALSE(app.active);
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, AFailingRestoreAlsoFallsBack) {
  // Only one failure is queued, so the second RestoreDeviceResources, on the reference device,
  // succeeds.
  app.results["RestoreDeviceResources"] = {E_FAIL};
  Enumerate();
  EXPECT_EQ(app.OpenDevice(), S_OK);
  EXPECT_EQ(app.hooks,
            (Hooks{"CreateDeviceResources", "RestoreDeviceResources", "ReleaseVolatileResources",
                   "DestroyDeviceResources", "CreateDeviceResources", "RestoreDeviceResources"}));
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, AFailingReferenceDeviceIsNotTriedAgain) {
  FakeAdapter adapter = OrdinaryAdapter();
  // With no HAL formats the reference device is already the start choice, which leaves nothing to
  // fall back to.
  adapter.hal = FakeDeviceType{};
  adapter.ref.createResult = D3DERR_OUTOFVIDEOMEMORY;
  script.adapters = {adapter};
  Enumerate();
  EXPECT_EQ(app.OpenDevice(), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(script.device.createTypes, std::vector<D3DDEVTYPE>{D3DDEVTYPE_REF});
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, ResetDropsAndRebuildsTheVolatileResources) {
  Enumerate();
  ASSERT_EQ(app.OpenDevice(), S_OK);
  app.hooks.clear();
  app.presentParams.BackBufferWidth = 1024;
  app.presentParams.BackBufferHeight = 768;
  ASSERT_EQ(app.ResetDevice(), S_OK);
  EXPECT_EQ(app.hooks, (Hooks{"ReleaseVolatileResources", "RestoreDeviceResources"}));
  // The fake takes its new size from the parameters of Reset, so 1024 shows that the description
  // was read again afterwards.
  EXPECT_EQ(app.backBufferDesc.Width, 1024u);
  EXPECT_EQ(script.device.calls.back(), "ShowCursor(FALSE)");
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, ResetStopsAtItsFirstFailure) {
  Enumerate();
  ASSERT_EQ(app.OpenDevice(), S_OK);
  app.hooks.clear();
  app.results["ReleaseVolatileResources"] = {E_OUTOFMEMORY};
  EXPECT_EQ(app.ResetDevice(), E_OUTOFMEMORY);
  // The fake records the parameters even of a failing Reset, so an empty list proves it was never
  // called.
  EXPECT_EQ(script.device.resetParams.size(), 0u);  // the device was not touched

  app.hooks.clear();
  // The queued hook failure is spent by now, so this pass gets as far as Reset; its failure keeps
  // RestoreDeviceResources from running.
  script.device.resetResult = D3DERR_INVALIDCALL;
  EXPECT_EQ(app.ResetDevice(), D3DERR_INVALIDCALL);
  EXPECT_EQ(app.hooks, Hooks{"ReleaseVolatileResources"});
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, AFrameAdvancesDrawsAndPresents) {
  Enumerate();
  ASSERT_EQ(app.OpenDevice(), S_OK);
  // The timer has to run before Tick for the 16 ms to count as frame time.
  AppTimer(TimerCommand::Resume);
  app.hooks.clear();
  Tick();
  ASSERT_EQ(app.RenderOneFrame(), S_OK);
  EXPECT_EQ(app.hooks, (Hooks{"AdvanceFrame", "DrawFrame"}));
  EXPECT_FLOAT_EQ(app.elapsedTime, 0.016f);
  EXPECT_EQ(script.device.presents, 1);
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, NoTimeNoFrame) {
  Enumerate();
  ASSERT_EQ(app.OpenDevice(), S_OK);
  AppTimer(TimerCommand::Resume);
  app.hooks.clear();
  // No Tick since Resume means no elapsed time: the pass succeeds but calls no hook and presents
  // nothing.
  EXPECT_EQ(app.RenderOneFrame(), S_OK);
  EXPECT_TRUE(app.hooks.empty());
  EXPECT_EQ(script.device.presents, 0);
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, FailingFrameHooksEndThePassWithoutPresenting) {
  Enumerate();
  ASSERT_EQ(app.OpenDevice(), S_OK);
  AppTimer(TimerCommand::Resume);
  app.hooks.clear();
  app.results["AdvanceFrame"] = {E_FAIL};
  // Stays queued through the first pass, because a failing AdvanceFrame ends it before DrawFrame;
  // the second pass uses it.
  app.results["DrawFrame"] = {E_OUTOFMEMORY};
  Tick();
  EXPECT_EQ(app.RenderOneFrame(), E_FAIL);
  Tick();
  EXPECT_EQ(app.RenderOneFrame(), E_OUTOFMEMORY);
  EXPECT_EQ(app.hooks, (Hooks{"AdvanceFrame", "AdvanceFrame", "DrawFrame"}));
  EXPECT_EQ(script.device.presents, 0);
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, ALostDeviceDrawsNothingUntilItCanBeReset) {
  Enumerate();
  ASSERT_EQ(app.OpenDevice(), S_OK);
  AppTimer(TimerCommand::Resume);
  app.hooks.clear();
  // One entry is used per pass: two passes find the device lost and do nothing, the third resets
  // it without drawing. The list is then empty, which reads as D3D_OK, so the fourth pass
  // presents.
  script.device.cooperativeLevels = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
  for (int pass = 0; pass < 3; ++pass) {
    Tick();
    EXPECT_EQ(app.RenderOneFrame(), S_OK);
  }
  EXPECT_EQ(app.hooks, (Hooks{"ReleaseVolatileResources", "RestoreDeviceResources"}));
  EXPECT_EQ(script.device.presents, 0);
  EXPECT_EQ(script.device.resetParams.size(), 1u);
  Tick();
  EXPECT_EQ(app.RenderOneFrame(), S_OK);
  EXPECT_EQ(script.device.presents, 1);
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, AFailedResetOrAnotherCooperativeFailureIsReturned) {
  Enumerate();
  ASSERT_EQ(app.OpenDevice(), S_OK);
  script.device.cooperativeLevels = {D3DERR_DEVICENOTRESET, D3DERR_DRIVERINTERNALERROR};
  script.device.resetResult = D3DERR_INVALIDCALL;
  // The clock has not moved since SetUp, so these failures are returned ahead of the elapsed-time
  // check that would otherwise end the pass with S_OK.
  EXPECT_EQ(app.RenderOneFrame(), D3DERR_INVALIDCALL);
  EXPECT_EQ(app.RenderOneFrame(), D3DERR_DRIVERINTERNALERROR);
  ExpectNothingAlive();
}

TEST_F(DeviceLifecycleTest, CloseReleasesEverythingAndTearsTheSceneDown) {
  Enumerate();
  ASSERT_EQ(app.OpenDevice(), S_OK);
  app.hooks.clear();
  app.ready = 1;
  // The teardown failure is returned, but must not keep the device and the Direct3D object from
  // being released.
  app.results["TeardownScene"] = {E_OUTOFMEMORY};
  EXPECT_EQ(app.CloseDevice(), E_OUTOFMEMORY);
  EXPECT_EQ(app.hooks,
            (Hooks{"ReleaseVolatileResources", "DestroyDeviceResources", "TeardownScene"}));
  EXPECT_EQ(app.device, nullptr);
  EXPECT_EQ(app.direct3d, nullptr);
  EXPECT_FALSE(app.active);
  EXPECT_FALSE(app.ready);
  EXPECT_EQ(vx::LiveObjectCount(), liveBefore);
}

TEST_F(DeviceLifecycleTest, CloseWithoutADeviceOnlyTearsTheSceneDown) {
  // Enumerate was not called, so there is neither a device nor a Direct3D object to release.
  EXPECT_EQ(app.CloseDevice(), S_OK);
  EXPECT_EQ(app.hooks, Hooks{"TeardownScene"});
}

}  // namespace
