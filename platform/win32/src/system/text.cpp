// Text helpers of the system interface: length, append, bounded copy and the
// bounded formatter. Integers follow the platform: 32-bit, with or without l.
#include <cstdarg>
#include <cstring>

#include "win32/system.h"

namespace {

// Provides the string calls and a small printf-like formatter. wsprintfA hands its arguments to
// FormatBounded, which parses each conversion and sends all output through one BoundedOut. That
// object drops whatever exceeds the limit, so the formatting code pads and copies without checking
// for room. The limit is fixed and not taken from the caller, whose buffer must hold the whole
// result, up to 1024 bytes with the terminator.
constexpr std::size_t kFormatLimit = 1024;  // bytes written, terminator included

class BoundedOut {
 public:
  BoundedOut(char* dest, std::size_t capacity) : dest_(dest), capacity_(capacity) {}
  void Put(char c) {
    // The `+ 1` keeps the last byte free for the terminator: with a capacity of 1024 at most 1023
    // characters are stored.
    if (used_ + 1 < capacity_) dest_[used_++] = c;
  }
  void Put(const char* text, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Put(text[i]);
  }
  void Pad(char c, int n) {
    for (int i = 0; i < n; ++i) Put(c);
  }
  // Must come last, as only this writes the terminator. The result counts the characters stored,
  // not those dropped.
  int Finish() {
    dest_[used_] = '\0';
    return static_cast<int>(used_);
  }

 private:
  char* dest_;
  std::size_t capacity_;
  std::size_t used_ = 0;
};

int ReadCount(const char*& f) {
  int n = 0;
  while (*f >= '0' && *f <= '9') {
    // Further digits are skipped once `n` reaches 10000, so it stays below 100000 and cannot
    // overflow.
    if (n < 10000) n = n * 10 + (*f - '0');  // widths beyond the output limit change nothing
    ++f;
  }
  return n;
}

// Formats one integer conversion into `out` with its flags.
void PutNumber(BoundedOut& out, std::uint32_t magnitude, bool negative, unsigned base, bool upper,
               bool left, bool zero, bool alternate, int width, int precision) {
  char digits[40];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Digits come out lowest first and are written back in reverse. The loop runs at least once so
  // that 0 yields a digit.
  do {
    digits[n++] = set[magnitude % base];
    magnitude /= base;
  } while (magnitude);
  // An explicit precision of 0 prints the value 0 as no digits at all.
  if (precision == 0 && n == 1 && digits[0] == '0') n = 0;
  int zeros = precision > n ? precision - n : 0;
  const char* prefix = negative ? "-" : (alternate && base == 16) ? (upper ? "0X" : "0x") : "";
  int prefixLen = static_cast<int>(std::strlen(prefix));
  int length = prefixLen + zeros + n;
  int pad = width > length ? width - length : 0;
  // Zero padding applies only without `-` and without a precision; otherwise blanks fill the
  // width.
  if (!left && !(zero && precision < 0)) out.Pad(' ', pad);
  out.Put(prefix, static_cast<std::size_t>(prefixLen));
  // The zeros go after the sign: -42 with %05d has length 3 and pad 2, giving -0042, while %5d
  // puts two blanks before -42.
  if (!left && zero && precision < 0) out.Pad('0', pad);
  out.Pad('0', zeros);
  while (n) out.Put(digits[--n]);
  if (left) out.Pad(' ', pad);
}

int FormatBounded(char* dest, const char* f, va_list args) {
  BoundedOut out(dest, kFormatLimit);
  while (*f) {
    if (*f != '%') {
      out.Put(*f++);
      continue;
    }
    ++f;
    bool left = false, zero = false, alternate = false;
    for (;; ++f) {
      if (*f == '-')
        left = true;
      else if (*f == '0')
        zero = true;
      else if (*f == '#')
        alternate = true;
      else
        break;
    }
    int width = ReadCount(f);
    // -1 means that no precision was given. A lone '.' gives 0, because ReadCount finds no digits.
    int precision = -1;
    if (*f == '.') {
      ++f;
      precision = ReadCount(f);
    }
    // A size letter is skipped without effect, since integer conversions read 32 bits either way.
    if (*f == 'l' || *f == 'h') ++f;
    char type = *f;
    // A format that ends inside a conversion stops here, before any argument is read for it.
    if (!type) break;
    ++f;
    switch (type) {
      case 'd':
      case 'i': {
        std::int32_t v = va_arg(args, std::int32_t);
        // Negating as unsigned also works for the lowest value: -2147483648 gives 2147483648,
        // which an int32 cannot hold.
        std::uint32_t magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : v;
        PutNumber(out, magnitude, v < 0, 10, false, left, zero, false, width, precision);
        break;
      }
      case 'u':
        PutNumber(out, va_arg(args, std::uint32_t), false, 10, false, left, zero, false, width,
                  precision);
        break;
      case 'x':
      case 'X':
        PutNumber(out, va_arg(args, std::uint32_t), false, 16, type == 'X', left, zero, alternate,
                  width, precision);
        break;
      case 'c': {
        char c = static_cast<char>(va_arg(args, int));
        // Without a width this is -1, and Pad then writes nothing.
        if (!left) out.Pad(' ', width - 1);
        out.Put(c);
        if (left) out.Pad(' ', width - 1);
        break;
      }
      case 's': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        std::size_t n = 0;
        while (s[n] && (precision < 0 || n < static_cast<std::size_t>(precision))) ++n;
        // Width counts the bytes left after the precision cut: %5.3s of "abcdef" writes two blanks
        // and abc.
        int pad = width > static_cast<int>(n) ? width - static_cast<int>(n) : 0;
        if (!left) out.Pad(' ', pad);
        out.Put(s, n);
        if (left) out.Pad(' ', pad);
        break;
      }
      default:  // "%%" and unknown conversions write the character itself
        out.Put(type);
        break;
    }
  }
  return out.Finish();
}

}  // namespace

int lstrlenA(LPCSTR text) {
  return text ? static_cast<int>(std::strlen(text)) : 0;
}

// No size is passed, so `dest` must already be terminated and have room for both texts.
LPSTR lstrcatA(LPSTR dest, LPCSTR src) {
  if (!dest) return nullptr;
  if (src) std::strcat(dest, src);
  return dest;
}

LPSTR lstrcpynA(LPSTR dest, LPCSTR src, int maxCount) {
  // With no room even for a terminator, `dest` is left untouched.
  if (!dest || maxCount <= 0) return dest;
  int i = 0;
  if (src) {
    // `maxCount` includes the terminator: 4 with "hello" copies hel and a NUL. A null `src` gives
    // an empty text.
    for (; i + 1 < maxCount && src[i]; ++i) dest[i] = src[i];
  }
  dest[i] = '\0';
  return dest;
}

int wsprintfA(LPSTR dest, LPCSTR format, ...) {
  if (!dest || !format) return 0;
  va_list args;
  va_start(args, format);
  int n = FormatBounded(dest, format, args);
  va_end(args);
  return n;
}
