// Writes .x files for tests from one stream of tokens, in the text form or the
// binary form, and packs either into the compressed forms. Fixtures written
// from the same calls describe the same mesh in every form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx::testing {

class XWriter {
 public:
  enum class Form { Text, Binary32, Binary64 };
  explicit XWriter(Form form);
  Form form() const { return form_; }

  XWriter& Name(std::string_view name);  // type, object or reference name
  XWriter& Open();
  XWriter& Close();
  XWriter& Int(std::uint32_t v);
  XWriter& Float(double v);
  XWriter& String(std::string_view s);  // followed by its separator call
  XWriter& Semi();
  XWriter& Comma();
  XWriter& Guid(std::string_view text);     // "3D82AB44-62DA-11cf-AB39-0020AF71E433"
  XWriter& Comment(std::string_view text);  // text form only

  // Binary template declaration tokens.
  XWriter& TemplateKeyword();
  XWriter& TypeToken(std::uint16_t token);
  XWriter& Raw(std::string_view bytes);

  // The file: header and body.
  std::string Finish() const;

 private:
  enum class List { None, Ints, Floats };
  void FlushList();
  void Token(std::uint16_t t);
  void U32(std::uint32_t v);
  void Text(std::string_view s);

  Form form_;
  std::string body_;
  std::string list_;
  List listKind_ = List::None;
  std::uint32_t listCount_ = 0;
  bool pendingString_ = false;
  mutable std::string finished_;
};

// The compressed form of a text or binary file: the same header with the form
// changed, the total size, then deflate blocks whose history runs across blocks.
std::string CompressXFile(const std::string& file, std::size_t blockSize = 32768);

// Prefixes a text body with the text header.
std::string TextX(std::string_view body);

}  // namespace vx::testing
