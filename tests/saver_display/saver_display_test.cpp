// mirrorsaver /s on the test X server: it shows the spinning mirror, ignores
// the pointer's motion, ends on a key, a click or a loss of focus, and shows
// its error box when the media are missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "focus_thief.h"
#include "saver_process.h"
#include "temp_folder.h"
#include "x_server.h"

namespace vx::test {
namespace {

const std::string kMedia = std::string(VX_SOURCE_DIR) + "/media/";

void Sleep(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

class SaverDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Connected()) GTEST_SKIP() << "no display can be reached";
    Store(kMedia + "wobble.x", kMedia + "lake.jpg");
  }

  void Store(const std::string& shape, const std::string& picture) {
    ASSERT_EQ(RunWithFolder(std::string(VX_SAVERSETTINGS) + " --shape '" + shape + "' --picture '" +
                                picture + "'",
                            folder_.path()),
              0);
  }
  // Stores media that do not exist, starts the program and waits for its
  // error box: the box's window, or empty when none appeared.
  std::string StartWithMissingMedia();
  void Start() {
    saver_ = std::make_unique<SaverProcess>(VX_MIRRORSAVER, std::vector<std::string>{"/s"},
                                            folder_.path());
  }
  std::vector<std::uint32_t> Screen() { return x_.Grab(0, 0, x_.ScreenWidth(), x_.ScreenHeight()); }
  static std::size_t Lit(const std::vector<std::uint32_t>& pixels) {
    std::size_t lit = 0;
    for (std::uint32_t p : pixels) lit += (p & 0xFFFFFF) != 0;
    return lit;
  }
  // Waits until the mirror covers a part of the screen.
  bool WaitForMirror() {
    for (int i = 0; i < 150 && saver_->Running(); ++i) {
      auto pixels = Screen();
      if (!pixels.empty() && Lit(pixels) > pixels.size() / 50) return true;
      Sleep(0.1);
    }
    return false;
  }

  XServer x_;
  TempFolder folder_;
  std::unique_ptr<SaverProcess> saver_;
};

TEST_F(SaverDisplayTest, ShowsASpinningMirrorAndEndsOnAKeyButNotOnMotion) {
  Start();
  ASSERT_TRUE(WaitForMirror()) << "no mirror on the screen";
  auto first = Screen();
  // The picture's colours: the lake's warm sky is reflected, in many shades.
  std::set<std::uint32_t> colours;
  std::size_t warm = 0;
  for (std::uint32_t p : first) {
    colours.insert(p & 0xFFFFFF);
    int r = (p >> 16) & 0xFF, b = p & 0xFF;
    warm += r > 150 && r > b + 40;
  }
  EXPECT_GT(colours.size(), 200u) << "a uniform colour is not a mirror";
  EXPECT_GT(warm, first.size() / 200) << "the picture's colours are missing";

  Sleep(1.0);
  auto second = Screen();
  ASSERT_EQ(first.size(), second.size());
  std::size_t changed = 0;
  for (std::size_t i = 0; i < first.size(); ++i) changed += first[i] != second[i];
  EXPECT_GT(changed, first.size() / 100) << "the mirror does not spin";

  Xdotool("mousemove 100 100");
  Xdotool("mousemove 900 500");
  Sleep(0.5);
  EXPECT_TRUE(saver_->Running()) << "moving the pointer must not end the screensaver";

  const auto pressed = std::chrono::steady_clock::now();
  Xdotool("key a");
  EXPECT_EQ(saver_->Wait(5), 0);
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
  // It ends within a second when the machine is idle; the margin keeps a
  // loaded test machine (parallel tests sharing the cores) from failing it.
  EXPECT_LT(took, 2.0) << "a key press ends it promptly";
}

TEST_F(SaverDisplayTest, AClickEndsIt) {
  Start();
  ASSERT_TRUE(WaitForMirror());
  Xdotool("click 1");
  EXPECT_EQ(saver_->Wait(5), 0);
}

// With the hardware device turned off the framework falls back to the
// reference device, and the mirror still shows.
TEST_F(SaverDisplayTest, WithoutTheHardwareDeviceTheReferenceDeviceShowsTheMirror) {
  setenv("VEXAREL_DEVICE", "ref", 1);
  Start();
  unsetenv("VEXAREL_DEVICE");
  ASSERT_TRUE(WaitForMirror()) << "no mirror on the screen";
  Xdotool("key a");
  EXPECT_EQ(saver_->Wait(5), 0);
}

TEST_F(SaverDisplayTest, AnotherWindowTakingTheFocusEndsIt) {
  Start();
  ASSERT_TRUE(WaitForMirror());
  FocusThief thief;
  ASSERT_TRUE(thief.Ok());
  EXPECT_EQ(saver_->Wait(5), 0);
}

// The X window of the error box: titled with the caption, larger than the
// screensaver's own small start-up window of the same title.
std::string ErrorBoxWindow() {
  std::unique_ptr<FILE, int (*)(FILE*)> list(::popen("timeout 20 xwininfo -root -tree", "r"),
                                             ::pclose);
  char line[512];
  while (list && std::fgets(line, sizeof line, list.get())) {
    std::string text = line;
    if (text.find("\"Vexarel\"") == std::string::npos) continue;
    int width = 0, height = 0;
    auto geometry = text.find(")  ");
    if (geometry == std::string::npos ||
        std::sscanf(text.c_str() + geometry + 3, "%dx%d", &width, &height) != 2) {
      continue;
    }
    if (width >= 150 && height >= 60)
      return text.substr(text.find("0x"), text.find(' ', text.find("0x")) - text.find("0x"));
  }
  return {};
}

std::string SaverDisplayTest::StartWithMissingMedia() {
  Store("/nonexistent/shape.x", "/nonexistent/picture.jpg");
  Start();
  std::string box;
  for (int i = 0; i < 150 && box.empty() && saver_->Running(); ++i, Sleep(0.1))
    box = ErrorBoxWindow();
  return box;
}

TEST_F(SaverDisplayTest, MissingMediaShowTheErrorBoxAndDismissingItEndsTheProgram) {
  const std::string box = StartWithMissingMedia();
  ASSERT_FALSE(box.empty()) << "no error box appeared";
  EXPECT_TRUE(saver_->Running()) << "the box waits for its answer";
  for (int i = 0; i < 50 && saver_->Running(); ++i, Sleep(0.2))
    Xdotool("key --window " + box + " Return");
  EXPECT_EQ(saver_->Wait(5), 0);
}

// The box is drawn by a child process; killing the program must not leave it
// on the screen.
TEST_F(SaverDisplayTest, KillingTheProgramTakesItsErrorBoxAlong) {
  std::string box = StartWithMissingMedia();
  ASSERT_FALSE(box.empty()) << "no error box appeared";
  saver_->Kill();
  for (int i = 0; i < 50 && !box.empty(); ++i, Sleep(0.1)) box = ErrorBoxWindow();
  EXPECT_TRUE(box.empty()) << "the error box outlived the program";
}

}  // namespace
}  // namespace vx::test
