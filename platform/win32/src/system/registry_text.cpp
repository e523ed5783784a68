// The registry file's text form. One key per section line, one value per line:
//
//   ["HKEY_CLASSES_ROOT\\Vexarel"]
//   "PictureFileName"=sz:"/home/me/pictures/lake.jpg"
//   "Count"=dword:0x0000000a
//   "Blob"=raw(3):"\x01\xff"
//
// Texts are quoted with \\, \", \n, \r, \t, \0 and \xHH escapes, so any bytes
// round-trip. sz: data carries an implicit final NUL; raw(N): keeps any type
// and bytes exactly. Lines starting with # or ; are comments.
#include <charconv>

#include "registry_tree.h"

namespace vx::win32::registry {
namespace {

// Converts between a registry Tree and its text. ParseText cuts the text into lines, and the Take
// helpers eat each line from the front, moving the view on only when they succeed. A line that
// cannot be read is skipped and clears `complete`, which makes ChangeUserFile keep the old file
// aside before replacing it. FormatText writes the reverse form, and its choices of sz, dword and
// raw must stay in step with ParseData so that type and bytes survive a save and reload.
constexpr DWORD kTypeSz = 1;
constexpr DWORD kTypeDword = 4;

// Counting '\r' as space lets files with CRLF line ends parse; '\n' never gets here because lines
// are split on it first.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text at the start of `s` (which must begin with '"') into
// `out`, at most `limit` bytes, and drops it from `s`.
bool TakeQuoted(std::string_view& s, std::size_t limit, std::string& out) {
  // On failure `s` is unchanged, but `out` may hold the part read so far.
  out.clear();
  if (s.empty() || s.front() != '"') return false;
  std::size_t i = 1;
  while (true) {
    if (i >= s.size()) return false;
    char c = s[i++];
    if (c == '"') break;
    if (c == '\\') {
      if (i >= s.size()) return false;
      char e = s[i++];
      switch (e) {
        case '\\':
          c = '\\';
          break;
        case '"':
          c = '"';
          break;
        case 'n':
          c = '\n';
          break;
        case 'r':
          c = '\r';
          break;
        case 't':
          c = '\t';
          break;
        // The escape is one digit long, so \01 reads as a NUL followed by the character 1.
        case '0':
          c = '\0';
          break;
        case 'x': {
          // Here `i` is at the first hex digit, and both digits must lie inside the text. For \x4a
          // the digits 4 and 10 give 4 * 16 + 10 = 74, the letter J.
          if (i + 2 > s.size()) return false;
          int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
          if (hi < 0 || lo < 0) return false;
          c = static_cast<char>(hi * 16 + lo);
          i += 2;
          break;
        }
        default:
          return false;
      }
    }
    // Testing before the append allows a text of exactly `limit` bytes and refuses the next byte.
    if (out.size() >= limit) return false;
    out += c;
  }
  s.remove_prefix(i);
  return true;
}

// A mismatch leaves `s` untouched, so ParseData can try one prefix after another. A text shorter
// than the prefix simply fails to match.
bool TakePrefix(std::string_view& s, std::string_view prefix) {
  if (s.substr(0, prefix.size()) != prefix) return false;
  s.remove_prefix(prefix.size());
  return true;
}

// Takes the leading digits and leaves the rest in `s`. No digits, a sign or a number too large for
// a DWORD makes it fail.
bool TakeNumber(std::string_view& s, int base, DWORD& out) {
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, out, base);
  if (ec != std::errc() || ptr == s.data()) return false;
  s.remove_prefix(static_cast<std::size_t>(ptr - s.data()));
  return true;
}

// type:data after the '=' of a value line.
bool ParseData(std::string_view s, Value& value) {
  if (TakePrefix(s, "sz:")) {
    // One byte less than the limit leaves room for the NUL added next.
    if (!TakeQuoted(s, kMaxValueBytes - 1, value.data)) return false;
    value.data += '\0';
    value.type = kTypeSz;
  } else if (TakePrefix(s, "dword:0x")) {
    DWORD n = 0;
    // At most eight hex digits may follow; the caller has already trimmed trailing blanks, so they
    // do not count.
    if (s.size() > 8 || !TakeNumber(s, 16, n)) return false;
    value.type = kTypeDword;
    value.data.assign(4, '\0');
    // Stores the low byte first: 0x0000000a becomes the bytes 0a 00 00 00.
    for (int b = 0; b < 4; ++b) value.data[b] = static_cast<char>((n >> (8 * b)) & 0xFF);
  } else if (TakePrefix(s, "raw(")) {
    if (!TakeNumber(s, 10, value.type) || !TakePrefix(s, "):")) return false;
    if (!TakeQuoted(s, kMaxValueBytes, value.data)) return false;
  } else {
    return false;
  }
  return Trim(s).empty();
}

void AppendQuoted(std::string& out, std::string_view text) {
  static const char* const kHex = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    // Where char is signed, bytes above 0x7f are negative; without the cast they would pass the
    // test for control characters and give a bad index into kHex.
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      // A raw line break would cut the entry in two, since ParseText splits lines before it looks
      // at quotes.
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (u < 0x20 || u == 0x7f) {
          out += "\\x";
          out += kHex[u >> 4];
          out += kHex[u & 15];
        } else {
          out += c;  // bytes above 0x7f stay as they are (UTF-8 names read well)
        }
    }
  }
  out += '"';
}

}  // namespace

ParseResult ParseText(std::string_view text) {
  ParseResult result;
  if (text.size() > kMaxFileBytes) {
    result.complete = false;
    text = text.substr(0, kMaxFileBytes);
  }
  std::optional<std::string> current;  // the key that value lines belong to
  std::size_t entries = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // The last line may have no '\n'. Then `end` is npos, and `end + 1` would wrap to 0, remove
    // nothing and loop forever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    // Blank and comment lines are not counted, but lines that fail to parse are, so a file of bad
    // lines is bounded too.
    if (entries >= kMaxEntries) {
      result.complete = false;
      break;
    }
    bool ok = false;
    if (line.front() == '[') {
      line.remove_prefix(1);
      std::string path;
      // Forgetting the old key first means that values after a bad section line are refused
      // instead of landing in the key before it.
      current.reset();
      if (TakeQuoted(line, kMaxPathBytes, path) && Trim(line) == "]") {
        current = NormalizePath(path);
        if (current) {
          result.tree.EnsureKey(*current);
          ok = true;
        }
      }
    } else if (line.front() == '"' && current) {
      Value value;
      if (TakeQuoted(line, kMaxNameBytes, value.name) && TakePrefix(line, "=") &&
          ParseData(line, value)) {
        // When a name is repeated within a key, the later line wins.
        result.tree.SetValue(*current, value);
        ok = true;
      }
    }
    if (!ok) result.complete = false;
    ++entries;
  }
  return result;
}

std::string FormatText(const Tree& tree) {
  std::string out =
      "# Settings of the vexarel programs. Plain text; the programs rewrite it whole.\n"
      "# [\"key\\\\path\"] starts a key; \"name\"=sz:\"text\", dword:0x..., raw(type):\"bytes\".\n";
  // The maps are sorted by folded name, so equal trees list their entries in the same order.
  for (const auto& [folded, key] : tree.keys) {
    out += "\n[";
    AppendQuoted(out, key.path);
    out += "]\n";
    for (const auto& [name, value] : key.values) {
      AppendQuoted(out, value.name);
      out += '=';
      // The sz form implies a final NUL, so it is used only when the data ends in one. The three
      // bytes abc without a NUL are written as raw(1):"abc" instead.
      if (value.type == kTypeSz && !value.data.empty() && value.data.back() == '\0') {
        out += "sz:";
        AppendQuoted(out, std::string_view(value.data).substr(0, value.data.size() - 1));
      } else if (value.type == kTypeDword && value.data.size() == 4) {
        DWORD n = 0;
        // Undoes the byte order of ParseData by starting from the highest byte.
        for (int b = 3; b >= 0; --b) n = (n << 8) | static_cast<unsigned char>(value.data[b]);
        char hex[9];
        auto [ptr, ec] = std::to_chars(hex, hex + 8, n, 16);
        out += "dword:0x";
        // Pads to eight digits: 10 converts to the single digit a, so seven zeros go before it.
        out.append(8 - static_cast<std::size_t>(ptr - hex), '0');
        out.append(hex, ptr);
      } else {
        out += "raw(" + std::to_string(value.type) + "):";
        AppendQuoted(out, value.data);
      }
      out += '\n';
    }
  }
  return out;
}

}  // namespace vx::win32::registry
