// Token reading for the binary form, with every length checked against the
// bytes that remain before it is followed.
#include "binary_source.h"

#include <bit>
#include <cstring>

namespace vx::xfile {
namespace {

// Reads typed values from a token stream through one cursor, p_, that moves only forward. Numbers
// come mostly in counted lists, and a list may outlast one read: intsLeft_ and floatsLeft_ hold
// what is left of it, and at most one of them is non-zero. StartList checks a list's whole size
// before opening it, so the bulk copies need no check of their own. While a list is open,
// PeekToken yields 0 and no token is accepted. After a false result the cursor may already have
// moved.
bool IsKnownToken(std::uint16_t t) {
  // 4 lies inside the first range but is no token.
  return (t >= kTokName && t <= kTokFloatList && t != 4) ||
         (t >= kTokOpenBrace && t <= kTokSemicolon) || t == kTokTemplate ||
         (t >= kTokWord && t <= kTokArray);
}

}  // namespace

bool BinarySource::ReadU16(std::uint16_t* v) {
  if (Remaining() < 2) return false;
  *v = static_cast<std::uint16_t>(p_[0] | (p_[1] << 8));
  p_ += 2;
  return true;
}

// Built by shifts, so the host's byte order does not matter: 2C 01 00 00 reads as 300.
bool BinarySource::ReadU32(std::uint32_t* v) {
  if (Remaining() < 4) return false;
  *v = static_cast<std::uint32_t>(p_[0]) | (static_cast<std::uint32_t>(p_[1]) << 8) |
       (static_cast<std::uint32_t>(p_[2]) << 16) | (static_cast<std::uint32_t>(p_[3]) << 24);
  p_ += 4;
  return true;
}

bool BinarySource::StartList() {
  // Empty lists are legal and feed nothing: step over them.
  while (!InList()) {
    SkipSurplus();
    const int token = PeekToken();
    if (token != kTokIntegerList && token != kTokFloatList) return false;
    p_ += 2;
    std::uint32_t count;
    if (!ReadU32(&count)) return false;
    const std::uint64_t size = token == kTokFloatList && doubles_ ? 8 : 4;
    // The 64-bit product keeps a large count from wrapping: 0x40000000 * 4 would be 0 in 32 bits.
    if (static_cast<std::uint64_t>(count) * size > Remaining()) return false;
    (token == kTokIntegerList ? intsLeft_ : floatsLeft_) = count;
  }
  return true;
}

// Takes the value from the open integer list, from a single INTEGER token, or from a list it opens
// itself.
bool BinarySource::ReadUInt(std::uint32_t* value) {
  if (intsLeft_ == 0 && floatsLeft_ == 0) {
    SkipSurplus();
    if (AcceptToken(kTokInteger)) return ReadU32(value);
    if (!StartList()) return false;
  }
  // The open list holds floats, which are not converted to integers.
  if (intsLeft_ == 0) return false;
  --intsLeft_;
  return ReadU32(value);
}

bool BinarySource::ReadInt(std::int32_t* value) {
  std::uint32_t u;
  if (!ReadUInt(&u)) return false;
  *value = static_cast<std::int32_t>(u);
  return true;
}

bool BinarySource::ReadDouble(double* value) {
  if (intsLeft_ == 0 && floatsLeft_ == 0 && !StartList()) return false;
  if (floatsLeft_ == 0) return false;
  --floatsLeft_;
  if (doubles_) {
    if (Remaining() < 8) return false;
    std::memcpy(value, p_, 8);
    p_ += 8;
  } else {
    float f;
    if (Remaining() < 4) return false;
    std::memcpy(&f, p_, 4);
    p_ += 4;
    *value = f;
  }
  return true;
}

bool BinarySource::ReadFloat(float* value) {
  double d;
  if (!ReadDouble(&d)) return false;
  *value = static_cast<float>(d);
  return true;
}

// One request may span several lists. For n = 5 over lists of 3 and 2, ReadUInt opens each list
// and takes one value, and the block copy takes the other 2 and then the last 1.
bool BinarySource::ReadUIntArray(std::uint32_t* out, std::size_t n) {
  while (n > 0) {
    if (intsLeft_ == 0) {
      // A single INTEGER token, or the start of the next list.
      if (!ReadUInt(out)) return false;
      ++out, --n;
      continue;
    }
    const std::size_t m = n < intsLeft_ ? n : intsLeft_;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, p_, m * 4);
      p_ += m * 4;
    } else {
      for (std::size_t i = 0; i < m; ++i) ReadU32(out + i);
    }
    intsLeft_ -= static_cast<std::uint32_t>(m);
    out += m, n -= m;
  }
  return true;
}

// Stores each value as the bits of a 32-bit float, so out holds floats in integer words; doubles
// are narrowed. n = 4 with 3 members reads 12 values, and 0 members counts as 1.
bool BinarySource::ReadFloatArray(std::uint32_t* out, std::size_t n, std::uint32_t structMembers) {
  std::size_t left = n * (structMembers ? structMembers : 1);
  while (left > 0) {
    if (floatsLeft_ == 0) {
      float f;
      if (!ReadFloat(&f)) return false;
      std::memcpy(out++, &f, sizeof f);
      --left;
      continue;
    }
    const std::size_t m = left < floatsLeft_ ? left : floatsLeft_;
    if (!doubles_ && std::endian::native == std::endian::little) {
      std::memcpy(out, p_, m * 4);
      p_ += m * 4;
    } else {
      for (std::size_t i = 0; i < m; ++i) {
        double d;
        if (doubles_) {
          std::memcpy(&d, p_, 8);
          p_ += 8;
        } else {
          float f;
          std::memcpy(&f, p_, 4);
          p_ += 4;
          d = f;
        }
        const float f = static_cast<float>(d);
        std::memcpy(out + i, &f, sizeof f);
      }
    }
    floatsLeft_ -= static_cast<std::uint32_t>(m);
    out += m, left -= m;
  }
  return true;
}

// The view points into the input and copies nothing, so the name lasts only as long as those
// bytes.
bool BinarySource::ReadName(std::string_view* name) {
  if (!AcceptToken(kTokName)) return false;
  std::uint32_t length;
  if (!ReadU32(&length) || length > Remaining()) return false;
  *name = std::string_view(reinterpret_cast<const char*>(p_), length);
  p_ += length;
  return true;
}

bool BinarySource::ReadString(std::string_view* value) {
  if (InList()) return false;
  SkipSurplus();
  if (!AcceptToken(kTokString)) return false;
  std::uint32_t length;
  if (!ReadU32(&length) || length > Remaining()) return false;
  *value = std::string_view(reinterpret_cast<const char*>(p_), length);
  p_ += length;
  // A string is always followed by its own separator token.
  return AcceptToken(kTokSemicolon) || AcceptToken(kTokComma);
}

bool BinarySource::ReadGuid(Guid* guid) {
  if (!AcceptToken(kTokGuid) || Remaining() < 16) return false;
  std::memcpy(guid->bytes.data(), p_, 16);
  p_ += 16;
  return true;
}

// Expects the opening brace to be consumed already and stops just after the matching close.
bool BinarySource::SkipObjectBody(int depth) {
  int open = 1;
  intsLeft_ = floatsLeft_ = 0;
  while (true) {
    std::uint16_t token;
    // An unknown token has no known payload length, so skipping cannot go on past it.
    if (!ReadU16(&token) || !IsKnownToken(token)) return false;
    std::uint64_t skip = 0;
    std::uint32_t n;
    switch (token) {
      case kTokName:
      case kTokString:
        if (!ReadU32(&n)) return false;
        skip = n;
        break;
      case kTokInteger:
        skip = 4;
        break;
      case kTokGuid:
        skip = 16;
        break;
      case kTokIntegerList:
        if (!ReadU32(&n)) return false;
        skip = static_cast<std::uint64_t>(n) * 4;
        break;
      case kTokFloatList:
        if (!ReadU32(&n)) return false;
        skip = static_cast<std::uint64_t>(n) * (doubles_ ? 8 : 4);
        break;
      case kTokOpenBrace:
        // Counts on from the caller's depth, so nested braces may not pass kMaxDepth in total.
        if (depth + ++open > kMaxDepth) return false;
        break;
      case kTokCloseBrace:
        if (--open == 0) return true;
        break;
      default:
        break;
    }
    // One check covers every payload; skip is 64-bit, so a count times 8 cannot wrap.
    if (skip > Remaining()) return false;
    p_ += skip;
  }
}

}  // namespace vx::xfile
