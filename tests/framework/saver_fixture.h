// The screensaver scenario on the headless backend: a recording scene over a
// scripted Direct3D object (or the real one), the program's resources, the
// virtual clock moving 16 ms whenever the program looks for input, and the
// password prompt answered by the test.
#pragma once

#include <backend/headless.h>
#include <d3d8/live_objects.h>
#include <framework/app_timer.h>
#include <framework/testing.h>
#include <gtest/gtest.h>
#include <resources/app_resources.h>
#include <shell/run_mode.h>
#include <win32/native.h>
#include <win32/testing.h>
#include <win32/win32.h>
#include <win32/window_testing.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "fake_direct3d.h"
#include "recording_scene.h"

namespace vx::fake {

// What the password prompt does while it is up; it answers 1 when unset.
inline std::function<int(HWND)>& PasswordPrompt() {
  static std::function<int(HWND)> prompt;
  return prompt;
}

inline FakeScript*& ScriptInUse() {
  static FakeScript* script = nullptr;
  return script;
}

inline IDirect3D8* CreateScriptedDirect3D(UINT) {
  return CreateFakeDirect3D(*ScriptInUse());
}

constexpr std::uint64_t FrameNs = 16'000'000;

class SaverTest : public ::testing::Test {
 public:
  void SetUp() override {
    win32::testing::ResetWindowing();
    win32::testing::ResetScreensaverState();
    win32::testing::SetWindows95Family(false);
    win32::testing::UseVirtualClock(true);
    win32::testing::SetVirtualNanoseconds(10'000'000'000ull);
    framework::testing::ResetFrameworkState();
    static const bool registered = [] {
      win32::RegisterResources(GetModuleHandleA(nullptr), &resources::AppWindowResourceTable());
      return true;
    }();
    (void)registered;
    CurrentRunMode = RunMode::Saver;
    FakeAdapter adapter = OrdinaryAdapter();
    adapter.desktop = Mode(1280, 720, D3DFMT_X8R8G8B8);
    adapter.modes.push_back(Mode(1280, 720, D3DFMT_X8R8G8B8));
    script.adapters = {adapter};
    ScriptInUse() = &script;
    framework::testing::SetDirect3DFactory(CreateScriptedDirect3D);
    // A loop that never ends would hang the test; this one fails it instead.
    headless().SetIdleHook([looks = 0](bool) mutable {
      win32::testing::AdvanceVirtualNanoseconds(FrameNs);
      if (++looks == 20000) PostQuitMessage(99);
      return true;
    });
    PasswordPrompt() = nullptr;
    liveBefore = LiveObjectCount();
    app = std::make_unique<RecordingScene>();
  }

  void TearDown() override {
    app.reset();
    framework::testing::SetDirect3DFactory(nullptr);
    PasswordPrompt() = nullptr;
    CurrentRunMode = RunMode::None;
    win32::testing::SetWindows95Family(false);
    win32::testing::UseVirtualClock(false);
    win32::testing::ResetWindowing();
    framework::testing::ResetFrameworkState();
  }

  static backend::HeadlessBackend& headless() { return backend::Headless(); }
  static HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

  // Runs `act` at frame `at` (once), on top of what runs already.
  void AtFrame(int at, std::function<void()> act) {
    auto previous = app->onFrame;
    app->onFrame = [previous, at, act](int frame) {
      if (previous) previous(frame);
      if (frame == at) act();
    };
  }

  void QueueInput(backend::EventType type, UINT virtualKey = 0,
                  backend::MouseButton button = backend::MouseButton::Left) {
    backend::Event e;
    e.type = type;
    e.window = win32::NativeWindowOf(app->window);
    e.virtualKey = virtualKey;
    e.button = button;
    e.x = 5;
    e.y = 5;
    headless().QueueEvent(e);
  }

  bool Handled(UINT message) const {
    return std::find(app->messages.begin(), app->messages.end(), message) != app->messages.end();
  }
  // Position of the first `message` in the recorded messages, -1 when absent.
  int FirstAt(UINT message, int from = 0) const {
    for (std::size_t i = static_cast<std::size_t>(from); i < app->messages.size(); ++i) {
      if (app->messages[i] == message) return static_cast<int>(i);
    }
    return -1;
  }

  // After a completed close: the loop's code, nothing alive, the system told.
  void ExpectClosedCleanly(int exitCode) {
    EXPECT_EQ(exitCode, 0);
    EXPECT_FALSE(IsWindow(app->window));
    EXPECT_EQ(app->device, nullptr);
    EXPECT_EQ(app->direct3d, nullptr);
    EXPECT_EQ(LiveObjectCount(), liveBefore);
    const win32::testing::WindowingCounts counts = win32::testing::LiveWindowingObjects();
    EXPECT_EQ(counts.windows, 0u);
    EXPECT_EQ(counts.menus, 0u);
    EXPECT_EQ(counts.gdiObjects, 0u);
    EXPECT_EQ(counts.deviceContexts, 0u);
    const win32::testing::ScreensaverState state = win32::testing::GetScreensaverState();
    EXPECT_FALSE(state.screenSaverRunning);
    EXPECT_TRUE(state.screenSaveActive);
    EXPECT_EQ(app->Count("TeardownScene"), 1);
  }

  FakeScript script;
  long liveBefore = 0;
  std::unique_ptr<RecordingScene> app;
};

}  // namespace vx::fake
