// Reads the binary form of .x data: 16-bit little-endian tokens, where one
// integer or float list may feed several members in turn.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "xfile_types.h"

namespace vx::xfile {

enum Token : std::uint16_t {
  kTokName = 1,
  kTokString = 2,
  kTokInteger = 3,
  kTokGuid = 5,
  kTokIntegerList = 6,
  kTokFloatList = 7,
  kTokOpenBrace = 10,
  kTokCloseBrace = 11,
  kTokOpenParen = 12,
  kTokCloseParen = 13,
  kTokOpenBracket = 14,
  kTokCloseBracket = 15,
  kTokOpenAngle = 16,
  kTokCloseAngle = 17,
  kTokDot = 18,
  kTokComma = 19,
  kTokSemicolon = 20,
  kTokTemplate = 31,
  kTokWord = 40,
  kTokDword = 41,
  kTokFloat = 42,
  kTokDouble = 43,
  kTokChar = 44,
  kTokUchar = 45,
  kTokSword = 46,
  kTokSdword = 47,
  kTokVoid = 48,
  kTokLpstr = 49,
  kTokUnicode = 50,
  kTokCstring = 51,
  kTokArray = 52,
};

class BinarySource {
 public:
  BinarySource(const std::uint8_t* begin, const std::uint8_t* end, bool doubles)
      : p_(begin), end_(end), doubles_(doubles) {}

  std::size_t Remaining() const { return static_cast<std::size_t>(end_ - p_); }
  bool AtEnd() { return !InList() && p_ >= end_; }
  bool AtOpenBrace() { return PeekToken() == kTokOpenBrace; }
  bool AtCloseBrace() { return PeekToken() == kTokCloseBrace; }
  bool AtName() { return PeekToken() == kTokName; }
  bool AtObjectName() { return AtName(); }
  bool AcceptOpenBrace() { return AcceptToken(kTokOpenBrace); }
  bool AcceptCloseBrace() { return AcceptToken(kTokCloseBrace); }
  bool AtGuid() { return PeekToken() == kTokGuid; }
  bool AtToken(std::uint16_t token) { return PeekToken() == token; }
  bool AcceptToken(std::uint16_t token) {
    if (PeekToken() != token) return false;
    p_ += 2;
    return true;
  }
  // The next token, or 0 inside a list or at the end.
  int PeekToken() {
    if (InList() || Remaining() < 2) return 0;
    return p_[0] | (p_[1] << 8);
  }

  bool ReadName(std::string_view* name);
  bool ReadGuid(Guid* guid);
  bool ReadUInt(std::uint32_t* value);
  bool ReadInt(std::int32_t* value);
  bool ReadFloat(float* value);
  bool ReadDouble(double* value);
  bool ReadString(std::string_view* value);

  // Lists carry no separators; separator tokens between values are optional.
  bool MemberEnd() {
    SkipSurplus();
    return true;
  }
  bool ItemSeparator() { return MemberEnd(); }
  bool EmptyArrayEnd() { return MemberEnd(); }
  void SkipSurplus() {
    while (AcceptToken(kTokSemicolon) || AcceptToken(kTokComma)) {
    }
  }

  bool ReadUIntArray(std::uint32_t* out, std::size_t n);
  // Lists carry no structure: structMembers only multiplies the count.
  bool ReadFloatArray(std::uint32_t* out, std::size_t n, std::uint32_t structMembers);

  // One counted DWORD array (a face) lying wholly inside the current integer
  // list, copied to out when its count and values fit in room; returns the
  // words copied, or 0 with nothing read.
  std::size_t ReadCountedDwordsFast(std::uint32_t* out, std::size_t room) {
    if constexpr (std::endian::native != std::endian::little) return 0;
    if (intsLeft_ == 0) return 0;
    std::uint32_t n;
    std::memcpy(&n, p_, 4);  // the list's bytes were checked when it started
    if (n == 0 || n > intsLeft_ - 1 || n >= room) return 0;
    const std::size_t words = static_cast<std::size_t>(n) + 1;
    std::memcpy(out, p_, 4 * words);
    p_ += 4 * words;
    intsLeft_ -= n + 1;
    return words;
  }

  bool SkipObjectBody(int depth);

  // A value in a list takes four bytes.
  static constexpr std::size_t kMinBytesPerValue = 4;

 private:
  bool InList() const { return intsLeft_ > 0 || floatsLeft_ > 0; }
  bool ReadU16(std::uint16_t* v);
  bool ReadU32(std::uint32_t* v);
  bool StartList();

  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool doubles_;
  std::uint32_t intsLeft_ = 0;
  std::uint32_t floatsLeft_ = 0;
};

}  // namespace vx::xfile
