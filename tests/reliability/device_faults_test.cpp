// Faults injected into the real Direct3D object and its reference device reach
// the framework's lifecycle and error report: the right message (or none), the
// window closed, and nothing alive afterwards. Allocation failures, failing
// creation, Reset and Present, lost devices and many resets in a row.
#include <d3d8/fault_injection.h>

#include "saver_fixture.h"

namespace vx::fake {
namespace {

using d3d8::testing::DeviceCall;
using d3d8::testing::InjectDeviceFault;

// A scene with the real scene's two lifetimes: a managed texture from
// CreateDeviceResources to DestroyDeviceResources and a default-pool vertex
// buffer from RestoreDeviceResources to ReleaseVolatileResources.
class ResourceScene final : public RecordingScene {
 public:
  // The base method is called for its record in hooks and its result is dropped. What Start sees
  // is the device's own answer, including an injected one.
  HRESULT CreateDeviceResources() override {
    RecordingScene::CreateDeviceResources();
    return device->CreateTexture(64, 64, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture);
  }
  HRESULT RestoreDeviceResources() override {
    RecordingScene::RestoreDeviceResources();
    // One vertex takes 12 bytes of position, 12 of normal and 8 of texture coordinates, 32 in all,
    // so the buffer holds a single triangle.
    return device->CreateVertexBuffer(3 * 32, 0, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1,
                                      D3DPOOL_DEFAULT, &vertices);
  }
  // Default-pool resources must be gone before Reset, or Reset fails. Clearing the pointer makes a
  // second call, or one after a failed restore, harmless.
  HRESULT ReleaseVolatileResources() override {
    RecordingScene::ReleaseVolatileResources();
    if (vertices) vertices->Release();
    vertices = nullptr;
    return S_OK;
  }
  // A managed texture survives Reset, so it is released here and not in ReleaseVolatileResources.
  HRESULT DestroyDeviceResources() override {
    RecordingScene::DestroyDeviceResources();
    if (texture) texture->Release();
    texture = nullptr;
    return S_OK;
  }
  IDirect3DTexture8* texture = nullptr;
  IDirect3DVertexBuffer8* vertices = nullptr;
};

class DeviceFaultTest : public SaverTest {
 public:
  // The base runs first, so the factory and scene chosen here are the ones in force when a test
  // calls Start.
  void SetUp() override {
    SaverTest::SetUp();
    framework::testing::SetDirect3DFactory(nullptr);  // the real Direct3DCreate8
    app = std::make_unique<ResourceScene>();
    scene = static_cast<ResourceScene*>(app.get());
  }
  // Faults are cleared first so the scene is destroyed without injected failures. The scene must
  // go before the base teardown, which knows it only by its base type.
  void TearDown() override {
    d3d8::testing::ClearDeviceFaults();
    DestroyApp();
    SaverTest::TearDown();
  }
  // The recording scene's destructor is not virtual: delete as what it is (final).
  void DestroyApp() {
    // After an earlier call, release() gives null and deleting null does nothing, so a test and
    // TearDown can both call this.
    delete static_cast<ResourceScene*>(app.release());
    scene = nullptr;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : headless().MessageBoxes()) texts.push_back(box.text);
    return texts;
  }
  static std::string Report(HRESULT code) {
    return std::string(FaultMessage(code)) + FaultReportSuffix;
  }
  void ExpectNothingLeftAfterTheApp() {
    DestroyApp();
    EXPECT_EQ(LiveObjectCount(), liveBefore);
    EXPECT_EQ(win32::testing::LiveWindowingObjects().windows, 0u);
  }
  // A typed view of the object app owns, kept so tests can reach texture and vertices. It never
  // owns, and DestroyApp clears it.
  ResourceScene* scene = nullptr;
};

// Start-up faults that the report turns into messages.
TEST_F(DeviceFaultTest, StartFaultsShowTheirMessageAndLeaveNothing) {
  struct Case {
    const char* what;
    DeviceCall call;
    HRESULT injected;
    // How many calls pass before the fault. For CreateResource, 0 hits the texture, while 1 lets
    // the texture through and hits the vertex buffer.
    unsigned skip;
    // Equal to the injected code except in the first case, where a missing object is reported as
    // Direct3DUnavailable.
    HRESULT result;  // what Start returns
  };
  const Case cases[] = {
      {"no Direct3D object", DeviceCall::CreateDirect3D, E_FAIL, 0, Direct3DUnavailable},
      {"device creation out of memory", DeviceCall::CreateDevice, E_OUTOFMEMORY, 0, E_OUTOFMEMORY},
      {"device creation out of video memory", DeviceCall::CreateDevice, D3DERR_OUTOFVIDEOMEMORY, 0,
       D3DERR_OUTOFVIDEOMEMORY},
      {"device creation refused", DeviceCall::CreateDevice, D3DERR_NOTAVAILABLE, 0,
       D3DERR_NOTAVAILABLE},
      {"texture allocation fails", DeviceCall::CreateResource, E_OUTOFMEMORY, 0, E_OUTOFMEMORY},
      {"vertex buffer allocation fails", DeviceCall::CreateResource, E_OUTOFMEMORY, 1,
       E_OUTOFMEMORY},
      {"vertex buffer out of video memory", DeviceCall::CreateResource, D3DERR_OUTOFVIDEOMEMORY, 1,
       D3DERR_OUTOFVIDEOMEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The test framework has already run SetUp once, so each case tears that down and starts with
    // a new scene. The last case is left to the framework's own TearDown.
    TearDown();
    SetUp();
    // This must follow the TearDown above, which clears faults, and precede Start.
    InjectDeviceFault(c.call, c.injected, c.skip);
    EXPECT_EQ(app->Start(Instance()), c.result);
    // Without this, a case could pass on a failure with some other cause. The exact count is left
    // open.
    EXPECT_GE(d3d8::testing::DeviceFaultsFired(c.call), 1u);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{Report(c.result)});
    // Only these cases get as far as the scene's resource hooks; the others fail before a device
    // exists.
    if (c.call == DeviceCall::CreateResource) {
      // The scene was asked to free what it had built, and the device went.
      EXPECT_GE(app->Count("DestroyDeviceResources"), 1);
      EXPECT_EQ(scene->texture, nullptr);
      EXPECT_EQ(scene->vertices, nullptr);
    }
    EXPECT_EQ(app->device, nullptr);
    EXPECT_FALSE(IsWindow(app->window));
    EXPECT_FALSE(win32::testing::GetScreensaverState().screenSaverRunning);
    ExpectNothingLeftAfterTheApp();
  }
}

TEST_F(DeviceFaultTest, TheMessagesAreTheOnesTheUserIsMeantToSee) {
  EXPECT_EQ(Report(E_OUTOFMEMORY), "Not enough memory.\n\nThis sample will now exit.");
  EXPECT_EQ(Report(D3DERR_OUTOFVIDEOMEMORY),
            "Not enough video memory.\n\nThis sample will now exit.");
}

TEST_F(DeviceFaultTest, AFailedSwitchToFullScreenEndsSilently) {
  // Start answers E_FAIL here although the device reported E_OUTOFMEMORY. A failed creation, by
  // contrast, passes its code through.
  InjectDeviceFault(DeviceCall::Reset, E_OUTOFMEMORY);
  EXPECT_EQ(app->Start(Instance()), E_FAIL);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_FALSE(app->ready);
  ExpectNothingLeftAfterTheApp();
}

TEST_F(DeviceFaultTest, FailingPresentsAreIgnoredAndTheRunEndsNormally) {
  ASSERT_EQ(app->Start(Instance()), S_OK);
  // Injected after Start, the fault meets the running loop alone. It is still firing at the fifth
  // frame, so five failed presents have changed nothing.
  InjectDeviceFault(DeviceCall::Present, D3DERR_DRIVERINTERNALERROR);
  AtFrame(5, [&] { QueueInput(backend::EventType::KeyDown, 'A'); });
  ExpectClosedCleanly(app->RunMessageLoop());
  EXPECT_EQ(app->frames, 5);
  EXPECT_GE(d3d8::testing::DeviceFaultsFired(DeviceCall::Present), 5u);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(DeviceFaultTest, ManyLostDevicesAreResetAndLeaveTheCountFlat) {
  ASSERT_EQ(app->Start(Instance()), S_OK);
  // Taken with the texture and vertex buffer alive. A reset that leaked or lost even one object
  // would shift the count at the next frame.
  const long running = LiveObjectCount();
  int resets = 0;
  // Frames 2 and 3 show the cycle. After frame 2 two checks report the device lost and no frame is
  // drawn; after frame 3 one check asks for a reset, and frame 4 follows with new vertices.
  app->onFrame = [&](int frame) {
    EXPECT_NE(scene->vertices, nullptr);
    EXPECT_EQ(LiveObjectCount(), running) << "frame " << frame;
    if (frame == 60) {
      QueueInput(backend::EventType::KeyDown, 'A');
      return;
    }
    // Lost for two passes, then ready to be reset.
    if (frame % 2 == 0) {
      InjectDeviceFault(DeviceCall::TestCooperativeLevel, D3DERR_DEVICELOST, 0, 2);
      ++resets;
    }
    if (frame % 2 == 1 && frame > 1)
      InjectDeviceFault(DeviceCall::TestCooperativeLevel, D3DERR_DEVICENOTRESET, 0, 1);
  };
  ExpectClosedCleanly(app->RunMessageLoop());
  EXPECT_EQ(app->frames, 60);
  EXPECT_EQ(resets, 29);  // frames 2, 4, ..., 58
  // Frames 3, 5, ..., 59 each bring one reset, which makes 29 restores, and Start's own makes 30.
  EXPECT_GE(app->Count("RestoreDeviceResources"), 30);
  // A lost device costs only the volatile resources. The managed ones are destroyed once, at the
  // end.
  EXPECT_EQ(app->Count("DestroyDeviceResources"), 1);
}

// Faults while running end the run through the close path, without a report.
TEST_F(DeviceFaultTest, AFailingResetOrRestoreAfterALostDeviceClosesCleanly) {
  struct Case {
    const char* what;
    DeviceCall call;
    HRESULT injected;
  };
  const Case cases[] = {
      {"reset out of memory", DeviceCall::Reset, E_OUTOFMEMORY},
      {"reset out of video memory", DeviceCall::Reset, D3DERR_OUTOFVIDEOMEMORY},
      {"restore cannot allocate", DeviceCall::CreateResource, E_OUTOFMEMORY},
      {"cooperation fails otherwise", DeviceCall::TestCooperativeLevel, D3DERR_DRIVERINTERNALERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_EQ(app->Start(Instance()), S_OK);
    // Injected from inside a frame because Start makes its own Reset and allocations, which an
    // earlier fault would hit instead.
    AtFrame(3, [&] {
      // Reset and restore are reached only when the device asks to be reset, so one such answer
      // leads there. The last case injects its own code into the same check and must not have it
      // masked.
      if (c.call != DeviceCall::TestCooperativeLevel)
        InjectDeviceFault(DeviceCall::TestCooperativeLevel, D3DERR_DEVICENOTRESET, 0, 1);
      InjectDeviceFault(c.call, c.injected);
    });
    const int exitCode = app->RunMessageLoop();
    // No frame is drawn after the failure.
    EXPECT_EQ(app->frames, 3);
    EXPECT_TRUE(Handled(WM_CLOSE));
    EXPECT_TRUE(BoxTexts().empty());
    ExpectClosedCleanly(exitCode);
    EXPECT_EQ(scene->texture, nullptr);
    EXPECT_EQ(scene->vertices, nullptr);
  }
}

// Every close trigger on the real device with real resources leaves nothing.
TEST_F(DeviceFaultTest, EachCloseTriggerLeavesNothingAlive) {
  const std::pair<const char*, std::function<void(DeviceFaultTest&)>> triggers[] = {
      {"key", [](DeviceFaultTest& t) { t.QueueInput(backend::EventType::KeyDown, 'A'); }},
      {"button",
       [](DeviceFaultTest& t) {
         t.QueueInput(backend::EventType::ButtonDown, 0, backend::MouseButton::Right);
       }},
      {"focus lost", [](DeviceFaultTest& t) { t.QueueInput(backend::EventType::FocusLost); }},
  };
  for (const auto& [name, fire] : triggers) {
    SCOPED_TRACE(name);
    TearDown();
    SetUp();
    ASSERT_EQ(app->Start(Instance()), S_OK);
    // The callback keeps its own copy of the trigger and runs later, from within the message loop.
    AtFrame(3, [&, fire = fire] { fire(*this); });
    ExpectClosedCleanly(app->RunMessageLoop());
    // The scene is not yet destroyed here, so the null texture is the work of the close path.
    EXPECT_EQ(scene->texture, nullptr);
  }
}

}  // namespace
}  // namespace vx::fake
