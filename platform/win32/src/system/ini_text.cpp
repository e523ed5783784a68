// Profile files: lines classified as section headers, key=value entries or
// anything else (comments, blanks, text we do not understand), each kept
// verbatim unless it is the entry being changed.
#include "ini_text.h"

#include <optional>

namespace vx::win32::ini {
namespace {

// The result is a view into the argument and is valid only while that text lives.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Only A to Z are folded, independent of locale; other bytes must match exactly. " Sound" and
// "SOUND" are the same name.
bool SameName(std::string_view a, std::string_view b) {
  a = Trim(a);
  b = Trim(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A line break inside a name or value would come back as extra lines on the next parse.
bool OneLine(std::string_view s) {
  return s.find_first_of("\r\n") == std::string_view::npos;
}

// Derives kind and name from the text alone, so it must run again whenever the text changes.
void Classify(Line& line) {
  std::string_view t = Trim(line.text);
  line.kind = Line::Kind::Other;
  line.name.clear();
  if (t.empty() || t.front() == ';') return;
  if (t.front() == '[') {
    // The first ']' ends the name: "[a]b]" is section "a". Without one the line stays Other, even
    // if it holds an '='.
    std::size_t close = t.find(']');
    if (close != std::string_view::npos) {
      line.kind = Line::Kind::Section;
      line.name = Trim(t.substr(1, close - 1));
    }
    return;
  }
  // Splits at the first '=', so "a=b=c" has the name "a".
  std::size_t equals = t.find('=');
  if (equals != std::string_view::npos) {
    line.kind = Line::Kind::Entry;
    line.name = Trim(t.substr(0, equals));
  }
}

// The line end this file uses, for lines we add.
std::string LineEnd(const Document& document) {
  for (const Line& line : document.lines) {
    if (!line.end.empty()) return line.end;
  }
  return "\n";
}

// Index of the first header of `section`, and one past its last line.
std::optional<std::pair<std::size_t, std::size_t>> FindSection(const Document& document,
                                                               std::string_view section) {
  // The range is half open: a header at 3 with the next header at 7 gives {3, 7}. A later section
  // of the same name is ignored.
  const auto& lines = document.lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind == Line::Kind::Section && SameName(lines[i].name, section)) {
      std::size_t end = i + 1;
      while (end < lines.size() && lines[end].kind != Line::Kind::Section) ++end;
      return std::pair{i, end};
    }
  }
  return std::nullopt;
}

// With duplicate keys the first one wins, for reading, changing and deleting alike.
std::optional<std::size_t> FindEntry(const Document& document, std::size_t begin, std::size_t end,
                                     std::string_view key) {
  for (std::size_t i = begin; i < end; ++i) {
    const Line& line = document.lines[i];
    if (line.kind == Line::Kind::Entry && SameName(line.name, key)) return i;
  }
  return std::nullopt;
}

Line MakeLine(std::string text, const std::string& end) {
  Line line;
  line.text = std::move(text);
  line.end = end;
  Classify(line);
  return line;
}

}  // namespace

// Joining each text and end in order gives back the input. "a=1\r\nb" becomes "a=1" ending in
// "\r\n" and "b" with an empty end.
Document Parse(std::string_view text) {
  Document document;
  while (!text.empty()) {
    Line line;
    std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) {
      line.text = text;
      text = {};
    } else {
      std::size_t length = newline;
      line.end = "\n";
      // Only a '\r' directly before the newline belongs to the line end; any other stays in the
      // text.
      if (length > 0 && text[length - 1] == '\r') {
        --length;
        line.end = "\r\n";
      }
      line.text = text.substr(0, length);
      text.remove_prefix(newline + 1);
    }
    Classify(line);
    document.lines.push_back(std::move(line));
  }
  return document;
}

std::string Format(const Document& document) {
  std::string out;
  for (const Line& line : document.lines) {
    out += line.text;
    out += line.end;
  }
  return out;
}

bool SetValue(Document& document, std::string_view section, std::string_view key,
              std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  // These names would not read back as written: a ']' closes the header early, an '=' cuts the key
  // short, and a leading '[' or ';' turns the entry into another kind of line. All checks come
  // before the first change, so a refusal leaves the document as it was.
  if (section.empty() || key.empty() || !OneLine(section) || !OneLine(key) || !OneLine(value) ||
      section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
      key.front() == '[' || key.front() == ';')
    return false;
  const std::string end = LineEnd(document);
  std::string entry = std::string(key) + "=" + std::string(value);
  auto& lines = document.lines;
  auto found = FindSection(document, section);
  if (!found) {
    // Without an end on the old last line, the header would be glued to it, as in "a=1[B]".
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = end;
    lines.push_back(MakeLine("[" + std::string(section) + "]", end));
    lines.push_back(MakeLine(entry, end));
    return true;
  }
  auto [header, stop] = *found;
  if (auto at = FindEntry(document, header + 1, stop, key)) {
    // Keep the key as the file spells it; only the value changes.
    lines[*at] = MakeLine(lines[*at].name + "=" + std::string(value), lines[*at].end);
    return true;
  }
  // A new key goes after the section's last non-blank line.
  std::size_t last = stop;
  while (last > header + 1 && Trim(lines[last - 1].text).empty()) --last;
  // The line before the new entry may be the unterminated last line of the file.
  if (lines[last - 1].end.empty()) lines[last - 1].end = end;
  // With the header at 0, an entry at 1, a blank at 2 and the next header at 3, the index drops
  // from 3 to 2 and the blank still separates the sections.
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last), MakeLine(entry, end));
  return true;
}

// A missing section or key counts as success. Only the first match goes, so a duplicate further
// down becomes the value found next.
bool DeleteKey(Document& document, std::string_view section, std::string_view key) {
  auto found = FindSection(document, section);
  if (!found) return true;
  if (auto at = FindEntry(document, found->first + 1, found->second, key))
    document.lines.erase(document.lines.begin() + static_cast<std::ptrdiff_t>(*at));
  return true;
}

// Removes everything up to the next header, including comments and blank lines.
bool DeleteSection(Document& document, std::string_view section) {
  auto found = FindSection(document, section);
  if (!found) return true;
  document.lines.erase(document.lines.begin() + static_cast<std::ptrdiff_t>(found->first),
                       document.lines.begin() + static_cast<std::ptrdiff_t>(found->second));
  return true;
}

// The output is left untouched when nothing matches; "key=" is a match with an empty value.
bool FindValue(const Document& document, std::string_view section, std::string_view key,
               std::string& value) {
  auto found = FindSection(document, section);
  if (!found) return false;
  auto at = FindEntry(document, found->first + 1, found->second, key);
  if (!at) return false;
  std::string_view text = Trim(document.lines[*at].text);
  // An Entry line holds an '=', so the search succeeds. "a = b = c" yields "b = c".
  value = Trim(text.substr(text.find('=') + 1));
  return true;
}

}  // namespace vx::win32::ini
