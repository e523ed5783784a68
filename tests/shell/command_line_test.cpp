// Reading the command line into a run mode and a target window.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "shell/entry.h"

namespace {

// These tests feed whole command lines to ReadCommandLine and compare the mode, the target window
// and the request for the foreground window with a table. A second test checks ReadWindowNumber,
// the number reader, on its own, including values beyond 32 bits.
constexpr LONG_PTR kForeground = -999;  // marks "the foreground window" in the table
// Neither mark may equal a window number that the table really uses, and the table does hold a
// negative one, -5.
constexpr LONG_PTR kNotRecognised = -998;

struct Case {
  const char* line;
  RunMode mode;
  LONG_PTR window;  // or one of the marks above
};

// An unquoted program name ends at the first space, so in C:\Program Files\saver.scr /s the switch
// is read from "Files" and is not recognised. Colons, spaces and tabs between the letter and the
// number are skipped: "/c::  1234" gives 1234. A /c followed by separators alone still counts as
// bare, while /c:0 has a number and so means no owner.
const Case kCases[] = {
    // No switch: configure without owner.
    {"", RunMode::Configure, 0},
    {"mirrorsaver", RunMode::Configure, 0},
    {"mirrorsaver    ", RunMode::Configure, 0},
    {"\"C:\\Program Files\\saver.scr\"", RunMode::Configure, 0},
    {"\"unterminated /s", RunMode::Configure, 0},
    // A tab does not end an unquoted program name.
    {"mirrorsaver\t/s", RunMode::Configure, 0},
    // Program names.
    {"\"C:\\Program Files\\saver.scr\" /s", RunMode::Saver, 0},
    {"\"C:\\Program Files\\saver.scr\"/s", RunMode::Saver, 0},
    {"C:\\Program Files\\saver.scr /s", RunMode::None, kNotRecognised},
    {"mirrorsaver   /s", RunMode::Saver, 0},
    // The saver ignores everything after its letter.
    {"mirrorsaver /S", RunMode::Saver, 0},
    {"mirrorsaver -s", RunMode::Saver, 0},
    {"mirrorsaver s", RunMode::Saver, 0},
    {"mirrorsaver /screen 1234", RunMode::Saver, 0},
    // Configure: the foreground window only for a bare switch.
    {"mirrorsaver /c", RunMode::Configure, kForeground},
    {"mirrorsaver /c  : :", RunMode::Configure, kForeground},
    {"mirrorsaver /c:0", RunMode::Configure, 0},
    {"mirrorsaver /c:abc", RunMode::Configure, 0},
    {"mirrorsaver /c:1234", RunMode::Configure, 1234},
    {"mirrorsaver /c 1234", RunMode::Configure, 1234},
    {"mirrorsaver /c::  1234", RunMode::Configure, 1234},
    {"mirrorsaver -C1234", RunMode::Configure, 1234},
    {"mirrorsaver /c\t77", RunMode::Configure, 77},
    // Password change and preview.
    {"mirrorsaver /a", RunMode::ChangePassword, 0},
    {"mirrorsaver /A:99", RunMode::ChangePassword, 99},
    {"mirrorsaver /p 1234", RunMode::Preview, 1234},
    {"mirrorsaver /L 1234", RunMode::Preview, 1234},
    {"mirrorsaver l:5", RunMode::Preview, 5},
    {"mirrorsaver /p", RunMode::Preview, 0},
    {"mirrorsaver /p -5", RunMode::Preview, -5},
    // Not recognised.
    {"mirrorsaver /x", RunMode::None, kNotRecognised},
    {"mirrorsaver /", RunMode::None, kNotRecognised},
    {"mirrorsaver -", RunMode::None, kNotRecognised},
    {"mirrorsaver -1", RunMode::None, kNotRecognised},
    {"mirrorsaver --s", RunMode::None, kNotRecognised},
    {"mirrorsaver //c", RunMode::None, kNotRecognised},
};

TEST(CommandLine, ModesAndWindows) {
  for (const Case& c : kCases) {
    CommandLineChoice choice = ReadCommandLine(c.line);
    EXPECT_EQ(choice.mode, c.mode) << c.line;
    if (c.window == kForeground) {
      // The target is not compared here: the reader only sets the flag, and finding the foreground
      // window is left to its caller.
      EXPECT_TRUE(choice.ownerIsForeground) << c.line;
    } else {
      EXPECT_FALSE(choice.ownerIsForeground) << c.line;
      // A line that is not recognised must leave the target null.
      LONG_PTR expected = c.window == kNotRecognised ? 0 : c.window;
      EXPECT_EQ(reinterpret_cast<LONG_PTR>(choice.target), expected) << c.line;
    }
  }
}

TEST(CommandLine, WindowNumbersSaturateAtThe32BitLimits) {
  // Leading blanks and one sign are accepted, then digits up to the first other character, so "
  // \t+56x" gives 56. A blank after the sign leaves no digits, so "- 5" gives 0.
  struct Number {
    const char* text;
    LONG value;
  } numbers[] = {
      {"1234", 1234},
      {" \t+56x", 56},
      {"-78", -78},
      {"abc", 0},
      {"", 0},
      {"+", 0},
      {"- 5", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"99999999999999999999999999999999", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"-99999999999999999999999999999999", INT32_MIN},
      {"0000000000000000000000000000042", 42},
  };
  // Values past a limit stop at it and do not wrap: 2147483648 is one too large and gives
  // 2147483647. The limit is on the value, not the length, so 31 digits that are mostly leading
  // zeros still give 42.
  for (const Number& n : numbers) EXPECT_EQ(ReadWindowNumber(n.text), n.value) << n.text;
  EXPECT_EQ(ReadWindowNumber(nullptr), 0);
}

}  // namespace
