// vexarel on the test X server: it draws into a window it is given and
// follows its size, input to that window leaves it running, SIGTERM ends it
// at once and cleanly; in a window of its own q, Escape and closing end it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "child_process.h"
#include "vexarel_runner.h"
#include "x_display.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kBackground = 0x2040C0;  // a colour the mirror scene never shows

std::string Hex(unsigned long id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", id);
  return text;
}

int Xdotool(const std::string& arguments) {
  const std::string command = "timeout 20 xdotool " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class VexarelWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Connected()) GTEST_SKIP() << "no X display";
  }

  // Waits until the whole window shows a frame: no background left, the
  // mirror drawn around the centre.
  bool WaitForMirror(unsigned long window, int width, int height, Extent& extent,
                     std::chrono::milliseconds limit = 30s) {
    return Eventually(
        [&] {
          const Picture picture = x_.Grab(window);
          if (picture.width != width || picture.height != height) return false;
          if (CountColour(picture, kBackground) != 0) return false;
          extent = DrawnExtent(picture, kBackground);
          const int cx = (extent.left + extent.right) / 2, cy = (extent.top + extent.bottom) / 2;
          return extent.count > width * height / 20 && std::abs(cx - width / 2) <= 6 &&
                 std::abs(cy - height / 2) <= 6;
        },
        limit);
  }

  XDisplay x_;
};

// On the device the program picks (the OpenGL one where it can) and on the reference device.
class VexarelDeviceTest : public VexarelWindowTest,
                          public testing::WithParamInterface<const char*> {};

TEST_P(VexarelDeviceTest, DrawsIntoTheGivenWindowFollowsItsSizeAndEndsOnSigterm) {
  const unsigned long window = x_.CreateWindow(20, 20, 320, 240, kBackground);
  ASSERT_NE(window, 0u);
  ChildProcess vexarel;
  ASSERT_TRUE(StartVexarel(vexarel, {"--window-id", Hex(window)}, "", GetParam()));

  Extent before;
  ASSERT_TRUE(WaitForMirror(window, 320, 240, before)) << "no mirror in the window";
  EXPECT_TRUE(vexarel.Running());
  // The sphere fills a good part of the height and is as wide as it is high.
  EXPECT_GT(before.Height(), 60);
  EXPECT_NEAR(before.Width(), before.Height(), before.Height() * 0.1);

  // Wider: the picture is drawn at the new size, not stretched. The field of
  // view is vertical, so the sphere keeps its size and moves to the new centre.
  x_.Resize(window, 560, 240);
  Extent wider;
  ASSERT_TRUE(WaitForMirror(window, 560, 240, wider)) << "the picture did not follow the size";
  EXPECT_NEAR(wider.Height(), before.Height(), before.Height() * 0.1);
  EXPECT_NEAR(wider.Width(), wider.Height(), wider.Height() * 0.1);

  // Taller: the sphere grows with the height.
  // (Sizes stay within a 640x480 screen, so the whole window can be read back.)
  x_.Resize(window, 320, 420);
  Extent taller;
  ASSERT_TRUE(WaitForMirror(window, 320, 420, taller));
  EXPECT_NEAR(taller.Height(), before.Height() * 1.75, before.Height() * 0.15);

  vexarel.Signal(SIGTERM);
  const auto exit = vexarel.WaitExit(1000ms);
  ASSERT_TRUE(exit.has_value()) << "still running a second after SIGTERM";
  EXPECT_EQ(*exit, 0);
  x_.Destroy(window);
}

INSTANTIATE_TEST_SUITE_P(Devices, VexarelDeviceTest, testing::Values("", "ref"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).empty() ? "Chosen" : "Reference";
                         });

TEST_F(VexarelWindowTest, TheDaemonsWindowVariableWinsOverRootAndInputDoesNotEndIt) {
  const unsigned long window = x_.CreateWindow(100, 80, 300, 200, kBackground);
  ASSERT_NE(window, 0u);
  ChildProcess vexarel;
  // As XScreenSaver starts its programs: --root, and its window in the
  // environment (here in decimal).
  ASSERT_TRUE(StartVexarel(vexarel, {"-root"}, std::to_string(window)));
  Extent extent;
  ASSERT_TRUE(WaitForMirror(window, 300, 200, extent));

  // Keys, buttons and motion over the window are the daemon's business.
  EXPECT_EQ(
      Xdotool("mousemove 250 180 click 1 click 3 key q key Escape key space mousemove 120 90"), 0);
  const Picture afterInput = x_.Grab(window);
  // It goes on drawing: the spinning mirror shows another reflection soon.
  EXPECT_TRUE(Eventually([&] { return x_.Grab(window).pixels != afterInput.pixels; }, 10s));
  EXPECT_TRUE(vexarel.Running());

  vexarel.Signal(SIGTERM);
  const auto exit = vexarel.WaitExit(1000ms);
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(*exit, 0);
  x_.Destroy(window);
}

TEST_F(VexarelWindowTest, ItsOwnWindowEndsOnQEscapeAndClosing) {
  for (const std::string ending : {"q", "Escape", "close"}) {
    SCOPED_TRACE(ending);
    ChildProcess vexarel;
    ASSERT_TRUE(StartVexarel(vexarel, {}));
    unsigned long window = 0;
    ASSERT_TRUE(Eventually([&] { return (window = x_.FindTopLevel("Vexarel")) != 0; }, 30s));
    // Drawing has begun: the window holds the mirror.
    ASSERT_TRUE(Eventually([&] { return DrawnExtent(x_.Grab(window), kBackground).count > 100; }));
    EXPECT_TRUE(vexarel.Running());
    if (ending == "close") {
      x_.SendCloseRequest(window);
    } else {
      EXPECT_EQ(Xdotool("windowfocus " + std::to_string(window) + " key " + ending), 0);
    }
    const auto exit = vexarel.WaitExit(10s);
    ASSERT_TRUE(exit.has_value()) << "still running after " << ending;
    EXPECT_EQ(*exit, 0);
  }
}

TEST_F(VexarelWindowTest, LeavesTheDesktopsOwnScreensaverAlone) {
  const int previous = x_.ServerSaverTimeout();
  ChildProcess vexarel;
  ASSERT_TRUE(StartVexarel(vexarel, {}));
  unsigned long window = 0;
  ASSERT_TRUE(Eventually([&] { return (window = x_.FindTopLevel("Vexarel")) != 0; }, 30s));
  ASSERT_TRUE(Eventually([&] { return DrawnExtent(x_.Grab(window), kBackground).count > 100; }));
  // While it draws, the server's own screensaver still comes after its timeout.
  x_.SetServerSaverTimeout(1);
  const bool started = Eventually([&] { return x_.ServerSaverOn(); }, 15s);
  x_.SetServerSaverTimeout(previous);
  EXPECT_TRUE(started) << "the desktop's screensaver was held off";
  EXPECT_TRUE(vexarel.Running());
  vexarel.Signal(SIGTERM);
  EXPECT_EQ(vexarel.WaitExit(1000ms), std::optional<int>(0));
}

TEST_F(VexarelWindowTest, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> arguments;
    std::string daemonWindow;
  };
  const Case cases[] = {
      {{"--window-id", "0x7ffffff0"}, ""},  // no such window
      {{"--window-id", "12abc"}, ""},
      {{"--frobnicate"}, ""},
      {{"--root"}, "not-a-window"},
      {{"--shape", std::string(300, 'x') + ".x"}, ""},  // longer than the settings keep
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front() + " " + c.daemonWindow);
    ChildProcess vexarel;
    ASSERT_TRUE(StartVexarel(vexarel, c.arguments, c.daemonWindow));
    const auto exit = vexarel.WaitExit(20s);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(*exit, 1);
  }
}

}  // namespace
}  // namespace vx::test
