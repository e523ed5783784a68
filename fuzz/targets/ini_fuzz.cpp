// Fuzzes the profile file parser and editor: any bytes round-trip unchanged,
// and setting an entry leaves it readable while every other line stays.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ini_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vx::win32::ini;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Document document = Parse(text);
  if (Format(document) != text) __builtin_trap();
  std::size_t before = document.lines.size();
  if (!SetValue(document, "boot", "SCRNSAVE.EXE", "/w/pellow.scr")) __builtin_trap();
  Document again = Parse(Format(document));
  std::string value;
  if (!FindValue(again, "boot", "SCRNSAVE.EXE", value) || value != "/w/pellow.scr")
    __builtin_trap();
  if (again.lines.size() < before || again.lines.size() > before + 2) __builtin_trap();
  return 0;
}
