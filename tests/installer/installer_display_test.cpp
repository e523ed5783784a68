// saverinstall on the test X server: its question box appears, and accepting
// installs the carried program.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "saver_process.h"
#include "temp_folder.h"
#include "x_server.h"

namespace vx::test {
namespace {

// The X window titled "Install" (the installer's boxes), or "".
std::string InstallBox() {
  std::unique_ptr<FILE, int (*)(FILE*)> list(::popen("xwininfo -root -tree", "r"), ::pclose);
  char line[512];
  while (list && std::fgets(line, sizeof line, list.get())) {
    std::string text = line;
    auto id = text.find("0x");
    if (text.find("\"Install\"") != std::string::npos && id != std::string::npos)
      return text.substr(id, text.find(' ', id) - id);
  }
  return {};
}

TEST(InstallerDisplayTest, ShowsItsQuestionAndAcceptingInstalls) {
  XServer x;
  if (!x.Connected()) GTEST_SKIP() << "no display can be reached";
  TempFolder folder;
  SaverProcess installer(VX_SAVERINSTALL, {}, folder.path());
  // First the question, then the confirmation: Enter takes each box's OK.
  int answered = 0;
  for (int i = 0; i < 300 && installer.Running(); ++i) {
    std::string box = InstallBox();
    if (!box.empty()) {
      Xdotool("key --window " + box + " Return");
      ++answered;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(installer.Wait(10), 0);
  EXPECT_GE(answered, 2);
  EXPECT_EQ(ReadFile(folder / "data/vexarel/pellow.scr"), ReadFile(VX_CARRIED_PROGRAM));
  EXPECT_NE(ReadFile(folder / "data/vexarel/system.ini").find("SCRNSAVE.EXE="), std::string::npos);
}

}  // namespace
}  // namespace vx::test
