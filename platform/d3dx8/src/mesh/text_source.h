// Reads the text form of .x data: a cursor over the bytes that the template
// walker asks for one value or separator at a time, so nothing is allocated
// per token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "xfile_types.h"

namespace vx::xfile {

class TextSource {
 public:
  TextSource(const char* begin, const char* end) : p_(begin), end_(end) {}

  std::size_t Remaining() const { return static_cast<std::size_t>(end_ - p_); }
  bool AtEnd();
  bool AtOpenBrace() { return Peek() == '{'; }
  bool AtCloseBrace() { return Peek() == '}'; }
  bool AtName();
  // Object and reference names may also start with a digit.
  bool AtObjectName();
  bool AcceptOpenBrace() { return Accept('{'); }
  bool AcceptCloseBrace() { return Accept('}'); }
  bool AtGuid() { return Peek() == '<'; }
  // True when the next word is exactly this keyword (not consumed).
  bool AtKeyword(std::string_view word);
  bool Accept(char c) {
    if (Peek() != c) return false;
    ++p_;
    return true;
  }

  bool ReadName(std::string_view* name);
  bool ReadGuid(Guid* guid);
  bool ReadUInt(std::uint32_t* value);
  bool ReadInt(std::int32_t* value);
  bool ReadFloat(float* value);
  bool ReadDouble(double* value);
  bool ReadString(std::string_view* value);

  // Separators between values: a member ends with ';'; array items are
  // separated by ',' (after any ';' an item of its own left behind).
  bool MemberEnd() { return Accept(';'); }
  bool ItemSeparator() {
    if (Accept(',')) return true;
    if (!Accept(';')) return false;
    SkipSurplus();
    Accept(',');
    return true;
  }
  bool EmptyArrayEnd() {
    Accept(';');
    return true;
  }
  // Surplus ';' where a member or child object may start.
  void SkipSurplus() {
    while (Accept(';')) {
    }
  }

  // n unsigned items with their separators (not the array's own ';').
  bool ReadUIntArray(std::uint32_t* out, std::size_t n);
  // n float items (structMembers 0) or n structs of that many float members,
  // each member ending with ';'; floats are stored as their bits.
  bool ReadFloatArray(std::uint32_t* out, std::size_t n, std::uint32_t structMembers);

  // One "n;i,i,...;" written plainly (no blanks, comments or surplus
  // separators inside), copied to out when its count and values fit in room;
  // returns the words copied, or 0 with nothing read but blanks before it,
  // and the caller then reads it value by value.
  std::size_t ReadCountedDwordsFast(std::uint32_t* out, std::size_t room);

  // Skips the rest of an object whose opening brace has been read.
  bool SkipObjectBody(int depth);

  // Values in the text form take at least one byte each.
  static constexpr std::size_t kMinBytesPerValue = 1;

 private:
  // Blanks and comments are skipped only where one may start.
  char Peek() {
    if (p_ < end_ && !MayStartSpace(*p_)) return *p_;
    SkipSpace();
    return p_ < end_ ? *p_ : '\0';
  }
  static bool MayStartSpace(char c) { return c <= ' ' || c == '#' || c == '/'; }
  void SkipSpace();
  bool NumberEndsHere() const;
  bool ReadShortDecimal(double* value);
  static constexpr std::uint32_t kMaxPlainMembers = 4;
  bool ReadPlainFloatStruct(std::uint32_t* out, std::uint32_t members);
  bool ReadSimpleDecimal(double* value);
  bool ReadOtherDouble(double* value);
  bool ReadFloatValue(float* value);

  const char* p_;
  const char* end_;
};

}  // namespace vx::xfile
