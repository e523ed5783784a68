// Opening files by Windows-style names: path mapping, what counts as an
// openable file, and read sharing between holders.
#include "win32/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "temp_folder.h"

namespace {

// Checks how Windows-style names become POSIX paths, and which files CreateFileA agrees to open.
// The CreateFileA tests work on real files in a temporary folder and do their reading opens
// through OpenForReading, which shares with other readers. Contention comes from an flock taken
// directly and from a second CreateFileA with no sharing.
TEST(MapPath, WindowsFormsBecomePosixPaths) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\", "/"},
      {"C:\\Media\\oval.x", "/Media/oval.x"},
      {"d:\\dx\\demo\\Media\\oval.x", "/dx/demo/Media/oval.x"},
      {"C:oval.x", "/oval.x"},
      {"C:", "/"},
      {"\\Media\\", "/Media/"},
      {"oval.x", "oval.x"},
      {"media\\oval.x", "media/oval.x"},
      {"/home/me/a.jpg", "/home/me/a.jpg"},
      {"1:\\x", "1:/x"},
      {"", ""},
  };
  // A drive prefix is dropped only when it is a letter, so "1:\x" keeps its "1:". A drive-relative
  // name such as "C:oval.x" is taken from the root.
  for (const Case& c : cases) EXPECT_EQ(vx::win32::MapPath(c.in), c.out) << c.in;
  EXPECT_EQ(vx::win32::MapPath(nullptr), "");
}

HANDLE OpenForReading(const std::string& name) {
  return CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(CreateFile, OpensExistingFilesByEitherFormOnly) {
  vx::test::TempFolder folder;
  vx::test::WriteFile(folder / "oval.x", "xof ");
  // For a folder /tmp/a this builds C:\tmp\a\oval.x, which must map back to the same file.
  std::string windowsForm = "C:" + folder.path() + "\\oval.x";
  for (char& c : windowsForm) {
    if (c == '/') c = '\\';
  }
  for (const std::string& name : {folder / "oval.x", windowsForm}) {
    HANDLE file = OpenForReading(name);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    EXPECT_EQ(CloseHandle(file), TRUE);
    EXPECT_EQ(CloseHandle(file), FALSE) << "a closed handle stays closed";
  }

  // Nobody writes to this FIFO, so a plain blocking open for reading would hang the test instead
  // of failing.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  for (const std::string& name :
       {folder / "missing.x", folder.path(), folder / "fifo", std::string()}) {
    EXPECT_EQ(OpenForReading(name), INVALID_HANDLE_VALUE) << name;
  }
}

TEST(CreateFile, AFileHeldExclusivelyCountsAsMissing) {
  vx::test::TempFolder folder;
  std::string path = folder / "held.jpg";
  vx::test::WriteFile(path, "data");
  int holder = ::open(path.c_str(), O_RDONLY);
  // An flock belongs to the open file description, so it conflicts with another open even within
  // this one process.
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_EQ(OpenForReading(path), INVALID_HANDLE_VALUE);
  ::close(holder);

  HANDLE first = OpenForReading(path);
  HANDLE second = OpenForReading(path);
  EXPECT_NE(first, INVALID_HANDLE_VALUE);
  EXPECT_NE(second, INVALID_HANDLE_VALUE) << "readers share";
  // CREATE_ALWAYS empties an existing file, so the sharing conflict has to be found before
  // anything is truncated.
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "no exclusive open while others read";
  EXPECT_EQ(vx::test::ReadFile(path), "data") << "a refused open cuts nothing";
  CloseHandle(first);
  CloseHandle(second);

  writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  // With both readers closed the same call succeeds, and now it does empty the file.
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(vx::test::ReadFile(path), "");
  CloseHandle(writer);
}

}  // namespace
