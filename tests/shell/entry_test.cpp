// The entry's order of work in every mode, with recording actions.
#include "shell/entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/settings.h"
#include "temp_folder.h"
#include "win32/testing.h"

namespace {

// These tests run RunEntry with a set of actions that only write down how they were called. Each
// record holds the arguments and, for most actions, the run mode and whether the settings were
// loaded at that moment, so comparing one list checks the order, the arguments and the state
// together. Pointers are recorded as hexadecimal text, in which a null pointer reads as a plain 0
// without the 0x prefix.
std::string Hex(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%#jx",
                static_cast<std::uintmax_t>(reinterpret_cast<std::uintptr_t>(p)));
  return text;
}

// Makes a handle out of a plain number; it only has to be recognisable in the records and refers
// to no real window.
HWND Window(LONG_PTR n) {
  return reinterpret_cast<HWND>(n);
}

class RecordingActions : public ModeActions {
 public:
  std::vector<std::string> calls;
  HRESULT startResult = S_OK;
  // Differs from 0, so an exit code of 7 can only have come from the message loop.
  int loopResult = 7;

  void ConstructApplication() override { calls.push_back("construct" + State()); }
  HWND ForegroundWindow() override {
    calls.push_back("foreground");
    return Window(0xf00d);
  }
  void Configure(HINSTANCE instance, HWND owner) override {
    calls.push_back("configure " + Hex(instance) + " " + Hex(owner) + State());
  }
  void ChangePassword(HWND window) override { calls.push_back("change " + Hex(window) + State()); }
  HRESULT Start(HINSTANCE instance) override {
    calls.push_back("start " + Hex(instance) + State());
    return startResult;
  }
  int RunMessageLoop() override {
    calls.push_back("loop");
    return loopResult;
  }

 private:
  // The run mode and whether the settings were loaded, as an action sees them.
  static std::string State() {
    // SetUp puts "untouched" into the buffer, and loading replaces it with the stored name or the
    // fallback text. Any other content therefore means that the settings were loaded.
    bool loaded = std::strcmp(SaverSettings::PictureFileName, "untouched") != 0;
    return " mode " + std::to_string(static_cast<int>(CurrentRunMode)) + (loaded ? " loaded" : "");
  }
};

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::win32::testing::UseFolder(folder.path());
    CurrentRunMode = RunMode::None;
    ProgramInstance = nullptr;
    std::strcpy(SaverSettings::PictureFileName, "untouched");
  }
  void TearDown() override { vx::win32::testing::UseFolder(""); }
  vx::test::TempFolder folder;
};

const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x400000);

TEST_F(EntryTest, EachModeRunsItsActionAfterTheSettingsAreLoaded) {
  // The numbers in the records are RunMode values: 0 is None, 1 Configure, 2 ChangePassword and 4
  // Saver. The application is constructed in every case, while the mode is still 0. When Start
  // fails, the loop is not entered and the exit code is 0.
  struct Case {
    const char* line;
    HRESULT startResult;
    int exitCode;
    RunMode mode;
    std::vector<std::string> calls;
  } cases[] = {
      {"saver /x", S_OK, 0, RunMode::None, {"construct mode 0"}},
      {"saver -1", S_OK, 0, RunMode::None, {"construct mode 0"}},
      {"saver",
       S_OK,
       0,
       RunMode::Configure,
       {"construct mode 0", "configure 0x400000 0 mode 1 loaded"}},
      {"saver /c",
       S_OK,
       0,
       RunMode::Configure,
       {"construct mode 0", "foreground", "configure 0x400000 0xf00d mode 1 loaded"}},
      {"saver /c:1234",
       S_OK,
       0,
       RunMode::Configure,
       {"construct mode 0", "configure 0x400000 0x4d2 mode 1 loaded"}},
      {"saver /a 5",
       S_OK,
       0,
       RunMode::ChangePassword,
       {"construct mode 0", "change 0x5 mode 2 loaded"}},
      {"saver /a",
       S_OK,
       0,
       RunMode::ChangePassword,
       {"construct mode 0", "change 0 mode 2 loaded"}},
      {"saver /p 1234", S_OK, 0, RunMode::Preview, {"construct mode 0"}},
      {"saver /s",
       S_OK,
       7,
       RunMode::Saver,
       {"construct mode 0", "start 0x400000 mode 4 loaded", "loop"}},
      {"saver /s", E_FAIL, 0, RunMode::Saver, {"construct mode 0", "start 0x400000 mode 4 loaded"}},
  };
  for (const Case& c : cases) {
    // Called again for each case, because the case before may have replaced the "untouched" marker
    // and the run mode.
    SetUp();
    vx::win32::testing::SetCommandLine(c.line);
    RecordingActions actions;
    actions.startResult = c.startResult;
    EXPECT_EQ(RunEntry(kInstance, actions), c.exitCode) << c.line;
    EXPECT_EQ(actions.calls, c.calls) << c.line;
    EXPECT_EQ(CurrentRunMode, c.mode) << c.line;
    EXPECT_EQ(ProgramInstance, kInstance) << c.line;
    bool loaded = std::strcmp(SaverSettings::PictureFileName, "untouched") != 0;
    // Preview calls no action after the construction, so this check is what shows that its
    // settings were loaded all the same.
    EXPECT_EQ(loaded, c.mode != RunMode::None) << c.line;
  }
}

TEST_F(EntryTest, TheEntryWritesNothing) {
  for (const char* line : {"saver /x", "saver /p 1", "saver /a", "saver /c 5", "saver /s"}) {
    vx::win32::testing::SetCommandLine(line);
    RecordingActions actions;
    RunEntry(kInstance, actions);
  }
  // The settings are kept in this folder, so a file here would mean that the entry itself had
  // saved something; the recording actions write no files.
  EXPECT_TRUE(vx::test::ListFolder(folder.path()).empty());
}

}  // namespace
