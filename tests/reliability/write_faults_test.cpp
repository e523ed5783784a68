// Every step of the atomic write failing or killed, directly and as the
// settings, system.ini and the installed program meet it: the old file stays
// whole, the caller learns of the failure, and no temporary is left behind.
#include <backend/headless.h>
#include <gtest/gtest.h>
#include <installer/installer.h>
#include <shell/settings.h>
#include <sys/wait.h>
#include <unistd.h>
#include <win32/messagebox.h>
#include <win32/resources.h>
#include <win32/testing.h>
#include <win32/win32.h>
#include <win32/window_testing.h>
#include <win32/write_faults.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "file_io.h"
#include "temp_folder.h"

namespace {

using vx::test::ListFolder;
using vx::test::ReadFile;
using vx::test::WriteFile;
using vx::win32::testing::WriteFault;
using vx::win32::testing::WriteStep;

// One failing step, the errno it fails with and a label for the trace.
struct StepCase {
  WriteStep step;
  int error;
  const char* what;
};

// The faults a real disk gives at each step.
const StepCase kFaults[] = {
    {WriteStep::CreateTemporary, EROFS, "read-only folder"},
    {WriteStep::CreateTemporary, EACCES, "folder without write permission"},
    {WriteStep::CreateTemporary, ENOSPC, "no room for a new file"},
    {WriteStep::Write, ENOSPC, "disk full half way"},
    {WriteStep::Write, EDQUOT, "quota exhausted"},
    {WriteStep::Flush, EIO, "flush fails"},
    {WriteStep::Close, EIO, "close reports a deferred error"},
    {WriteStep::Rename, EXDEV, "rename refused"},
};

// Unlike kFaults this includes FlushFolder, the step after the rename. A failure there does not
// fail the write, so it has a test of its own, but a kill can still land there.
const WriteStep kAllSteps[] = {WriteStep::CreateTemporary, WriteStep::Write,
                               WriteStep::Flush,           WriteStep::Close,
                               WriteStep::Rename,          WriteStep::FlushFolder};

class WriteFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { vx::win32::testing::UseFolder(folder_.path()); }
  void TearDown() override {
    // A failed ASSERT can leave a test with its fault still set, so it is cleared here as well.
    vx::win32::testing::ClearWriteFault();
    vx::win32::testing::UseFolder("");
  }

  // Runs `write` in a child that a fault ends right before `step`; returns
  // the child's exit status.
  template <typename Write>
  static int KilledAt(WriteStep step, Write write) {
    // The kill ends a whole process, so it is tried in a child. The fault is set there only, and
    // the parent's state stays untouched.
    pid_t child = ::fork();
    // The child must end inside this branch. If it returned, it would run the rest of the test a
    // second time on the same folder.
    if (child == 0) {
      vx::win32::testing::InjectWriteFault({step, 0, true});
      write();
      ::_exit(0);  // the fault never came
    }
    // Waiting also reaps the child. A temporary is named after its writer's process id, and an
    // unreaped child would still occupy that id when the next write looks for dead writers.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Death by a signal gives -1, which no exit status can equal, so a crash is not taken for the
    // injected kill.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::vector<std::string> Names(const std::string& folder) const { return ListFolder(folder); }

  vx::test::TempFolder folder_;
};

TEST_F(WriteFaultTest, AFailedStepKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string target = folder_ / "settings";
  for (const StepCase& c : kFaults) {
    SCOPED_TRACE(c.what);
    WriteFile(target, "old contents\n");
    vx::win32::testing::InjectWriteFault({c.step, c.error});
    // Cleared so that the value checked below can only come from this write.
    errno = 0;
    EXPECT_FALSE(vx::win32::WriteFileAtomically(target, std::string(5000, 'n')));
    // Removing the temporary must not disturb errno: the caller has to see the code of the step
    // that failed, such as ENOSPC for a full disk.
    EXPECT_EQ(errno, c.error);
    vx::win32::testing::ClearWriteFault();
    EXPECT_EQ(ReadFile(target), "old contents\n");
    EXPECT_EQ(Names(folder_.path()), std::vector<std::string>{"settings"});
  }
}

TEST_F(WriteFaultTest, AFolderThatCannotBeFlushedStillHasTheNewFile) {
  const std::string target = folder_ / "settings";
  WriteFile(target, "old");
  // By this step the rename has already put the new file in place, so the write counts as done and
  // no old file is left to keep.
  vx::win32::testing::InjectWriteFault({WriteStep::FlushFolder, EIO});
  EXPECT_TRUE(vx::win32::WriteFileAtomically(target, "new"));
  EXPECT_EQ(ReadFile(target), "new");
  EXPECT_EQ(Names(folder_.path()), std::vector<std::string>{"settings"});
}

TEST_F(WriteFaultTest, AKillBetweenStepsLeavesOldOrNewWholeAndTheNextWriteSweepsUp) {
  const std::string target = folder_ / "settings";
  for (WriteStep step : kAllSteps) {
    SCOPED_TRACE(static_cast<int>(step));
    WriteFile(target, "old contents\n");
    // The kill comes right before the step. At Rename, for instance, the temporary is complete but
    // the target still has its old contents.
    int status = KilledAt(step, [&] { vx::win32::WriteFileAtomically(target, "new contents\n"); });
    ASSERT_EQ(status, vx::win32::testing::kWriteFaultExitCode);
    // Only a kill after the rename shows the new file; never anything else.
    EXPECT_EQ(ReadFile(target),
              step == WriteStep::FlushFolder ? "new contents\n" : "old contents\n");
    // The dead writer's temporary goes with the next write.
    EXPECT_TRUE(vx::win32::WriteFileAtomically(target, "next\n"));
    EXPECT_EQ(ReadFile(target), "next\n");
    // The listing proves the sweep, since a kill before the rename can leave a temporary beside
    // the target.
    EXPECT_EQ(Names(folder_.path()), std::vector<std::string>{"settings"});
  }
}

// The sweep tells a leftover from a write in progress by whether the process in the name still
// exists. The name made here must keep the writer's pattern of target, ".tmp-", process id and
// number, or the test would prove nothing.
TEST_F(WriteFaultTest, ALiveWritersTemporaryIsNotSwept) {
  const std::string target = folder_ / "settings";
  // Our own parent is alive: a temporary in its name belongs to a write in progress.
  const std::string busy = target + ".tmp-" + std::to_string(::getppid()) + "-0";
  WriteFile(busy, "half");
  EXPECT_TRUE(vx::win32::WriteFileAtomically(target, "x"));
  EXPECT_EQ(ReadFile(busy), "half");
}

// The settings: a save that cannot be written leaves the stored names as they were.
TEST_F(WriteFaultTest, SettingsKeepTheirStoredNames) {
  // Fills the shared buffers and stores both names. The picture is written before the shape, each
  // by its own atomic write, which the kill cases below depend on.
  auto save = [](const char* picture, const char* shape) {
    std::strcpy(SaverSettings::PictureFileName, picture);
    std::strcpy(SaverSettings::MirrorShapeName, shape);
    SaveSettings();
  };
  save("/pictures/lake.jpg", "/shapes/bowl.x");
  const std::string before = ReadFile(folder_ / "registry");
  for (const StepCase& c : kFaults) {
    SCOPED_TRACE(c.what);
    vx::win32::testing::InjectWriteFault({c.step, c.error});
    save("/pictures/other.jpg", "/shapes/other.x");
    vx::win32::testing::ClearWriteFault();
    // The failed save left the new names in memory, so they are read back from disk before the
    // comparison.
    LoadSettings();
    EXPECT_STREQ(SaverSettings::PictureFileName, "/pictures/lake.jpg");
    EXPECT_STREQ(SaverSettings::MirrorShapeName, "/shapes/bowl.x");
    EXPECT_EQ(ReadFile(folder_ / "registry"), before);
  }
  for (WriteStep step : kAllSteps) {
    SCOPED_TRACE(static_cast<int>(step));
    // The child changes only its own copy of the buffers. What the parent loads next is what
    // reached the disk.
    EXPECT_EQ(KilledAt(step, [&] { save("/pictures/killed.jpg", "/shapes/killed.x"); }),
              vx::win32::testing::kWriteFaultExitCode);
    LoadSettings();
    // A kill after the first value's rename has stored that one value whole.
    if (step == WriteStep::FlushFolder) {
      // The kill came after the picture's rename and before the shape's write began, so one name
      // is new and the other old. Saving again restores the pair.
      EXPECT_STREQ(SaverSettings::PictureFileName, "/pictures/killed.jpg");
      save("/pictures/lake.jpg", "/shapes/bowl.x");
    } else {
      EXPECT_STREQ(SaverSettings::PictureFileName, "/pictures/lake.jpg");
    }
    EXPECT_STREQ(SaverSettings::MirrorShapeName, "/shapes/bowl.x");
  }
  // A complete save must bring the registry back byte for byte, and it also sweeps up what the
  // killed children left.
  save("/pictures/lake.jpg", "/shapes/bowl.x");
  EXPECT_EQ(ReadFile(folder_ / "registry"), before);
  // Only names with the temporary marker are refused, because the folder rightly holds the
  // registry file.
  for (const std::string& name : Names(folder_.path()))
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

// system.ini: a failed profile write reports FALSE and keeps every line.
TEST_F(WriteFaultTest, SystemIniKeepsItsLines) {
  char windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
  const std::string ini = std::string(windows) + "/system.ini";
  // The other key in [boot] shows whether a rewrite keeps its neighbours, and the old saver line
  // shows whether the value is replaced where it stands.
  const std::string old = "[boot]\nshell=Explorer.exe\nSCRNSAVE.EXE=/old/saver.scr\n";
  for (const StepCase& c : kFaults) {
    SCOPED_TRACE(c.what);
    WriteFile(ini, old);
    vx::win32::testing::InjectWriteFault({c.step, c.error});
    // The caller must get FALSE for each failing step, since it has no other sign that the saver
    // was not selected.
    EXPECT_FALSE(
        WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", "/new/pellow.scr", "system.ini"));
    vx::win32::testing::ClearWriteFault();
    EXPECT_EQ(ReadFile(ini), old);
    EXPECT_EQ(Names(windows), std::vector<std::string>{"system.ini"});
  }
  for (WriteStep step : kAllSteps) {
    SCOPED_TRACE(static_cast<int>(step));
    WriteFile(ini, old);
    EXPECT_EQ(KilledAt(step,
                       [] {
                         WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", "/new/pellow.scr",
                                                    "system.ini");
                       }),
              vx::win32::testing::kWriteFaultExitCode);
    // Read before any further write, so this is exactly what the kill left. Only the kill after
    // the rename may show the new saver, and then with the rest of the file intact.
    std::string now = ReadFile(ini);
    if (step == WriteStep::FlushFolder)
      EXPECT_EQ(now, "[boot]\nshell=Explorer.exe\nSCRNSAVE.EXE=/new/pellow.scr\n");
    else
      EXPECT_EQ(now, old);
  }
  // The value is already stored, so the text does not change. The write is made for its sweep of
  // leftover temporaries.
  EXPECT_TRUE(WritePrivateProfileStringA("boot", "shell", "Explorer.exe", "system.ini"));
  EXPECT_EQ(Names(windows), std::vector<std::string>{"system.ini"});
}

// The installer: a failed write of the program says so and keeps the old one.
class InstallerWriteFaultTest : public WriteFaultTest {
 protected:
  // The base chooses the folder first. After that carried_, data_ and table_ are filled in this
  // order because each refers to the one before.
  void SetUp() override {
    WriteFaultTest::SetUp();
    vx::win32::testing::ResetWindowing();
    // The last byte of the array is the literal's terminating zero, which is not part of the
    // program.
    carried_.assign(kNewProgram, kNewProgram + sizeof kNewProgram - 1);
    data_ = {"DATA", 11, std::span<const std::uint8_t>(carried_)};
    table_.data = std::span(&data_, 1);
    vx::win32::RegisterResources(kInstance, &table_);
  }
  void TearDown() override {
    // Unregistered while table_ still exists, so no pointer to a destroyed fixture stays behind.
    vx::win32::RegisterResources(kInstance, nullptr);
    WriteFaultTest::TearDown();
  }

  static constexpr char kNewProgram[] =
      "\x7f"
      "ELF the new program\n";
  const HINSTANCE kInstance = reinterpret_cast<HINSTANCE>(0x4200);
  std::vector<std::uint8_t> carried_;
  vx::win32::DataResource data_{"DATA", 11, {}};
  vx::win32::ResourceTable table_{};
};

TEST_F(InstallerWriteFaultTest, AFailedWriteKeepsTheInstalledProgramAndSystemIni) {
  char windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryA(windows, MAX_PATH), 0u);
  const std::string program = std::string(windows) + "/pellow.scr";
  const std::string ini = std::string(windows) + "/system.ini";
  const std::string oldIni = "[boot]\nSCRNSAVE.EXE=/old/saver.scr\n";
  for (const StepCase& c : kFaults) {
    SCOPED_TRACE(c.what);
    WriteFile(program, "the old program");
    WriteFile(ini, oldIni);
    // Forgets the previous case's boxes, so that the last box checked below belongs to this run.
    vx::win32::testing::ResetWindowing();
    vx::backend::Headless().QueueMessageBoxAnswer(IDOK);   // install?
    vx::backend::Headless().QueueMessageBoxAnswer(IDYES);  // overwrite?
    vx::backend::Headless().QueueMessageBoxAnswer(IDOK);   // the error
    // Injected last, so the write it meets is the installer's write of the program.
    vx::win32::testing::InjectWriteFault({c.step, c.error});
    EXPECT_EQ(RunInstaller(kInstance), 1);
    vx::win32::testing::ClearWriteFault();
    const auto& boxes = vx::backend::Headless().MessageBoxes();
    // An ASSERT, because back() on an empty list is undefined.
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Write error");
    EXPECT_EQ(ReadFile(program), "the old program");
    // The program is written before system.ini is touched, so a failure there leaves the old
    // selection pointing where it did.
    EXPECT_EQ(ReadFile(ini), oldIni);
    EXPECT_EQ(Names(windows), (std::vector<std::string>{"pellow.scr", "system.ini"}));
  }
}

}  // namespace
