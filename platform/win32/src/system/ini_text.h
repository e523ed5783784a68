// Profile (.ini) files as lines: parsing keeps every byte so that an edit
// changes only the line it means. The parser takes untrusted bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vx::win32::ini {

constexpr std::size_t kMaxFileBytes = 1u << 20;

struct Line {
  enum class Kind { Other, Section, Entry };
  Kind kind = Kind::Other;
  std::string text;  // without its line end
  std::string end;   // "\n", "\r\n" or "" for a last line without one
  std::string name;  // section or key name, trimmed (Section and Entry)
};

struct Document {
  std::vector<Line> lines;
};

// Never fails: every line is kept, whatever it holds.
Document Parse(std::string_view text);
std::string Format(const Document& document);

// Section and key names compare without regard to ASCII case and surrounding
// blanks. False when a name or the value cannot be written as one line.
bool SetValue(Document& document, std::string_view section, std::string_view key,
              std::string_view value);
bool DeleteKey(Document& document, std::string_view section, std::string_view key);
bool DeleteSection(Document& document, std::string_view section);

// The value of the first matching entry, or nothing.
bool FindValue(const Document& document, std::string_view section, std::string_view key,
               std::string& value);

}  // namespace vx::win32::ini
