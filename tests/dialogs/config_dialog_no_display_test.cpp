// Without a display the configuration dialog cannot be shown: the program
// says so on standard error and ends with exit code 0.
#include <gtest/gtest.h>

#include "program_runner.h"
#include "temp_folder.h"

namespace {

TEST(ConfigDialogWithoutDisplay, SaysItNeedsOneAndEndsWithZero) {
  vx::test::TempFolder folder;
  vx::test::ChildProgram program(
      {VX_MIRRORSAVER, "/c"},
      {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME=" + folder / "c",
       "XDG_CONFIG_DIRS=" + folder / "e", "XDG_DATA_HOME=" + folder / "d",
       "LSAN_OPTIONS=suppressions=" VX_GTK_LEAKS},
      folder / "stderr");
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(program.Wait(60), 0);
  EXPECT_NE(program.Stderr().find("needs a graphical display"), std::string::npos)
      << program.Stderr();
  EXPECT_FALSE(vx::test::Exists(folder / "c/vexarel/registry"));  // nothing stored
}

}  // namespace
