// INSTALLICON: a monitor showing an oval mirror with a sunset in it, drawn in
// the 16 colours of the classic palette ('.' is transparent).
#include "install_icon.h"

#include <array>
#include <cstdint>

namespace {

// Turns two drawings made of characters into 32-bit pixel arrays and offers them as one icon
// resource. Paint looks up each character of a drawing as a hexadecimal digit in the palette and
// writes pixel 0 for any other character, so transparency needs no palette entry. InstallIcon
// paints both sizes on its first call and hands out the same object from then on.
constexpr std::uint32_t kPalette[16] = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};

constexpr const char* kLarge[32] = {
    "................................", "................................",
    ".888888888888888888888888888888.", ".877777777777777777777777777778.",
    ".870000000000000000000000000078.", ".870000000000000000000000000078.",
    ".8700000000FFF4444FFF0000000078.", ".87000000FF4444444444FF00000078.",
    ".8700000F4FFF4444444444F0000078.", ".870000F44FFF44444444444F000078.",
    ".87000FCCCFFFCCCCCCCCCCCCF00078.", ".87000FCCCCCCCCCCCCCCCCCCF00078.",
    ".87000FDDDDDDDDDDDDDDDDDDF00078.", ".87000FDDDDDDDDDDDDDDDDDDF00078.",
    ".87000F999999999999999999F00078.", ".87000F999999999999999999F00078.",
    ".870000F9999999999999999F000078.", ".8700000FBBBBBBBBBBBBBBF0000078.",
    ".87000000FFBBBBBBBBBBFF00000078.", ".8700000000FFFBBBBFFF0000000078.",
    ".870000000000000000000000000078.", ".870000000000000000000000000078.",
    ".877777777777777777777777777778.", ".888888888888888888888888888888.",
    ".............888888.............", ".............888888.............",
    ".............888888.............", "........7777777777777777........",
    "........7777777777777777........", "........8888888888888888........",
    "................................", "................................",
};

constexpr const char* kSmall[16] = {
    "................", "8888888888888888", "80000FFFFFF00008", "800FF444444FF008",
    "80F4444444444F08", "80FCCCCCCCCCCF08", "8FFDDDDDDDDDDFF8", "80FDDDDDDDDDDF08",
    "80FBBBBBBBBBBF08", "800FFBBBBBBFF008", "80000FFFFFF00008", "8888888888888888",
    "......8888......", "......8888......", "...7777777777...", "...8888888888...",
};

// N is deduced from the number of rows and also serves as the width, so each row must hold at
// least N characters; no length is checked here.
template <int N>
std::array<std::uint32_t, N * N> Paint(const char* const (&rows)[N]) {
  std::array<std::uint32_t, N * N> pixels{};
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      char c = rows[y][x];
      // For example 'C' gives 12 and so 0xFF0000FF, while '.' gives -1 and stays 0. Lowercase
      // letters also give -1, so the drawings must use capitals.
      int index = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      pixels[y * N + x] = index < 0 ? 0 : kPalette[index];
    }
  }
  return pixels;
}

}  // namespace

const vx::win32::IconResource& InstallIcon() {
  static const auto large = Paint(kLarge);
  static const auto small = Paint(kSmall);
  // The images point into the painted arrays, so those are static too and must outlive the icon.
  static const vx::win32::IconImage images[] = {{32, 32, large.data()}, {16, 16, small.data()}};
  static const vx::win32::IconResource icon{"INSTALLICON", images};
  return icon;
}
