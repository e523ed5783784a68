// The whole screensaver on the headless backend and the reference device:
// start-up on the sample media, frames, the close on a key press, the fault
// report for missing media, and geometric checks of what the mirror shows.
#include <backend/headless.h>
#include <d3d8/live_objects.h>
#include <d3dx8/math.h>
#include <framework/testing.h>
#include <gtest/gtest.h>
#include <resources/app_resources.h>
#include <scene/mirror_saver.h>
#include <shell/run_mode.h>
#include <shell/settings.h>
#include <win32/modules.h>
#include <win32/native.h>
#include <win32/testing.h>
#include <win32/window_testing.h>
#include <win32/windows.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

using vx::backend::Headless;
// These tests run CMirrorSaver from Start to the closing of its window on a headless display with
// a virtual clock, so time and input move only as a test says. SetUp must reset the windowing
// state, choose the settings folder, register the resources and set up the display before a test
// constructs the saver. A test then names its shape and picture with UseMedia, starts the saver,
// and renders single frames or runs the message loop. The results are read from the window's
// pixels, the device's view matrix, the recorded message boxes and the counts of live objects.
const std::string kMedia = std::string(VX_SOURCE_DIR) + "/media";
// 16 ms of virtual time for each idle turn of the message loop, about 62 turns per virtual second.
constexpr std::uint64_t kFrameNs = 16'000'000;

// The text is cut to fit the fixed settings buffer and is always terminated.
void Put(char* buffer, const std::string& text) {
  std::snprintf(buffer, SaverSettings::kBufferSize, "%s", text.c_str());
}

// A 64x64 picture: blue on the left half, red on the right, a green band
// across the middle rows.
void WriteHalvesPicture(const std::string& path) {
  std::vector<unsigned char> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 64, 0, 24, 0x20};
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      bool band = y >= 28 && y < 36;
      // The band only adds green, so it is blue plus green on the left and red plus green on the
      // right. Tests can therefore mask with 0xFF00FF to find the side and with 0x00FF00 to find
      // the band. Pixels are stored in the order blue, green, red.
      unsigned char b = x < 32 ? 255 : 0, g = band ? 255 : 0, r = x < 32 ? 0 : 255;
      tga.insert(tga.end(), {b, g, r});
    }
  }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<char*>(tga.data()), tga.size());
}

class MirrorSaverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::win32::testing::ResetWindowing();
    vx::win32::testing::ResetScreensaverState();
    // Must come before LoadSettings below, which then reads from this test's own folder and not
    // from settings left by an earlier run.
    vx::win32::testing::UseFolder(folder_.path());
    vx::win32::testing::UseVirtualClock(true);
    vx::win32::testing::SetVirtualNanoseconds(10'000'000'000ull);
    vx::framework::testing::ResetFrameworkState();
    // Registered under the same module handle that the tests hand to Start.
    vx::win32::RegisterResources(GetModuleHandleA(nullptr),
                                 &vx::resources::AppWindowResourceTable());
    vx::backend::DisplayInfo display = vx::backend::HeadlessBackend::DefaultDisplay();
    // With the menu bar (19 pixels) the full-screen client area is 320 x 240.
    display.desktop = {320, 259, 60, 22};
    display.modes.push_back(display.desktop);
    Headless().SetDisplays({display});
    CurrentRunMode = RunMode::Saver;
    LoadSettings();
    liveBefore_ = vx::LiveObjectCount();
  }
  void TearDown() override {
    // The hooks may hold references to a test's local variables, which are gone by now, so they
    // are removed before anything else is taken down.
    Headless().SetIdleHook(nullptr);
    Headless().SetPresentHook(nullptr);
    CurrentRunMode = RunMode::None;
    vx::win32::testing::UseVirtualClock(false);
    vx::win32::testing::ResetWindowing();
    vx::framework::testing::ResetFrameworkState();
    vx::win32::testing::UseFolder("");
  }

  void UseMedia(const std::string& shape, const std::string& picture) {
    Put(SaverSettings::MirrorShapeName, shape);
    Put(SaverSettings::PictureFileName, picture);
  }

  // Renders one frame at the pointer position (client pixels).
  std::vector<std::uint32_t> FrameAt(CMirrorSaver& app, int x, int y) {
    // ScreenToClient turns the screen's corner into client coordinates, which is the client area's
    // position negated. Subtracting it turns a client position into a screen position: if the
    // client area starts 19 pixels down, origin.y is -19 and client row 120 becomes screen row
    // 139.
    POINT origin{0, 0};
    ScreenToClient(app.window, &origin);
    Headless().SetPointer(x - origin.x, y - origin.y);
    vx::win32::testing::AdvanceVirtualNanoseconds(1000);
    EXPECT_EQ(app.RenderOneFrame(), S_OK);
    const auto* window = Headless().Window(vx::win32::NativeWindowOf(app.window));
    // A window that no longer exists gives an empty frame, so callers must check the size before
    // they index it.
    return window ? window->frame.pixels : std::vector<std::uint32_t>{};
  }

  vx::test::TempFolder folder_;
  long liveBefore_ = 0;
};

TEST_F(MirrorSaverTest, RunsOnTheSampleMediaAndClosesOnAKey) {
  UseMedia(kMedia + "/oval.x", kMedia + "/lake.jpg");
  {
    // The inner block destroys the saver before the live objects are counted below.
    CMirrorSaver app;
    ASSERT_EQ(app.Start(GetModuleHandleA(nullptr)), S_OK);
    EXPECT_TRUE(vx::win32::testing::GetScreensaverState().screenSaverRunning);
    const auto native = vx::win32::NativeWindowOf(app.window);
    int frames = 0;
    // The key goes in on exactly the fifth frame of the saver's own window; frames of other
    // windows are not counted.
    Headless().SetPresentHook([&](vx::backend::NativeWindow w) {
      if (w == native && ++frames == 5) {
        vx::backend::Event key;
        key.type = vx::backend::EventType::KeyDown;
        key.window = native;
        key.virtualKey = 'A';
        Headless().QueueEvent(key);
      }
    });
    // The clock is virtual, so without this step no time would pass between the frames of the
    // loop.
    Headless().SetIdleHook([](bool) {
      vx::win32::testing::AdvanceVirtualNanoseconds(kFrameNs);
      return true;
    });
    EXPECT_EQ(app.RunMessageLoop(), 0);
    // More than five is accepted, since further frames may be presented between queueing the key
    // and closing the window.
    EXPECT_GE(frames, 5);
    // Looked up by the native handle saved before the loop, because the window itself has been
    // destroyed.
    const auto* window = Headless().Window(native);
    EXPECT_EQ(window, nullptr) << "the window is gone";
    EXPECT_FALSE(vx::win32::testing::GetScreensaverState().screenSaverRunning);
  }
  EXPECT_EQ(vx::LiveObjectCount(), liveBefore_) << "a device object was left alive";
  EXPECT_EQ(vx::win32::testing::LiveWindowingObjects().Total(), 0u);
}

TEST_F(MirrorSaverTest, WithoutSettingsTheMediaFaultIsReportedAndStartFails) {
  // LoadSettings ran on an empty registry: the fallback texts are the names.
  ASSERT_STREQ(SaverSettings::MirrorShapeName, "Select a mirror shape first to run this program. ");
  {
    CMirrorSaver app;
    // The fallback sentences name no existing files, so loading the media fails and Start hands
    // that failure back after showing the message box.
    EXPECT_EQ(app.Start(GetModuleHandleA(nullptr)), MediaLoadFailed);
    const auto& boxes = Headless().MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text,
              "Could not load required picture or *.x files. Please re install and try "
              "again.\n\nThis sample will now exit.");
    EXPECT_EQ(boxes.back().caption, "Vexarel");
    EXPECT_EQ(boxes.back().style, 0x10u);
  }
  EXPECT_EQ(vx::LiveObjectCount(), liveBefore_);
  EXPECT_EQ(vx::win32::testing::LiveWindowingObjects().windows, 0u);
}

TEST_F(MirrorSaverTest, ThePointerAtTheCentreGivesAPureTranslation) {
  UseMedia(kMedia + "/oval.x", kMedia + "/tiles.tga");
  CMirrorSaver app;
  ASSERT_EQ(app.Start(GetModuleHandleA(nullptr)), S_OK);
  RECT client{};
  GetClientRect(app.window, &client);
  ASSERT_EQ(client.right, 320);
  ASSERT_EQ(client.bottom, 240);
  FrameAt(app, 160, 120);
  D3DMATRIX view;
  ASSERT_EQ(app.device->GetTransform(D3DTS_VIEW, &view), S_OK);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // This is the identity with 250 in the third column of the last row, where Direct3D keeps
      // the shift along z. The comparison is exact, so a pointer at the centre must add no
      // rotation at all, not even a rounding error.
      float expected = r == c ? 1.0f : (r == 3 && c == 2 ? 250.0f : 0.0f);
      EXPECT_EQ(view.m[r][c], expected) << "row " << r << " column " << c;
    }
  }
  // SendMessageA returns only after the message has been handled, so the window closes while app
  // still exists.
  SendMessageA(app.window, WM_CLOSE, 0, 0);
}

TEST_F(MirrorSaverTest, AFlatMirrorShowsThePictureCentreAndTurnsWithThePointer) {
  WriteHalvesPicture(folder_ / "halves.tga");
  UseMedia(std::string(VX_SOURCE_DIR) + "/tests/scene/fixtures/flat.x", folder_ / "halves.tga");
  CMirrorSaver app;
  ASSERT_EQ(app.Start(GetModuleHandleA(nullptr)), S_OK);
  // Frames are the whole back buffer, 320 x 259; its middle is (160, 129).
  auto colour = [](const std::vector<std::uint32_t>& frame, int x, int y) {
    // A frame that is too small reads as black instead of being indexed past its end. The mask
    // drops the top byte, so only red, green and blue are compared.
    return frame.size() < 320u * 259 ? 0u : frame[y * 320 + x] & 0xFFFFFF;
  };
  // Head-on, every normal is the view axis: the mirror shows the picture's
  // centre row, the green band, wherever it is.
  auto centred = FrameAt(app, 160, 120);
  EXPECT_EQ(colour(centred, 160, 129) & 0x00FF00, 0x00FF00u);
  // On a flat mirror all normals are equal, so two points on opposite sides of the middle must
  // pick the same spot of the picture.
  EXPECT_EQ(colour(centred, 150, 119), colour(centred, 170, 139));
  EXPECT_EQ(colour(centred, 0, 0), 0u) << "the background is cleared to black";

  // Pointer right: the mirror turns to face right and shows the right half
  // (red); pointer left: the left half (blue).
  auto right = FrameAt(app, 240, 120);
  // The pointer is 80 pixels to the right of the centre column 160, and below it is 80 pixels to
  // the left. Green is masked out because the row shown may still lie in the band.
  EXPECT_EQ(colour(right, 160, 129) & 0xFF00FF, 0xFF0000u);
  auto left = FrameAt(app, 80, 120);
  EXPECT_EQ(colour(left, 160, 129) & 0xFF00FF, 0x0000FFu);
  SendMessageA(app.window, WM_CLOSE, 0, 0);
}

TEST_F(MirrorSaverTest, TheSpinGrowsWithTimeAndSurvivesAReset) {
  UseMedia(kMedia + "/oval.x", kMedia + "/tiles.tga");
  CMirrorSaver app;
  ASSERT_EQ(app.Start(GetModuleHandleA(nullptr)), S_OK);
  // spinAngles is not a member of app, so the test measures the change and does not assume that
  // the angles start at zero.
  const float before = spinAngles[0];
  vx::win32::testing::AdvanceVirtualNanoseconds(500'000'000);
  ASSERT_EQ(app.RenderOneFrame(), S_OK);
  // Half a second at 0.5 radian per second gives 0.25; the tolerance leaves room for float
  // rounding.
  EXPECT_NEAR(spinAngles[0] - before, 0.25f, 1e-4) << "0.5 radian per second";
  const float spun = spinAngles[1];
  ASSERT_EQ(app.ResetDevice(), S_OK);
  vx::win32::testing::AdvanceVirtualNanoseconds(1'000'000);
  ASSERT_EQ(app.RenderOneFrame(), S_OK);
  // Only one millisecond passes after the reset, so angles that had started again from zero would
  // fall short of the earlier value.
  EXPECT_GT(spinAngles[1], spun) << "the spin goes on from where it was";
  SendMessageA(app.window, WM_CLOSE, 0, 0);
}

}  // namespace
