// Profile files: WritePrivateProfileStringA changes one entry and keeps every
// other line of the file as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ini_text.h"
#include "temp_folder.h"
#include "win32/system.h"
#include "win32/testing.h"

namespace {

using vx::test::ReadFile;
using vx::test::WriteFile;

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { vx::win32::testing::UseFolder(folder.path()); }
  void TearDown() override { vx::win32::testing::UseFolder(""); }
  std::string SystemIni() const { return folder / "windows/system.ini"; }
  void MakeWindowsDirectory() const { ::mkdir((folder / "windows").c_str(), 0700); }
  vx::test::TempFolder folder;
};

TEST_F(ProfileTest, ABareNameMeansTheFileInTheWindowsDirectoryCreatedAsNeeded) {
  ASSERT_EQ(WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", "/w/PELLOW~1.SCR", "system.ini"),
            TRUE);
  EXPECT_EQ(ReadFile(SystemIni()), "[boot]\nSCRNSAVE.EXE=/w/PELLOW~1.SCR\n");
  ASSERT_EQ(WritePrivateProfileStringA("Boot", "scrnsave.exe", "/w/pellow.scr", "SYSTEM.INI"),
            TRUE);
  EXPECT_TRUE(vx::test::Exists(folder / "windows/SYSTEM.INI")) << "names are taken as given";
  EXPECT_EQ(ReadFile(SystemIni()), "[boot]\nSCRNSAVE.EXE=/w/PELLOW~1.SCR\n");
}

TEST_F(ProfileTest, OnlyTheOneEntryChanges) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      // Replaced in place; names match without regard to case and blanks.
      {"; system settings\n\n[boot]\nshell=Explorer.exe\n  SCRNSAVE.EXE = old.scr\nx=1\n\n"
       "[386Enh]\nSCRNSAVE.EXE=other\n",
       "BOOT", "scrnsave.exe", "new.scr",
       "; system settings\n\n[boot]\nshell=Explorer.exe\nSCRNSAVE.EXE=new.scr\nx=1\n\n"
       "[386Enh]\nSCRNSAVE.EXE=other\n"},
      // A new key goes at the end of its section, before the blank lines.
      {"[boot]\nshell=Explorer.exe\n\n[drivers]\nwave=x\n", "boot", "SCRNSAVE.EXE", "a.scr",
       "[boot]\nshell=Explorer.exe\nSCRNSAVE.EXE=a.scr\n\n[drivers]\nwave=x\n"},
      // A new section goes at the end; a last line without its line end gets one.
      {"[drivers]\nwave=x", "boot", "SCRNSAVE.EXE", "a.scr",
       "[drivers]\nwave=x\n[boot]\nSCRNSAVE.EXE=a.scr\n"},
      // The file's own line ends are kept and used for new lines.
      {"[boot]\r\nshell=e\r\n", "boot", "k", "v", "[boot]\r\nshell=e\r\nk=v\r\n"},
      // The first of two like-named sections is the one.
      {"[boot]\na=1\n[BOOT]\na=2\n", "boot", "a", "3", "[boot]\na=3\n[BOOT]\na=2\n"},
      // Keys before any section and commented-out keys are not entries of it.
      {"k=top\n[boot]\n;k=commented\n", "boot", "k", "v", "k=top\n[boot]\n;k=commented\nk=v\n"},
      // Lines we do not understand stay as they are.
      {"garbage \x01\xff\n[boot\n[boot]\n", "boot", "k", "",
       "garbage \x01\xff\n[boot\n[boot]\nk=\n"},
      // No value deletes the key, no key the section.
      {"[boot]\na=1\nb=2\n[x]\n", "boot", "a", nullptr, "[boot]\nb=2\n[x]\n"},
      {"[boot]\na=1\n[x]\ny=1\n", "boot", nullptr, nullptr, "[x]\ny=1\n"},
  };
  MakeWindowsDirectory();
  for (const Case& c : cases) {
    WriteFile(SystemIni(), c.before);
    EXPECT_EQ(WritePrivateProfileStringA(c.section, c.key, c.value, "system.ini"), TRUE)
        << c.before;
    EXPECT_EQ(ReadFile(SystemIni()), c.after) << c.before;
  }
}

TEST_F(ProfileTest, WhatCannotBeWrittenAsOneLineOrReadWholeIsRefused) {
  const std::string before = "[boot]\nk=v\n";
  MakeWindowsDirectory();
  WriteFile(SystemIni(), before);
  EXPECT_EQ(WritePrivateProfileStringA("boot", "k", "two\nlines", "system.ini"), FALSE);
  EXPECT_EQ(WritePrivateProfileStringA("bo]ot", "k", "v", "system.ini"), FALSE);
  EXPECT_EQ(WritePrivateProfileStringA("boot", "k=j", "v", "system.ini"), FALSE);
  EXPECT_EQ(WritePrivateProfileStringA("boot", "", "v", "system.ini"), FALSE);
  EXPECT_EQ(WritePrivateProfileStringA(nullptr, "k", "v", "system.ini"), FALSE);
  EXPECT_EQ(ReadFile(SystemIni()), before);

  std::string huge(vx::win32::ini::kMaxFileBytes + 1, 'x');
  WriteFile(SystemIni(), huge);
  EXPECT_EQ(WritePrivateProfileStringA("boot", "k", "v", "system.ini"), FALSE);
  EXPECT_EQ(ReadFile(SystemIni()).size(), huge.size());

  EXPECT_EQ(WritePrivateProfileStringA("boot", "k", "v", (folder / "no/such/dir.ini").c_str()),
            FALSE);
}

TEST_F(ProfileTest, WindowsPathsAreMappedAndTheFileIsReplacedWhole) {
  std::string path = folder / "my.ini";
  WriteFile(path, "[a]\nb=c\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  int oldFile = ::open(path.c_str(), O_RDONLY);
  std::string windowsForm = "C:" + path;
  for (char& c : windowsForm) {
    if (c == '/') c = '\\';
  }
  ASSERT_EQ(WritePrivateProfileStringA("a", "b", "d", windowsForm.c_str()), TRUE);
  EXPECT_EQ(ReadFile(path), "[a]\nb=d\n");
  char old[64];
  ssize_t n = ::pread(oldFile, old, sizeof old, 0);
  ::close(oldFile);
  EXPECT_EQ(std::string(old, static_cast<std::size_t>(n)), "[a]\nb=c\n");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its permissions";
  EXPECT_EQ(vx::test::ListFolder(folder.path()), (std::vector<std::string>{"my.ini"}));
}

TEST(IniText, AnyBytesParseAndFormatBackUnchanged) {
  for (std::string text : {std::string(""), std::string("\n"), std::string("\r\n\r"),
                           std::string("[a]\r\nb=c\nno end"), std::string("\0[x]\0=\n", 7),
                           std::string("[]\n=\n[ ]\n ; \n")}) {
    EXPECT_EQ(vx::win32::ini::Format(vx::win32::ini::Parse(text)), text);
  }
}

}  // namespace
