// The installer's whole run with scripted answers: what it asks, what it
// writes and what it leaves alone.
#include <backend/headless.h>
#include <gtest/gtest.h>
#include <installer/installer.h>
#include <sys/stat.h>
#include <win32/messagebox.h>
#include <win32/resources.h>
#include <win32/testing.h>
#include <win32/window_testing.h>

#include <string>
#include <vector>

#include "temp_folder.h"

namespace {

using vx::test::Exists;
using vx::test::ReadFile;
using vx::test::WriteFile;

// Only a key: the carried resources are registered under this handle and RunInstaller is given the
// same one.
const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x4100);
// The trailing spaces are part of the expected text, since the boxes are compared character for
// character.
constexpr char kQuestion[] = "Install Pellow Screensaver ?    ";
constexpr char kInstalled[] = "      Saver installed       ";

struct Box {
  std::string text;
  UINT style;
};

class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The headless backend is shared by the whole process, so each test begins by resetting the
    // windowing state that Boxes() and Run() read.
    vx::win32::testing::ResetWindowing();
    vx::win32::testing::UseFolder(folder_.path());
    // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
    // the E of ELF would be one.
    Carry(
        "\x7f"
        "ELF pretend program\n");
  }
  void TearDown() override {
    // The registered table is a member of this fixture, so it is unregistered before the fixture
    // is destroyed and the pointer dangles.
    vx::win32::RegisterResources(kInstance, nullptr);
    vx::win32::testing::UseFolder("");
  }

  // Makes `bytes` the carried program.
  void Carry(const std::string& bytes) {
    // The table points to data_, which views the bytes of carried_. Assigning can move those
    // bytes, so the view is rebuilt each time.
    carried_.assign(bytes.begin(), bytes.end());
    data_ = {"DATA", 11, std::span<const std::uint8_t>(carried_)};
    table_.data = std::span(&data_, 1);
    vx::win32::RegisterResources(kInstance, &table_);
  }

  // The answers are queued in the order the boxes will appear. A box beyond them fails the test
  // even if the exit code is right.
  int Run(std::vector<int> answers) {
    for (int a : answers) vx::backend::Headless().QueueMessageBoxAnswer(a);
    int code = RunInstaller(kInstance);
    EXPECT_EQ(vx::backend::Headless().UnscriptedBoxes(), 0u) << "a box nobody expected";
    return code;
  }

  // Collects the boxes in the order shown and checks on the way that each has the installer's
  // caption.
  std::vector<Box> Boxes() const {
    std::vector<Box> boxes;
    for (const auto& b : vx::backend::Headless().MessageBoxes()) {
      EXPECT_EQ(b.caption, "Install");
      boxes.push_back({b.text, b.style});
    }
    return boxes;
  }

  std::string Windows() const { return folder_ / "windows"; }
  // The result of mkdir is ignored, so the helper works whether or not the folder is already
  // there.
  void WriteInWindows(const std::string& name, const std::string& bytes) {
    ::mkdir(Windows().c_str(), 0700);
    WriteFile(Windows() + "/" + name, bytes);
  }
  // The backslash is how the installer spells the path in its prompt and in system.ini.
  // TargetOnDisk names the same file with a slash, for direct file calls.
  std::string Target() const { return Windows() + "\\pellow.scr"; }
  std::string TargetOnDisk() const { return Windows() + "/pellow.scr"; }

  vx::test::TempFolder folder_;
  std::vector<std::uint8_t> carried_;
  vx::win32::DataResource data_{"DATA", 11, {}};
  vx::win32::ResourceTable table_{};
};

// The ASSERT leaves only this helper. It keeps the loop from indexing past a shorter list, while
// the calling test carries on.
void ExpectBoxes(const std::vector<Box>& actual, const std::vector<Box>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].text, expected[i].text) << "box " << i;
    EXPECT_EQ(actual[i].style, expected[i].style) << "box " << i;
  }
}

TEST_F(InstallerTest, CancelAtTheFirstQuestionDoesNothing) {
  EXPECT_EQ(Run({IDCANCEL}), 1);
  ExpectBoxes(Boxes(), {{kQuestion, 0x21}});
  EXPECT_FALSE(Exists(TargetOnDisk()));
  EXPECT_FALSE(Exists(Windows() + "/system.ini"));
}

TEST_F(InstallerTest, FreshInstallWritesTheProgramAndSelectsIt) {
  // The old file has a comment, another key in [boot] and a second section, so the checks below
  // show that selecting the saver leaves all three in place.
  WriteInWindows("system.ini", "; kept\n[boot]\nshell=explorer.exe\n\n[drivers]\nwave=x\n");
  EXPECT_EQ(Run({IDOK, IDOK}), 0);
  ExpectBoxes(Boxes(), {{kQuestion, 0x21}, {kInstalled, 0}});

  EXPECT_EQ(ReadFile(TargetOnDisk()), std::string(carried_.begin(), carried_.end()));
  struct stat st {};
  // An ASSERT, because the mode bits mean nothing if stat failed.
  ASSERT_EQ(::stat(TargetOnDisk().c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "the installed program must be able to run";

  std::string ini = ReadFile(Windows() + "/system.ini");
  EXPECT_NE(ini.find("; kept\n"), std::string::npos);
  EXPECT_NE(ini.find("shell=explorer.exe"), std::string::npos);
  EXPECT_NE(ini.find("[drivers]\nwave=x"), std::string::npos);
  EXPECT_NE(ini.find("SCRNSAVE.EXE=" + Target()), std::string::npos) << ini;
  EXPECT_EQ(vx::test::ListFolder(Windows()), (std::vector<std::string>{"pellow.scr", "system.ini"}))
      << "no temporary file left behind";
}

TEST_F(InstallerTest, DecliningTheOverwriteKeepsEverything) {
  WriteInWindows("pellow.scr", "old saver");
  // Declining ends with 0, unlike cancelling the first question, which gives 1. The last IDOK
  // dismisses the abort notice.
  EXPECT_EQ(Run({IDOK, IDNO, IDOK}), 0);
  std::string prompt = "File : \"" + Target() + "\" already exists   \n\nOverwrite this file ?";
  ExpectBoxes(Boxes(), {{kQuestion, 0x21}, {prompt, 0x34}, {"Install aborted   ", 0x30}});
  EXPECT_EQ(ReadFile(TargetOnDisk()), "old saver");
  EXPECT_FALSE(Exists(Windows() + "/system.ini"));
}

TEST_F(InstallerTest, AcceptingTheOverwriteReplacesTheWholeFile) {
  // The old file is longer than the new program, so overwriting it in place without cutting it
  // short would leave a tail of 'o' and fail the comparison.
  WriteInWindows("pellow.scr", std::string(4096, 'o'));
  EXPECT_EQ(Run({IDOK, IDYES, IDOK}), 0);
  EXPECT_EQ(ReadFile(TargetOnDisk()), std::string(carried_.begin(), carried_.end()));
  EXPECT_EQ(Boxes().back().text, kInstalled);
}

TEST_F(InstallerTest, AnEmptyCarriedProgramIsAWriteErrorAndKeepsTheOldFile) {
  // An empty program is noticed only after the overwrite was accepted, yet the old file survives.
  // The missing system.ini shows that the saver is selected only once its program is written.
  Carry("");
  WriteInWindows("pellow.scr", "old saver");
  EXPECT_EQ(Run({IDOK, IDYES, IDOK}), 1);
  EXPECT_EQ(Boxes().back().text, "Write error");
  EXPECT_EQ(Boxes().back().style, 0x10u);
  EXPECT_EQ(ReadFile(TargetOnDisk()), "old saver");
  EXPECT_FALSE(Exists(Windows() + "/system.ini"));
}

TEST_F(InstallerTest, AnUnwritableTargetIsAWriteError) {
  // A folder in the target's place cannot be replaced by a file, not even by
  // root, and it cannot be opened as a file either, so no question is asked.
  ASSERT_EQ(::mkdir(Windows().c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(TargetOnDisk().c_str(), 0700), 0);
  WriteFile(TargetOnDisk() + "/inside", "kept");
  EXPECT_EQ(Run({IDOK, IDOK}), 1);
  ExpectBoxes(Boxes(), {{kQuestion, 0x21}, {"Write error", 0x10}});
  EXPECT_EQ(ReadFile(TargetOnDisk() + "/inside"), "kept");
  // The listing also shows that neither a temporary nor system.ini was created.
  EXPECT_EQ(vx::test::ListFolder(Windows()), std::vector<std::string>{"pellow.scr"});
}

TEST_F(InstallerTest, AWindowsDirectoryTooLongForThePathWritesNothing) {
  std::string deep = folder_.path();
  while (deep.size() < 300) deep += "/deeper-and-deeper";
  // The folder is at least 300 characters long, past MAX_PATH (260), so the target path cannot
  // fit. This replaces the folder chosen in SetUp.
  vx::win32::testing::UseFolder(deep);
  EXPECT_EQ(Run({IDOK, IDOK}), 1);
  ExpectBoxes(Boxes(), {{kQuestion, 0x21}, {"Write error", 0x10}});
  EXPECT_FALSE(Exists(deep + "/windows/pellow.scr"));
  EXPECT_FALSE(Exists(deep + "/windows/system.ini"));
}

}  // namespace
