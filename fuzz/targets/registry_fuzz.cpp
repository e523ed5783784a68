// Fuzzes the registry file parser: any bytes parse without fault, and what was
// understood formats to text that parses back whole to the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "registry_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vx::win32::registry;
  ParseResult first = ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
  std::string text = FormatText(first.tree);
  ParseResult second = ParseText(text);
  if (!second.complete || FormatText(second.tree) != text) __builtin_trap();
  return 0;
}
