// Reading the screensaver switch and its window number from the command line.
#include <cstdint>

#include "shell/entry.h"

namespace {

// Turns the command line into a run mode and a window handle. ReadCommandLine skips the program
// name and one optional dash or slash, then lets a single letter choose the mode; where a window
// may follow, blanks and colons are skipped and ReadWindowNumber converts the digits. For example,
// saver.exe /p:1234 gives Preview with window 1234.
bool IsBlank(char c) {
  return c == ' ';
}  // a tab is no separator here

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A quoted name may contain blanks. Without a closing quote it takes up the whole line, which then
// counts as having no switch.
const char* SkipProgramName(const char* p) {
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
  } else {
    while (*p && !IsBlank(*p)) ++p;
  }
  if (*p) ++p;  // the closing quote or the blank
  return p;
}

const char* SkipBlanksAndColons(const char* p) {
  while (IsBlank(*p) || *p == ':') ++p;
  return p;
}

HWND WindowFromNumber(LONG number) {
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(number));
}

}  // namespace

LONG ReadWindowNumber(const char* text) {
  if (!text) return 0;
  while (IsWhiteSpace(*text)) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  // Accumulate the magnitude with a ceiling so a long run of digits cannot overflow.
  const std::int64_t ceiling = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
  std::int64_t magnitude = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    magnitude = magnitude * 10 + (*text - '0');
    // Clamping after each digit keeps the next multiplication within 64 bits; 3000000000 ends as
    // 2147483647.
    if (magnitude > ceiling) magnitude = ceiling;
  }
  return static_cast<LONG>(negative ? -magnitude : magnitude);
}

CommandLineChoice ReadCommandLine(const char* line) {
  CommandLineChoice choice;
  if (!line) line = "";
  const char* p = SkipProgramName(line);
  while (IsBlank(*p)) ++p;
  // No switch means Configure with a null owner, unlike a bare /c.
  if (!*p) {
    choice.mode = RunMode::Configure;
    return choice;
  }
  if (*p == '-' || *p == '/') ++p;
  // Only this letter counts, so /screen also selects the saver.
  switch (*p) {
    case 'S':
    case 's':
      choice.mode = RunMode::Saver;
      break;
    case 'C':
    case 'c':
      p = SkipBlanksAndColons(p + 1);
      choice.mode = RunMode::Configure;
      if (!*p)
        choice.ownerIsForeground = true;
      else
        choice.target = WindowFromNumber(ReadWindowNumber(p));
      break;
    case 'A':
    case 'a':
      choice.mode = RunMode::ChangePassword;
      choice.target = WindowFromNumber(ReadWindowNumber(SkipBlanksAndColons(p + 1)));
      break;
    case 'P':
    case 'p':
    case 'L':
    case 'l':
      choice.mode = RunMode::Preview;
      choice.target = WindowFromNumber(ReadWindowNumber(SkipBlanksAndColons(p + 1)));
      break;
    default:
      break;  // not recognised
  }
  return choice;
}
