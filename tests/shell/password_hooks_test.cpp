// The password hooks with fake system modules in the test's modules/ folder.
// Built three times: with both modules, with modules lacking the functions,
// and without modules.
#include "shell/password_hooks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "win32/testing.h"

namespace {

// These tests call the password hooks and read what the fake modules wrote to a log file: their
// loading, their calls and their unloading, in order. SetUp names the log in the environment,
// where the modules look it up, and TakeEvents reads and empties it. The build decides which group
// of tests is compiled, to match the modules that are present.
HWND Window(LONG_PTR n) {
  return reinterpret_cast<HWND>(n);
}

class HooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VX_FAKE_MODULE_LOG", log.c_str(), 1);
    ::unsetenv("VX_FAKE_PASSWORD_ANSWER");
  }
  void TearDown() override {
    vx::win32::testing::SetWindows95Family(false);
    ::unsetenv("VX_FAKE_MODULE_LOG");
  }

  // What the fake modules did since the last call.
  std::vector<std::string> TakeEvents() {
    std::istringstream in(vx::test::ReadFile(log));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Emptied after reading, so that the next call returns only newer events.
    vx::test::WriteFile(log, "");
    return lines;
  }

  vx::test::TempFolder folder;
  // Declared after folder because its initial value is built from it.
  std::string log = folder / "events";
};

using Events = std::vector<std::string>;

TEST_F(HooksTest, TheNtFamilyLoadsNothingAndAllowsTheClose) {
  EXPECT_EQ(VerifySaverPassword(Window(0x1234)), 1);
  EXPECT_EQ(TakeEvents(), Events{});
}

#if defined(VX_HOOKS_SETUP_FULL)

TEST_F(HooksTest, The95FamilyPassesTheModulesAnswerThroughAndFreesIt) {
  vx::win32::testing::SetWindows95Family(true);
  // The values 5 and -1 show that the answer is handed on unchanged and not reduced to 0 or 1.
  for (int answer : {0, 1, 5, -1}) {
    ::setenv("VX_FAKE_PASSWORD_ANSWER", std::to_string(answer).c_str(), 1);
    EXPECT_EQ(VerifySaverPassword(Window(0x1234)), answer);
    // The module is loaded and freed again on every call, so each turn of the loop shows all three
    // events.
    EXPECT_EQ(TakeEvents(), (Events{"load password.cpl", "verify 0x1234", "unload password.cpl"}));
  }
}

TEST_F(HooksTest, ChangingThePasswordCallsTheProviderEvenWithoutOwner) {
  ChangeSaverPassword(nullptr);
  // The family has not been switched yet, so changing the password does not depend on it. The null
  // owner is logged as 0.
  EXPECT_EQ(TakeEvents(), (Events{"load mpr.dll", "change SCRSAVE 0 0 0", "unload mpr.dll"}));
  vx::win32::testing::SetWindows95Family(true);
  ChangeSaverPassword(Window(0x4d2));
  EXPECT_EQ(TakeEvents(), (Events{"load mpr.dll", "change SCRSAVE 0x4d2 0 0", "unload mpr.dll"}));
}

#elif defined(VX_HOOKS_SETUP_NO_FUNCTION)

TEST_F(HooksTest, AModuleWithoutTheFunctionAllowsTheCloseAndIsFreed) {
  vx::win32::testing::SetWindows95Family(true);
  EXPECT_EQ(VerifySaverPassword(Window(0x1234)), 1);
  // The module is freed even though the function was not found; the answer is then 1, as when no
  // module is loaded at all.
  EXPECT_EQ(TakeEvents(), (Events{"load password.cpl", "unload password.cpl"}));
}

TEST_F(HooksTest, AProviderWithoutTheFunctionDoesNothingAndIsFreed) {
  ChangeSaverPassword(Window(5));
  EXPECT_EQ(TakeEvents(), (Events{"load mpr.dll", "unload mpr.dll"}));
}

#elif defined(VX_HOOKS_SETUP_NO_MODULE)

TEST_F(HooksTest, WithoutModulesTheCloseIsAllowedAndNothingHappens) {
  vx::win32::testing::SetWindows95Family(true);
  EXPECT_EQ(VerifySaverPassword(Window(0x1234)), 1);
  ChangeSaverPassword(Window(5));
  EXPECT_EQ(TakeEvents(), Events{});
}

#endif

}  // namespace
