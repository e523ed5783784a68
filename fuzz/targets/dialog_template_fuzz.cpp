// Fuzzes the dialog template reader: a template built from any bytes (its
// numbers, styles, control count and texts, terminated or not) is either
// refused or read into a dialog that keeps every bound.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "win32/dialog_template.h"

namespace {

using vx::win32::DialogControlTemplate;
using vx::win32::DialogTemplate;

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint32_t Next32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Next8();
    return v;
  }
  std::uint8_t Next8() { return at_ < size_ ? data_[at_++] : 0; }
  int NextInt() { return static_cast<int>(Next32()); }
  // A text of up to 2000 bytes in a buffer long enough for the reader's bound;
  // the first byte says whether it ends with a terminator.
  const char* NextText(std::vector<std::vector<char>>& keep) {
    std::uint8_t mode = Next8();
    if (mode == 0) return nullptr;
    std::size_t length = (static_cast<std::size_t>(Next8()) << 3) % 2000;
    std::vector<char>& text = keep.emplace_back(vx::win32::kMaxDialogText + 2001, 'x');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(Next8() | 1);
    if (mode & 1) text[length] = '\0';
    text.back() = '\0';  // the reader never needs this one
    return text.data();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  std::vector<std::vector<char>> texts;
  DialogTemplate dialog;
  dialog.style = in.Next32();
  dialog.caption = in.NextText(texts);
  dialog.fontFace = in.NextText(texts);
  dialog.pointSize = in.NextInt();
  dialog.x = in.NextInt();
  dialog.y = in.NextInt();
  dialog.cx = in.NextInt();
  dialog.cy = in.NextInt();
  std::vector<DialogControlTemplate> controls(in.Next8() + (in.Next8() & 1) * 256);
  for (DialogControlTemplate& control : controls) {
    control.id = in.NextInt();
    control.kind = static_cast<vx::win32::DialogControlClass>(in.Next8() % 4);
    control.text = in.NextText(texts);
    control.x = in.NextInt();
    control.y = in.NextInt();
    control.cx = in.NextInt();
    control.cy = in.NextInt();
    control.style = in.Next32();
  }
  dialog.controls = controls;

  vx::win32::ParsedDialog parsed;
  if (vx::win32::ParseDialogTemplate(dialog, parsed) < 0) {
    if (!parsed.controls.empty() || !parsed.caption.empty()) __builtin_trap();
    return 0;
  }
  if (parsed.caption.size() > vx::win32::kMaxDialogText ||
      parsed.controls.size() > vx::win32::kMaxDialogControls) {
    __builtin_trap();
  }
  // Any accepted template converts to pixels without overflow at large base units.
  vx::win32::DialogBaseUnits base = vx::win32::BaseUnitsFromFont(100000, 3000);
  for (const auto& control : parsed.controls) {
    if (control.text.size() > vx::win32::kMaxDialogText) __builtin_trap();
    vx::win32::DialogUnitsToPixels(base, control.x, control.y, control.cx, control.cy);
  }
  return 0;
}
