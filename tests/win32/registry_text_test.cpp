// The registry file's text form: arbitrary bytes round-trip, and garbage is
// skipped and reported, never followed.
#include <gtest/gtest.h>

#include <string>

#include "registry_tree.h"

namespace {

using vx::win32::registry::FormatText;
using vx::win32::registry::ParseText;
using vx::win32::registry::Tree;
using vx::win32::registry::Value;

// Builds a registry tree in memory, writes it out with FormatText and reads it back with
// ParseText, then feeds ParseText damaged and oversized text. The round trip compares the two
// trees field by field and finally compares the two texts. In the refusal tests, a false
// `complete` is how the parser reports that it skipped something. AllBytes supplies one string
// holding each byte value from 0 to 255 once.
std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

TEST(RegistryText, AnyBytesRoundTrip) {
  Tree tree;
  // The explicit length keeps the zero byte in the middle, where a plain C string would end. 37 is
  // the 36 characters written plus the literal's own terminator, so the name also ends in a zero
  // byte.
  const std::string awkward = std::string("quote\" back\\slash\nnew\rline\ttab\0nul\x7f\xff", 37);
  tree.SetValue("HKEY_CLASSES_ROOT\\Vexarel",
                {"PictureFileName", 1, "C:\\a b.jpg" + std::string(1, '\0')});
  tree.SetValue("HKEY_CLASSES_ROOT\\Vexarel", {awkward, 3, AllBytes()});
  // An empty name is a valid value name. This string data lacks its final zero byte, and the
  // comparison below requires that it come back without one.
  tree.SetValue("HKEY_CLASSES_ROOT\\Vexarel", {"", 1, "no terminator"});
  tree.SetValue("HKEY_CLASSES_ROOT\\Vexarel", {"Count", 4, std::string("\x01\x02\x03\x04", 4)});
  // Type 4 with two bytes instead of four cannot be written as a dword, yet its type and both
  // bytes must survive.
  tree.SetValue("HKEY_CLASSES_ROOT\\Vexarel", {"Short", 4, "ab"});
  tree.SetValue("HKEY_CLASSES_ROOT\\Vexarel", {"Big type", 0xFFFFFFFFu, ""});
  tree.SetValue("HKEY_CLASSES_ROOT\\we]ird\"[key", {"x", 1, std::string(1, '\0')});
  tree.EnsureKey("HKEY_LOCAL_MACHINE\\Empty");

  std::string text = FormatText(tree);
  // The sz form leaves out the final zero byte that the data holds, and doubles the backslash.
  EXPECT_NE(text.find("\"PictureFileName\"=sz:\"C:\\\\a b.jpg\"\n"), std::string::npos) << text;
  // The dword form reads the four bytes with the lowest first, so 01 02 03 04 becomes 0x04030201.
  EXPECT_NE(text.find("\"Count\"=dword:0x04030201\n"), std::string::npos) << text;

  auto parsed = ParseText(text);
  EXPECT_TRUE(parsed.complete);
  ASSERT_EQ(parsed.tree.keys.size(), tree.keys.size());
  for (const auto& [folded, key] : tree.keys) {
    const auto* other = parsed.tree.FindKey(key.path);
    ASSERT_NE(other, nullptr) << key.path;
    EXPECT_EQ(other->path, key.path);
    // Equal sizes, together with the lookup of each original name, rule out both lost and extra
    // values.
    ASSERT_EQ(other->values.size(), key.values.size());
    for (const auto& [name, value] : key.values) {
      const Value& back = other->values.at(name);
      EXPECT_EQ(back.name, value.name);
      EXPECT_EQ(back.type, value.type) << value.name;
      EXPECT_EQ(back.data, value.data) << value.name;
    }
  }
  EXPECT_EQ(FormatText(parsed.tree), text);
}

TEST(RegistryText, GarbageIsSkippedAndReported) {
  const char* cases[] = {
      "[\"HKEY_CLASSES_ROOT\\\\K\"\n",           // no closing bracket
      "[\"\"]\n",                                // no key name
      "\"Orphan\"=sz:\"before any key\"\n",      // value outside a key
      "[\"K\"]\n\"v\"=sz:\"bad escape \\q\"\n",  // unknown escape
      "[\"K\"]\n\"v\"=sz:\"cut \\x4\"\n",        // short hex escape
      "[\"K\"]\n\"v\"=dword:0x123456789\n",      // too many digits
      "[\"K\"]\n\"v\"=raw(99999999999):\"\"\n",  // type beyond 32 bits
      "[\"K\"]\n\"v\"=sz:\"x\" trailing\n",      // text after the value
      "[\"K\"]\n\"v\"=other:\"x\"\n",            // unknown type
      "\xff\xfe\x00\x01",                        // binary noise
  };
  for (const char* text : cases) {
    auto parsed = ParseText(text);
    EXPECT_FALSE(parsed.complete) << text;
    // A key line that was read correctly may remain in the tree, but the damaged value below it
    // must not. With no keys at all the loop has nothing to check.
    for (const auto& [folded, key] : parsed.tree.keys) EXPECT_TRUE(key.values.empty()) << text;
  }
  auto fine = ParseText("# comment\n; comment\n\n  [\"K\"]  \r\n\"v\"=sz:\"ok\"\r\n");
  EXPECT_TRUE(fine.complete);
  ASSERT_NE(fine.tree.FindKey("k"), nullptr);
  // The key written as K is found as k. The sz form puts back the final zero byte, so "ok" becomes
  // three bytes.
  EXPECT_EQ(fine.tree.FindKey("k")->values.at("v").data, std::string("ok\0", 3));
}

TEST(RegistryText, OverlongNamesAndValuesAreRefused) {
  // Each text here exceeds its limit by exactly one byte, first as a value name, then as a key
  // name, then as data.
  std::string longName(vx::win32::registry::kMaxNameBytes + 1, 'n');
  EXPECT_FALSE(ParseText("[\"K\"]\n\"" + longName + "\"=sz:\"x\"\n").complete);
  EXPECT_FALSE(ParseText("[\"" + longName + "\"]\n").complete);
  std::string longValue(vx::win32::registry::kMaxValueBytes + 1, 'v');
  EXPECT_FALSE(ParseText("[\"K\"]\n\"n\"=raw(3):\"" + longValue + "\"\n").complete);
}

}  // namespace
