// The configuration dialog of the built program on a real (virtual) display:
// it shows its window, keys typed into it are stored, Escape stores nothing,
// and Browse opens GTK's file chooser with its title.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "program_runner.h"
#include "temp_folder.h"
#include "win32/registry.h"
#include "win32/testing.h"

namespace {

constexpr int kSeconds = 60;  // generous: a loaded machine and a sanitizer build

class ConfigDialogDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display (run through scripts/with-display.sh)";
  }
  void TearDown() override { vx::win32::testing::UseFolder(""); }

  // The program with its settings in this test's folder.
  vx::test::ChildProgram Start(const std::string& switches) {
    return vx::test::ChildProgram(
        {VX_MIRRORSAVER, switches},
        {"XDG_CONFIG_HOME=" + folder / "config", "XDG_CONFIG_DIRS=" + folder / "etc",
         "XDG_DATA_HOME=" + folder / "data", "NO_AT_BRIDGE=1", "GDK_BACKEND=x11",
         "LSAN_OPTIONS=suppressions=" VX_GTK_LEAKS},
        folder / "stderr");
  }

  // Focuses the window and sends keys as a user would type them.
  static void Keys(const std::string& window, const std::string& xdotoolArgs) {
    bool ok = false;
    vx::test::RunCommand("timeout " + std::to_string(kSeconds) + " xdotool windowfocus --sync " +
                             window + " " + xdotoolArgs,
                         ok);
    EXPECT_TRUE(ok) << xdotoolArgs;
  }

  std::string Stored(const char* name) {
    vx::win32::testing::UseFolder(folder / "config/vexarel");
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "Vexarel", 0, KEY_READ, &key) != ERROR_SUCCESS) {
      return "absent";
    }
    char data[512] = {};
    DWORD size = sizeof(data) - 1;
    LONG r = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? std::string(data) : "absent";
  }

  vx::test::TempFolder folder;
};

TEST_F(ConfigDialogDisplayTest, ShowsTheDialogAndStoresTwoTypedNamesOnEnter) {
  vx::test::ChildProgram program = Start("/c");
  ASSERT_TRUE(program.Started());
  std::string window = vx::test::WaitForWindow("Vexarel Screensaver", kSeconds);
  ASSERT_FALSE(window.empty()) << program.Stderr();

  bool ok = false;
  std::string geometry = vx::test::RunCommand("xdotool getwindowgeometry --shell " + window, ok);
  EXPECT_TRUE(ok);
  // 327 dialog units at a sans-serif 8 points: several hundred pixels wide.
  std::size_t at = geometry.find("WIDTH=");
  ASSERT_NE(at, std::string::npos) << geometry;
  int width = std::atoi(geometry.c_str() + at + 6);
  EXPECT_GT(width, 400);
  EXPECT_LT(width, 900);
  if (const char* shot = std::getenv("VX_DIALOG_SCREENSHOT")) {
    vx::test::RunCommand("sleep 1; import -window " + window + " '" + shot + "'", ok);
  }

  // The focus starts on OK; tab order is template order: Cancel, the picture
  // field, its Browse button, the shape field.
  Keys(window, "key --delay 100 Tab Tab ctrl+a type --delay 30 '/pictures/typed lake.jpg'");
  Keys(window, "key --delay 100 Tab Tab ctrl+a type --delay 30 'typed-shape.x'");
  Keys(window, "key Return");
  EXPECT_EQ(program.Wait(kSeconds), 0) << program.Stderr();
  EXPECT_EQ(Stored("PictureFileName"), "/pictures/typed lake.jpg");
  EXPECT_EQ(Stored("MirrorShapeName"), "typed-shape.x");
}

TEST_F(ConfigDialogDisplayTest, EscapeStoresNothing) {
  vx::test::ChildProgram program = Start("/c");
  std::string window = vx::test::WaitForWindow("Vexarel Screensaver", kSeconds);
  ASSERT_FALSE(window.empty()) << program.Stderr();
  Keys(window, "key --delay 100 Tab Tab ctrl+a type 'not stored.jpg'");
  Keys(window, "key Escape");
  EXPECT_EQ(program.Wait(kSeconds), 0) << program.Stderr();
  EXPECT_EQ(Stored("PictureFileName"), "absent");
  EXPECT_EQ(Stored("MirrorShapeName"), "absent");
}

TEST_F(ConfigDialogDisplayTest, BrowseOpensTheFileChooserWithItsTitle) {
  vx::test::ChildProgram program = Start("/c");
  std::string window = vx::test::WaitForWindow("Vexarel Screensaver", kSeconds);
  ASSERT_FALSE(window.empty()) << program.Stderr();
  Keys(window, "key --delay 100 Tab Tab Tab space");  // the picture's Browse button
  std::string chooser = vx::test::WaitForWindow("Open picture file for reflection.", kSeconds);
  ASSERT_FALSE(chooser.empty()) << program.Stderr();
  Keys(chooser, "key Escape");
  EXPECT_TRUE(vx::test::WaitForWindow("Vexarel Screensaver", kSeconds) == window);
  Keys(window, "key Escape");
  EXPECT_EQ(program.Wait(kSeconds), 0) << program.Stderr();
  EXPECT_EQ(Stored("PictureFileName"), "absent");
}

}  // namespace
