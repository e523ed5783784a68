// The fault texts and the error report: the box's text, caption and style,
// the screensaver-running switch before the box, the close request after it.
#include <backend/headless.h>
#include <framework/app_fault.h>
#include <framework/testing.h>
#include <gtest/gtest.h>
#include <shell/run_mode.h>
#include <win32/testing.h>
#include <win32/win32.h>

#include <string>

#include "recording_scene.h"

namespace {

using vx::fake::RecordingScene;

// Runs ReportError on a recording scene and checks the message box that the headless backend
// stores. A table pairs result codes with their texts, while the other tests look at what happens
// around the box. They learn the order of events from a message box hook, which looks at the
// screensaver state or the window messages at the moment of the box. Run mode, backend and
// framework state are shared by the whole process, so the fixture sets them before each test and
// puts most of them back afterwards.
const std::string Suffix = "\n\nThis sample will now exit.";
const std::string Help = "https://wiki.debian.org/GraphicsCard";

// The text is kept without the closing sentence; the test appends Suffix before it compares.
struct ReportCase {
  HRESULT code;
  std::string text;
};

// The last four rows share the generic text: a code without a text of its own falls back to it,
// and even S_OK is reported that way.
const ReportCase reportCases[] = {
    {Direct3DUnavailable,
     "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX "
     "8.0 or later version is correctly installed on your\nsystem.\nYou can download DirectX 8.0 "
     "at " +
         Help},
    {NoUsableDevice,
     "Could not find any compatible Direct3D\nDevice. This screensaver requires fast 3D graphics "
     "card.\nlike: NVIDIA GeForce series, ATI Radeon and Matrox G400 and etc...\nYou can "
     "download DirectX 8.0 at " +
         Help},
    {DesktopModeUnsupported,
     "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease "
     "change your desktop settings to a\n16, 24 or 32-bit display mode and re-run this\n"
     "screensaver. If that doesn't work lower the resolution."},
    {MediaLoadFailed,
     "Could not load required picture or *.x files. Please re install and try again."},
    {E_OUTOFMEMORY, "Not enough memory."},
    {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
    {E_FAIL, "Generic application error.\nDirectX8.0 Error."},
    {static_cast<HRESULT>(0x82000002u), "Generic application error.\nDirectX8.0 Error."},
    {D3DERR_NOTAVAILABLE, "Generic application error.\nDirectX8.0 Error."},
    {S_OK, "Generic application error.\nDirectX8.0 Error."},
};

// Tests start in saver mode, and those about another mode set it themselves before they report.
class ReportErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::backend::Headless().Reset();
    vx::win32::testing::ResetScreensaverState();
    vx::framework::testing::ResetFrameworkState();
    CurrentRunMode = RunMode::Saver;
  }
  void TearDown() override {
    CurrentRunMode = RunMode{0};
    vx::win32::testing::ResetScreensaverState();
    vx::framework::testing::ResetFrameworkState();
  }
  vx::backend::HeadlessBackend& headless = vx::backend::Headless();
};

TEST_F(ReportErrorTest, ShowsEachCodesTextWithTheSuffixAndReturnsTheCode) {
  for (const ReportCase& c : reportCases) {
    SCOPED_TRACE(testing::Message() << std::hex << "code 0x" << static_cast<std::uint32_t>(c.code));
    // The scene is new for each code, but the headless backend keeps the boxes of earlier rows.
    // The count is therefore compared with the one taken just before the call.
    RecordingScene app;
    app.windowTitle = "Vexarel";
    const std::size_t before = headless.MessageBoxes().size();
    EXPECT_EQ(app.ReportError(c.code), c.code);
    ASSERT_EQ(headless.MessageBoxes().size(), before + 1);
    const vx::backend::MessageBoxRecord& box = headless.MessageBoxes().back();
    EXPECT_EQ(box.text, c.text + Suffix);
    // The comparison is strict, which leaves room for a terminating zero within the capacity.
    EXPECT_LT(box.text.size(), FaultReportCapacity);
    EXPECT_EQ(box.caption, "Vexarel");
    EXPECT_EQ(box.style, MB_ICONERROR | MB_OK);
  }
}

TEST_F(ReportErrorTest, InSaverModeTheSystemHearsTheSaverStoppedBeforeTheBox) {
  RecordingScene app;
  vx::win32::testing::ScreensaverState duringBox;
  // The state is copied inside the hook, because a reading after ReportError returns could not
  // tell whether the switch came before or after the box.
  headless.SetMessageBoxHook([&](const vx::backend::MessageBoxRecord&) {
    duringBox = vx::win32::testing::GetScreensaverState();
  });
  BOOL previous = FALSE;
  // The saver is marked as running first, so that the change to false has something to undo.
  SystemParametersInfoA(SPI_SCREENSAVERRUNNING, TRUE, &previous, 0);
  app.ReportError(NoUsableDevice);
  EXPECT_FALSE(duringBox.screenSaverRunning);
  // No window yet: nothing is asked to close.
  EXPECT_TRUE(app.messages.empty());
}

TEST_F(ReportErrorTest, OutsideSaverModeTheRunningStateIsLeftAlone) {
  CurrentRunMode = RunMode::Configure;
  RecordingScene app;
  BOOL previous = FALSE;
  // The same starting state as in the saver mode test; here it has to survive the report.
  SystemParametersInfoA(SPI_SCREENSAVERRUNNING, TRUE, &previous, 0);
  app.ReportError(E_FAIL);
  EXPECT_TRUE(vx::win32::testing::GetScreensaverState().screenSaverRunning);
}

TEST_F(ReportErrorTest, AWindowIsAskedToCloseAfterTheBox) {
  CurrentRunMode = RunMode::Configure;  // the close then takes the default path
  RecordingScene app;
  // The caption is expected to be the title held when the report is made, and not the window's own
  // text, which is "w".
  app.windowTitle = "Caption of the moment";
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = AppWindowProc;
  windowClass.lpszClassName = "Report Test Window";
  RegisterClassA(&windowClass);
  app.window = CreateWindowExA(0, "Report Test Window", "w", WS_POPUP, 0, 0, 20, 20, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(app.window, nullptr);
  bool closedBeforeBox = false;
  headless.SetMessageBoxHook([&](const vx::backend::MessageBoxRecord&) {
    // The results are gathered with |= so that a later message cannot clear a close already seen.
    for (UINT m : app.messages) closedBeforeBox |= m == WM_CLOSE;
  });
  // Creating the window already sends it messages. Without this clear, the first entry checked
  // below would be one of those and not the close request.
  app.messages.clear();
  app.ReportError(MediaLoadFailed);
  EXPECT_FALSE(closedBeforeBox);
  ASSERT_FALSE(app.messages.empty());
  EXPECT_EQ(app.messages.front(), WM_CLOSE);
  EXPECT_FALSE(IsWindow(app.window));  // the default close destroyed it
  EXPECT_EQ(headless.MessageBoxes().back().caption, "Caption of the moment");
  // A class can be unregistered only once its windows are gone, so this comes after the close has
  // destroyed the window.
  UnregisterClassA("Report Test Window", nullptr);
}

}  // namespace
