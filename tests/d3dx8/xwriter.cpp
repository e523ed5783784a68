// Token writer and block compressor for the test .x files.
#include "xwriter.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vx::testing {

// Builds a file body in body_, either as text or as binary tokens. Text calls print at once; in
// the binary forms consecutive numbers of one kind wait in list_ until another kind of token
// arrives and FlushList writes them as one counted list. A binary call that appends to body_ must
// therefore flush first, or its token would land ahead of numbers given earlier. Finish puts the
// header in front, and CompressXFile repacks the finished file.
XWriter::XWriter(Form form) : form_(form) {}

void XWriter::Token(std::uint16_t t) {
  body_.push_back(static_cast<char>(t & 0xFF));
  body_.push_back(static_cast<char>(t >> 8));
}

// Shifts fix the byte order as low byte first on any host: 3 becomes 03 00 00 00.
void XWriter::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) body_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void XWriter::Text(std::string_view s) {
  body_.append(s);
}

// The count is in numbers, not bytes: Int(1).Int(3) becomes token 6, count 2 and eight bytes. With
// nothing waiting it returns at once, so repeated calls write no empty lists.
void XWriter::FlushList() {
  if (listKind_ == List::None) return;
  Token(listKind_ == List::Ints ? 6 : 7);
  U32(listCount_);
  body_.append(list_);
  list_.clear();
  listCount_ = 0;
  listKind_ = List::None;
}

XWriter& XWriter::Name(std::string_view name) {
  if (form_ == Form::Text) {
    Text(name);
    Text(" ");
  } else {
    FlushList();
    Token(1);
    U32(static_cast<std::uint32_t>(name.size()));
    body_.append(name);
  }
  return *this;
}

XWriter& XWriter::Open() {
  if (form_ == Form::Text) {
    Text("{\n");
  } else {
    FlushList();
    Token(10);
  }
  return *this;
}

XWriter& XWriter::Close() {
  if (form_ == Form::Text) {
    Text("}\n");
  } else {
    FlushList();
    Token(11);
  }
  return *this;
}

XWriter& XWriter::Int(std::uint32_t v) {
  if (form_ == Form::Text) {
    Text(std::to_string(v));
    return *this;
  }
  // Only a change of kind closes the list; another integer extends the one already open.
  if (listKind_ != List::Ints) FlushList();
  listKind_ = List::Ints;
  ++listCount_;
  for (int i = 0; i < 4; ++i) list_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return *this;
}

XWriter& XWriter::Float(double v) {
  if (form_ == Form::Text) {
    char buf[64];
    // Nine significant digits are enough to bring a 32-bit float back exactly.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    Text(buf);
    return *this;
  }
  if (listKind_ != List::Floats) FlushList();
  listKind_ = List::Floats;
  ++listCount_;
  if (form_ == Form::Binary64) {
    char b[8];
    std::memcpy(b, &v, 8);
    list_.append(b, 8);
  } else {
    const float f = static_cast<float>(v);
    char b[4];
    std::memcpy(b, &f, 4);
    list_.append(b, 4);
  }
  return *this;
}

XWriter& XWriter::String(std::string_view s) {
  if (form_ == Form::Text) {
    Text("\"");
    Text(s);
    Text("\"");
  } else {
    FlushList();
    Token(2);
    U32(static_cast<std::uint32_t>(s.size()));
    body_.append(s);
    pendingString_ = true;
  }
  return *this;
}

// Binary numbers need no separators, so after Int or Float this writes nothing and leaves the list
// open: Int(1).Semi().Int(2) is still one list. Only a string is followed by a separator token.
XWriter& XWriter::Semi() {
  if (form_ == Form::Text) {
    Text("; ");
  } else if (pendingString_) {
    Token(20);
    pendingString_ = false;
  }
  return *this;
}

XWriter& XWriter::Comma() {
  if (form_ == Form::Text) {
    Text(", ");
  } else if (pendingString_) {
    Token(19);
    pendingString_ = false;
  }
  return *this;
}

XWriter& XWriter::Guid(std::string_view text) {
  if (form_ == Form::Text) {
    Text("<");
    Text(text);
    Text(">\n");
    return *this;
  }
  FlushList();
  unsigned d1, d2, d3, b[8];
  if (std::sscanf(std::string(text).c_str(), "%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x", &d1, &d2, &d3,
                  &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7]) != 11)
    throw std::invalid_argument("bad guid");
  // The first three groups are stored low byte first, the last eight bytes in the order written:
  // 3D82AB44-62DA starts as 44 AB 82 3D DA 62.
  Token(5);
  U32(d1);
  body_.push_back(static_cast<char>(d2 & 0xFF));
  body_.push_back(static_cast<char>(d2 >> 8));
  body_.push_back(static_cast<char>(d3 & 0xFF));
  body_.push_back(static_cast<char>(d3 >> 8));
  for (unsigned x : b) body_.push_back(static_cast<char>(x));
  return *this;
}

XWriter& XWriter::Comment(std::string_view text) {
  if (form_ == Form::Text) {
    Text("// ");
    Text(text);
    Text("\n");
  }
  return *this;
}

XWriter& XWriter::TemplateKeyword() {
  if (form_ == Form::Text) {
    Text("template ");
  } else {
    FlushList();
    Token(31);
  }
  return *this;
}

XWriter& XWriter::TypeToken(std::uint16_t token) {
  FlushList();
  Token(token);
  return *this;
}

XWriter& XWriter::Raw(std::string_view bytes) {
  FlushList();
  body_.append(bytes);
  return *this;
}

std::string XWriter::Finish() const {
  // Numbers given last may still be waiting in list_ and would otherwise be missing from the
  // result.
  const_cast<XWriter*>(this)->FlushList();
  const char* header = form_ == Form::Text       ? "xof 0303txt 0032\n"
                       : form_ == Form::Binary32 ? "xof 0303bin 0032"
                                                 : "xof 0303bin 0064";
  return std::string(header) + body_;
}

std::string CompressXFile(const std::string& file, std::size_t blockSize) {
  std::string out = file.substr(0, 16);
  // Characters 8 to 11 name the format; version and float size around them stay as they were.
  out.replace(8, 4, file.compare(8, 4, "txt ") == 0 ? "tzip" : "bzip");
  // The size of the unpacked file, including its sixteen header bytes.
  const std::uint32_t total = static_cast<std::uint32_t>(file.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((total >> (8 * i)) & 0xFF));
  const auto* data = reinterpret_cast<const Bytef*>(file.data());
  for (std::size_t at = 16; at < file.size(); at += blockSize) {
    const std::size_t n = std::min(blockSize, file.size() - at);
    z_stream z{};
    // Each block is a complete stream of its own; the negative window size selects raw deflate
    // without the zlib wrapper.
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::runtime_error("deflateInit2");
    // Later blocks may refer back to the unpacked data before them, up to 32768 bytes and never
    // into the header. A reader must supply the same history to unpack them.
    if (at > 16) {
      const std::size_t dict = std::min<std::size_t>(32768, at - 16);
      deflateSetDictionary(&z, data + at - dict, static_cast<uInt>(dict));
    }
    std::string packed(deflateBound(&z, n) + 16, '\0');
    z.next_in = const_cast<Bytef*>(data + at);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    packed.resize(z.total_out);
    deflateEnd(&z);
    // The packed size counts the two CK bytes. Both sizes are stored in two bytes, so each must
    // stay below 65536.
    const std::uint32_t packedSize = static_cast<std::uint32_t>(packed.size() + 2);
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(packedSize & 0xFF));
    out.push_back(static_cast<char>(packedSize >> 8));
    out.append("CK");
    out.append(packed);
  }
  return out;
}

std::string TextX(std::string_view body) {
  return "xof 0303txt 0032\n" + std::string(body);
}

}  // namespace vx::testing
