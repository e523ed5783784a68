// The text form's lexical rules: blanks, '//' and '#' comments, names,
// numbers (with the NaN spellings some exporters write), strings and GUIDs.
#include "text_source.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace vx::xfile {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v' || c == '\0';
}
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void TextSource::SkipSpace() {
  while (p_ < end_) {
    const char c = *p_;
    if (IsSpace(c)) {
      ++p_;
    } else if (c == '#' || (c == '/' && p_ + 1 < end_ && p_[1] == '/')) {
      const void* nl = std::memchr(p_, '\n', Remaining());
      p_ = nl ? static_cast<const char*>(nl) + 1 : end_;
    } else {
      return;
    }
  }
}

bool TextSource::AtEnd() {
  if (p_ < end_ && MayStartSpace(*p_)) SkipSpace();
  return p_ >= end_;
}

bool TextSource::AtName() {
  return IsNameStart(Peek());
}

bool TextSource::AtObjectName() {
  const char c = Peek();
  return IsNameChar(c) && c != '.' && c != '-';
}

bool TextSource::AtKeyword(std::string_view word) {
  if (p_ < end_ && MayStartSpace(*p_)) SkipSpace();
  if (Remaining() < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) return false;
  return Remaining() == word.size() || !IsNameChar(p_[word.size()]);
}

bool TextSource::ReadName(std::string_view* name) {
  if (p_ < end_ && MayStartSpace(*p_)) SkipSpace();
  const char* start = p_;
  while (p_ < end_ && IsNameChar(*p_)) ++p_;
  if (p_ == start) return false;
  *name = std::string_view(start, static_cast<std::size_t>(p_ - start));
  return true;
}

bool TextSource::ReadGuid(Guid* guid) {
  if (!Accept('<')) return false;
  if (p_ < end_ && MayStartSpace(*p_)) SkipSpace();
  // 8-4-4-4-12 hex digits; the first three groups are little-endian fields.
  static constexpr int kGroups[5] = {8, 4, 4, 4, 12};
  std::uint8_t digits[16];
  int out = 0;
  for (int g = 0; g < 5; ++g) {
    if (g > 0) {
      if (p_ >= end_ || *p_ != '-') return false;
      ++p_;
    }
    for (int i = 0; i < kGroups[g]; i += 2) {
      if (end_ - p_ < 2) return false;
      const int hi = HexValue(p_[0]), lo = HexValue(p_[1]);
      if (hi < 0 || lo < 0) return false;
      digits[out++] = static_cast<std::uint8_t>(hi * 16 + lo);
      p_ += 2;
    }
  }
  if (!Accept('>')) return false;
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) guid->bytes[i] = digits[kOrder[i]];
  return true;
}

bool TextSource::NumberEndsHere() const {
  return p_ >= end_ || !(IsNameChar(*p_) || *p_ == '#' || *p_ == '+');
}

namespace {

// Decimal digits of a 32-bit value; false on none or on overflow.
[[gnu::always_inline]] inline bool ScanUInt(const char*& q, const char* end, std::uint32_t* value) {
  const char* start = q;
  std::uint64_t v = 0;
  while (q < end && static_cast<unsigned char>(*q - '0') < 10) {
    v = v * 10 + static_cast<unsigned>(*q++ - '0');
    if (v > 0xFFFFFFFFu) return false;
  }
  if (q == start) return false;
  *value = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

bool TextSource::ReadUInt(std::uint32_t* value) {
  if (p_ < end_ && MayStartSpace(*p_)) SkipSpace();
  if (p_ < end_ && *p_ == '+') ++p_;
  if (!ScanUInt(p_, end_, value)) return false;
  return NumberEndsHere();
}

bool TextSource::ReadInt(std::int32_t* value) {
  if (p_ < end_ && MayStartSpace(*p_)) SkipSpace();
  if (p_ < end_ && *p_ == '+') ++p_;
  const auto [ptr, ec] = std::from_chars(p_, end_, *value);
  if (ec != std::errc()) return false;
  p_ = ptr;
  return NumberEndsHere();
}

namespace {

std::uint64_t Load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Eight characters as loaded little-endian, each XORed with '0': digits become
// bytes 0 to 9. The number of leading digits (0 to 8): a byte above 9 sets
// its top bit in x or in x + 0x76 (carries only run from such bytes upwards).
int LeadingDigits(std::uint64_t x) {
  const std::uint64_t m = (x | (x + 0x7676767676767676u)) & 0x8080808080808080u;
  return m ? __builtin_ctzll(m) >> 3 : 8;
}

// The value of the first n (1 to 8) digits of x, as above.
std::uint32_t DigitsValue(std::uint64_t x, int n) {
  x <<= 8 * (8 - n);  // the digits move to the top, zeros lead
  x = x * 10 + (x >> 8);
  x = (((x & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
       (((x >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
      32;
  return static_cast<std::uint32_t>(x);
}

constexpr std::uint32_t kIntPowers[9] = {1,      10,      100,      1000,     10000,
                                         100000, 1000000, 10000000, 100000000};
constexpr double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Up to eight digits read at once when the bytes allow, else one at a time.
[[gnu::always_inline]] inline bool ScanShortUInt(const char*& q, const char* end,
                                                 std::uint32_t* value) {
  if (end - q >= 16) {
    const std::uint64_t x = Load8(q) ^ 0x3030303030303030u;
    const int n = LeadingDigits(x);
    if (n == 0) return false;
    if (n < 8) {
      *value = DigitsValue(x, n);
      q += n;
      return true;
    }
  }
  return ScanUInt(q, end, value);
}

}  // namespace

std::size_t TextSource::ReadCountedDwordsFast(std::uint32_t* out, std::size_t room) {
  // Blanks and comments before the count are skipped on either path; the
  // usual line break and indentation without a call.
  while (p_ < end_ && (*p_ == '\n' || *p_ == ' ' || *p_ == '\r' || *p_ == '\t')) ++p_;
  if (p_ < end_ && MayStartSpace(*p_)) SkipSpace();
  const char* q = p_;
  std::uint32_t n;
  if (!ScanShortUInt(q, end_, &n) || n == 0 || n >= room || q >= end_ || *q++ != ';') return 0;
  out[0] = n;
  for (std::uint32_t i = 1; i <= n; ++i) {
    if (!ScanShortUInt(q, end_, out + i) || q >= end_ || *q++ != (i < n ? ',' : ';')) return 0;
  }
  p_ = q;
  return static_cast<std::size_t>(n) + 1;
}

namespace {

// The common short case of the decimal reader below, with up to seven digits
// before and after the point and no exponent, read eight characters at a
// time from q, which has 32 readable bytes. Advances q on success only.
// Without kCheckEnd the caller checks what follows, and accepts less than
// the end check would.
template <bool kCheckEnd = true>
[[gnu::always_inline]] inline bool ShortDecimalAt(const char*& at, double* value) {
  const char* q = at;
  const bool negative = *q == '-';
  q += negative;
  std::uint64_t x = Load8(q) ^ 0x3030303030303030u;
  int n = LeadingDigits(x);
  if (n == 8) return false;
  std::uint64_t mantissa = n ? DigitsValue(x, n) : 0;
  int digits = n, scale = 0;
  q += n;
  if (*q == '.') {
    ++q;
    x = Load8(q) ^ 0x3030303030303030u;
    n = LeadingDigits(x);
    if (n == 8) return false;
    if (n) mantissa = mantissa * kIntPowers[n] + DigitsValue(x, n);
    digits += n;
    scale = -n;
    q += n;
  }
  if (digits == 0) return false;
  if (kCheckEnd && (*q == 'e' || *q == 'E' || IsNameChar(*q) || *q == '#' || *q == '+'))
    return false;
  double v = static_cast<double>(mantissa);
  v = scale < 0 ? v / kPowers[-scale] : v;
  *value = negative ? -v : v;
  at = q;
  return true;
}

bool IsPlainBlank(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

}  // namespace

[[gnu::always_inline]] inline bool TextSource::ReadShortDecimal(double* value) {
  return end_ - p_ >= 32 && ShortDecimalAt(p_, value);
}

// Plain decimals ("-12.345", "1e-3") with at most 19 significant digits and a
// power of ten below 10^23 are exact in a double product or quotient, so the
// result is the correctly rounded value from_chars would give, only faster.
bool TextSource::ReadSimpleDecimal(double* value) {
  const char* q = p_;
  const bool negative = q < end_ && *q == '-';
  if (negative) ++q;
  std::uint64_t mantissa = 0;
  int digits = 0, scale = 0;
  const char* first = q;
  while (q < end_ && *q >= '0' && *q <= '9') {
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q++ - '0');
    ++digits;
  }
  if (q < end_ && *q == '.') {
    ++q;
    while (q < end_ && *q >= '0' && *q <= '9') {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q++ - '0');
      ++digits;
      --scale;
    }
  }
  if (q == first || digits == 0 || digits > 19 || (mantissa >> 53) != 0) return false;
  if (q < end_ && (*q == 'e' || *q == 'E')) {
    ++q;
    const bool minus = q < end_ && *q == '-';
    if (q < end_ && (*q == '-' || *q == '+')) ++q;
    int e = 0, n = 0;
    while (q < end_ && *q >= '0' && *q <= '9' && n < 4) e = e * 10 + (*q++ - '0'), ++n;
    if (n == 0 || n == 4) return false;
    scale += minus ? -e : e;
  }
  if (q < end_ && (IsNameChar(*q) || *q == '#' || *q == '+')) return false;
  if (scale < -22 || scale > 22) return false;
  double v = static_cast<double>(mantissa);
  v = scale < 0 ? v / kPowers[-scale] : v * kPowers[scale];
  *value = negative ? -v : v;
  p_ = q;
  return true;
}

bool TextSource::ReadDouble(double* value) {
  if (p_ < end_ && MayStartSpace(*p_)) SkipSpace();
  return ReadShortDecimal(value) || ReadSimpleDecimal(value) || ReadOtherDouble(value);
}

// Everything the plain decimal reader leaves: long mantissas, large powers,
// "inf" and "nan", and the exporters' spellings of non-numbers.
[[gnu::noinline]] bool TextSource::ReadOtherDouble(double* value) {
  const char* start = p_;
  if (p_ < end_ && *p_ == '+') ++p_;
  const bool negative = p_ < end_ && *p_ == '-';
  const auto [ptr, ec] = std::from_chars(p_, end_, *value);
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: keep the sign, as an overflow would.
    return false;
  }
  if (ec != std::errc()) return false;
  p_ = ptr;
  if (p_ < end_ && *p_ == '.' && p_ + 1 < end_ && p_[1] == '#') ++p_;
  if (p_ < end_ && *p_ == '#') {
    // Exporters print non-numbers as 1.#QNAN0, 1.#SNAN0, -1.#IND00, 1.#INF00.
    ++p_;
    const char* word = p_;
    while (p_ < end_ && ((*p_ >= 'A' && *p_ <= 'Z') || (*p_ >= 'a' && *p_ <= 'z'))) ++p_;
    const std::string_view w(word, static_cast<std::size_t>(p_ - word));
    if (w == "QNAN" || w == "SNAN" || w == "IND") {
      *value = std::numeric_limits<double>::quiet_NaN();
    } else if (w == "INF") {
      *value = negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    } else {
      p_ = start;
      return false;
    }
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
  }
  return NumberEndsHere();
}

[[gnu::always_inline]] inline bool TextSource::ReadFloatValue(float* value) {
  if (p_ < end_ && MayStartSpace(*p_)) SkipSpace();
  double d;
  if (!ReadShortDecimal(&d) && !ReadSimpleDecimal(&d) && !ReadOtherDouble(&d)) return false;
  *value = static_cast<float>(d);
  return true;
}

bool TextSource::ReadFloat(float* value) {
  return ReadFloatValue(value);
}

bool TextSource::ReadUIntArray(std::uint32_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (!ReadUInt(out + i)) return false;
    if (i + 1 < n && !ItemSeparator()) return false;
  }
  return true;
}

// One struct of float members written plainly: each member a few blanks at
// most, a short decimal and its ';'. Reads it as the member-by-member path
// would, or reads nothing and returns false. Every member needs 64 readable
// bytes, so nothing below checks the end.
[[gnu::always_inline]] inline bool TextSource::ReadPlainFloatStruct(std::uint32_t* out,
                                                                    std::uint32_t members) {
  const char* q = p_;
  float values[kMaxPlainMembers];
  for (std::uint32_t k = 0; k < members; ++k) {
    if (end_ - q < 64) return false;
    for (int blanks = 0; IsPlainBlank(*q); ++q)
      if (++blanks > 16) return false;
    double d;
    if (!ShortDecimalAt<false>(q, &d) || *q != ';') return false;  // ';' ends a number
    ++q;
    values[k] = static_cast<float>(d);
  }
  std::memcpy(out, values, sizeof(float) * members);
  p_ = q;
  return true;
}

bool TextSource::ReadFloatArray(std::uint32_t* out, std::size_t n, std::uint32_t structMembers) {
  for (std::size_t i = 0; i < n; ++i) {
    if (structMembers == 0) {
      float f;
      if (!ReadFloatValue(&f)) return false;
      std::memcpy(out++, &f, sizeof f);
    } else {
      if (structMembers <= kMaxPlainMembers && ReadPlainFloatStruct(out, structMembers)) {
        out += structMembers;
        if (i + 1 < n) {
          if (*p_ == ',') {
            ++p_;
          } else if (!ItemSeparator()) {
            return false;
          }
        }
        continue;
      }
      for (std::uint32_t k = 0; k < structMembers; ++k) {
        float f;
        double d;
        // After the blanks, a member that starts with its number needs none
        // of the skipping; the short reader leaves nothing behind when it
        // declines.
        if (p_ < end_ && MayStartSpace(*p_)) SkipSpace();
        const char c = p_ < end_ ? *p_ : ';';
        if (((c >= '0' && c <= '9') || c == '-') && ReadShortDecimal(&d)) {
          f = static_cast<float>(d);
          if (p_ < end_ && *p_ == ';') {
            ++p_;
          } else if (!MemberEnd()) {
            return false;
          }
        } else {
          SkipSurplus();
          if (!ReadFloatValue(&f) || !MemberEnd()) return false;
        }
        std::memcpy(out++, &f, sizeof f);
      }
    }
    if (i + 1 < n && !ItemSeparator()) return false;
  }
  return true;
}

bool TextSource::ReadString(std::string_view* value) {
  if (!Accept('"')) return false;
  const void* close = std::memchr(p_, '"', Remaining());
  if (!close) return false;
  const char* q = static_cast<const char*>(close);
  *value = std::string_view(p_, static_cast<std::size_t>(q - p_));
  p_ = q + 1;
  return true;
}

bool TextSource::SkipObjectBody(int depth) {
  int open = 1;
  char previous = ' ';
  while (p_ < end_) {
    const char c = *p_;
    // '#' inside a number (1.#QNAN0) is part of it, not a comment.
    const bool comment =
        (c == '#' && !IsNameChar(previous)) || (c == '/' && p_ + 1 < end_ && p_[1] == '/');
    if (comment) {
      if (p_ < end_ && MayStartSpace(*p_)) SkipSpace();
      previous = ' ';
      continue;
    }
    previous = c;
    ++p_;
    if (c == '"') {
      const void* close = std::memchr(p_, '"', Remaining());
      if (!close) return false;
      p_ = static_cast<const char*>(close) + 1;
    } else if (c == '{') {
      if (depth + ++open > kMaxDepth) return false;
    } else if (c == '}') {
      if (--open == 0) return true;
    }
  }
  return false;
}

}  // namespace vx::xfile
