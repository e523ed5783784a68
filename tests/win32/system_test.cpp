// Version, command line, text helpers, clocks, screensaver state and the
// Windows directory.
#include "win32/system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "temp_folder.h"
#include "win32/testing.h"

namespace {

namespace seams = vx::win32::testing;

// Calls the system functions and compares their results and output buffers with fixed
// expectations, many of them held in tables. The seams functions change state that the calls read,
// such as the platform family, the command line, the clock and the screensaver flags. Tests that
// switch the family, the clock or the counter failure switch them back before they end, since a
// later test in the same process would otherwise see the change. Output variables are often filled
// with an odd value first, so that an untouched buffer can be told from a written one.
TEST(Version, NtFamilyUnlessTestsAskForThe95Family) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_EQ(GetVersionExA(&info), TRUE);
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);

  seams::SetWindows95Family(true);
  ASSERT_EQ(GetVersionExA(&info), TRUE);
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  seams::SetWindows95Family(false);

  info.dwOSVersionInfoSize = 100;
  // 77 is a marker: the refused call must leave the structure as it was.
  info.dwPlatformId = 77;
  EXPECT_EQ(GetVersionExA(&info), FALSE);
  EXPECT_EQ(info.dwPlatformId, 77u);
  EXPECT_EQ(GetVersionExA(nullptr), FALSE);
}

TEST(CommandLine, ProgramNameQuotedWhenItHoldsBlanksThenTheArguments) {
  // This check has to come first, because the calls below replace the line for the process.
  EXPECT_NE(std::string(GetCommandLineA()).find("win32_system_test"), std::string::npos)
      << "by default the line is the process's own";
  // The table shows that quotes go around the program name only, and that a tab counts as a blank.
  // A quote inside the name is dropped, an argument with a blank stays unquoted, and an empty
  // argument still adds its separating space.
  struct Case {
    std::vector<const char*> argv;
    const char* line;
  } cases[] = {
      {{"/usr/bin/mirrorsaver", "/s"}, "/usr/bin/mirrorsaver /s"},
      {{"/opt/my saver/mirrorsaver", "/p", "1234"}, "\"/opt/my saver/mirrorsaver\" /p 1234"},
      {{"tab\tname"}, "\"tab\tname\""},
      {{"odd\"name", "/c"}, "oddname /c"},
      {{"mirrorsaver", "/p 1234"}, "mirrorsaver /p 1234"},
      {{"mirrorsaver", ""}, "mirrorsaver "},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // The last case passes a count of 0, for which data() may be null.
    vx::win32::SetCommandLineArguments(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_STREQ(GetCommandLineA(), c.line);
  }
  // This seam sets the whole line as given, without joining or quoting.
  seams::SetCommandLine("x /a 5");
  EXPECT_STREQ(GetCommandLineA(), "x /a 5");
}

TEST(Text, FormattingFollowsThePlatformAndStaysInItsLimit) {
  struct Case {
    std::string out;
    const char* expected;
  };
  // Larger than the 1024-byte limit of wsprintfA. The lambda copies the buffer into a string,
  // because the next call overwrites it before the table is compared.
  char b[1100];
  auto f = [&b](auto... args) {
    wsprintfA(b, args...);
    return std::string(b);
  };
  // A width counts the sign, so %05d of -42 gives -0042. An unknown conversion loses its percent
  // sign and keeps its letter, a lone percent sign at the end vanishes, and a null string prints
  // as (null).
  Case cases[] = {
      {f("%s%s", "C:\\dir\\", "pellow.scr"), "C:\\dir\\pellow.scr"},
      {f("File : \"%s\" already exists   \n", "a"), "File : \"a\" already exists   \n"},
      {f("%d|%i|%u|%ld", -42, 7, 4000000000u, static_cast<LONG>(-1)), "-42|7|4000000000|-1"},
      {f("%x|%X|%#x|%08lx", 255, 255, 255, 0xbeefu), "ff|FF|0xff|0000beef"},
      {f("[%5d|%-5d|%05d|%.3d]", 42, 42, -42, 7), "[   42|42   |-0042|007]"},
      {f("[%c%3c%-3c]", 'a', 'b', 'c'), "[a  bc  ]"},
      {f("[%.2s|%4s|%-4s|%s]", "abcdef", "ab", "ab", static_cast<const char*>(nullptr)),
       "[ab|  ab|ab  |(null)]"},
      {f("100%% %q", 1), "100% q"},
      {f("%d", static_cast<int>(0x80000000u)), "-2147483648"},
      {f("trailing %"), "trailing "},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, c.expected);

  char big[1100];
  // The filler makes a write past the limit visible: 1023 characters fill indexes 0 to 1022, the
  // terminator goes to 1023, and index 1024 must still hold '#'.
  std::memset(big, '#', sizeof big);
  std::string longText(2000, 'x');
  EXPECT_EQ(wsprintfA(big, "%s", longText.c_str()), 1023);
  EXPECT_EQ(big[1023], '\0');
  EXPECT_EQ(big[1024], '#') << "wrote past 1024 bytes";
  std::memset(big, '#', sizeof big);
  // Padding made by a width is cut at the same limit as copied text.
  EXPECT_EQ(wsprintfA(big, "%9999d", 1), 1023);
  EXPECT_EQ(big[1024], '#');

  char small[8] = "abc";
  EXPECT_EQ(lstrcatA(small, "def"), small);
  EXPECT_STREQ(small, "abcdef");
  EXPECT_EQ(lstrlenA(small), 6);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  char cut[4];
  // The count includes the terminator, so 4 leaves room for three characters.
  lstrcpynA(cut, "abcdef", 4);
  EXPECT_STREQ(cut, "abc");
}

TEST(Clock, CounterAndMillisecondsShareOneClock) {
  LARGE_INTEGER frequency{}, a{}, b{};
  ASSERT_EQ(QueryPerformanceFrequency(&frequency), TRUE);
  // At this frequency one counter step is one nanosecond, which the virtual clock checks below
  // rely on.
  EXPECT_EQ(frequency.QuadPart, 1000000000);
  ASSERT_EQ(QueryPerformanceCounter(&a), TRUE);
  ASSERT_EQ(QueryPerformanceCounter(&b), TRUE);
  // Two readings may be equal, but the second must not be earlier.
  EXPECT_LE(a.QuadPart, b.QuadPart);

  seams::UseVirtualClock(true);
  seams::SetVirtualNanoseconds(1500000000);
  ASSERT_EQ(QueryPerformanceCounter(&a), TRUE);
  EXPECT_EQ(a.QuadPart, 1500000000);
  EXPECT_EQ(timeGetTime(), 1500u);
  seams::AdvanceVirtualNanoseconds(2500000);
  // 1500 ms plus 2.5 ms is 1502.5 ms, and the fraction is cut off, not rounded.
  EXPECT_EQ(timeGetTime(), 1502u);
  // The millisecond count wraps as an unsigned 32-bit value.
  seams::SetVirtualNanoseconds((std::uint64_t{1} << 32) * 1000000u + 3000000u);
  // The clock stands at 4294967299 ms, which is 2^32 + 3, so 3 remains.
  EXPECT_EQ(timeGetTime(), 3u);
  seams::UseVirtualClock(false);

  seams::SetPerformanceCounterFails(true);
  EXPECT_EQ(QueryPerformanceFrequency(&frequency), FALSE);
  // The variable still held 1000000000 from above, so zero shows that the failing call cleared it.
  EXPECT_EQ(frequency.QuadPart, 0);
  EXPECT_EQ(QueryPerformanceCounter(&a), FALSE);
  seams::SetPerformanceCounterFails(false);
}

TEST(Screensaver, StateIsKeptAndThePreviousRunningFlagReported) {
  seams::ResetScreensaverState();
  // Neither TRUE nor FALSE, so the check below proves that the call wrote the old flag.
  BOOL previous = 77;
  EXPECT_EQ(SystemParametersInfoA(SPI_SCREENSAVERRUNNING, TRUE, &previous, 0), TRUE);
  EXPECT_EQ(previous, FALSE);
  EXPECT_TRUE(seams::GetScreensaverState().screenSaverRunning);
  EXPECT_EQ(SystemParametersInfoA(SPI_SCREENSAVERRUNNING, FALSE, &previous, 0), TRUE);
  EXPECT_EQ(previous, TRUE);
  EXPECT_FALSE(seams::GetScreensaverState().screenSaverRunning);
  // The output pointer may be null for this action.
  EXPECT_EQ(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0), TRUE);
  EXPECT_FALSE(seams::GetScreensaverState().screenSaveActive);
  EXPECT_EQ(SystemParametersInfoA(12345, 0, nullptr, 0), FALSE);
  seams::ResetScreensaverState();
  // The flag was switched off above, so finding it on shows that the reset restores it.
  EXPECT_TRUE(seams::GetScreensaverState().screenSaveActive);
}

TEST(WindowsDirectory, CreatedOnDemandWithoutTrailingSeparator) {
  vx::test::TempFolder folder;
  ::setenv("XDG_DATA_HOME", (folder.path() + "/data/").c_str(), 1);
  char buffer[MAX_PATH];
  UINT n = GetWindowsDirectoryA(buffer, MAX_PATH);
  // The variable ends in a slash, yet the result holds a single separator before the last part.
  std::string expected = folder.path() + "/data/vexarel";
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(n, expected.size());
  struct stat st {};
  EXPECT_EQ(::stat(expected.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));

  char tiny[4] = "abc";
  // A buffer that is too small yields the size needed with the terminator, one more than the
  // length returned on success, and its content is left alone.
  EXPECT_EQ(GetWindowsDirectoryA(tiny, sizeof tiny), expected.size() + 1);
  EXPECT_STREQ(tiny, "abc");
  ::unsetenv("XDG_DATA_HOME");

  std::string file = expected + "/pellow.scr";
  vx::test::WriteFile(file, "x");
  char shortPath[MAX_PATH];
  // The short path is the path itself. A file that does not exist gives 0.
  EXPECT_EQ(GetShortPathNameA(file.c_str(), shortPath, MAX_PATH), file.size());
  EXPECT_EQ(std::string(shortPath), file);
  EXPECT_EQ(GetShortPathNameA((expected + "/missing").c_str(), shortPath, MAX_PATH), 0u);
}

}  // namespace
