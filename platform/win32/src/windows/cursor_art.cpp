// Drawings of the system cursors and of the default program icon.
#include "cursor_art.h"

#include <string>
#include <string_view>

namespace vx::win32 {
namespace {

// Pictures start as rows of characters or as ARGB pixels and end as the masks of an Icon value,
// which the caller registers. CursorFromPicture stacks two 32-row halves in one mask, while
// IconFromArgb keeps a transparency mask beside a 32-bit colour bitmap. Even one-bit masks hold a
// whole 32-bit word for each pixel, either 0 or kWhite.
constexpr int kSize = 32;
constexpr std::uint32_t kWhite = 0x00FFFFFF;

// '.' transparent, 'B' black, 'W' white.
constexpr std::string_view kArrow[] = {
    "B",         "BB",        "BWB",        "BWWB",        "BWWWB",        "BWWWWB",   "BWWWWWB",
    "BWWWWWWB",  "BWWWWWWWB", "BWWWWWWWWB", "BWWWWWWWWWB", "BWWWWWWBBBBB", "BWWWBWWB", "BWWBBWWB",
    "BWB..BWWB", "BB...BWWB", "B.....BWWB", "......BWWB",  ".......BB",
};

Bitmap Monochrome(int width, int height) {
  return Bitmap{width, height, 1, std::vector<std::uint32_t>(width * height, 0), nullptr};
}

// Builds a monochrome cursor from a picture of '.', 'B' and 'W'.
Icon CursorFromPicture(const std::vector<std::string>& rows, int hotX, int hotY,
                       backend::SystemCursorShape shape) {
  Icon icon;
  icon.isIcon = false;
  icon.shared = true;
  icon.hotX = hotX;
  icon.hotY = hotY;
  icon.shape = shape;
  icon.mask = Monochrome(kSize, 2 * kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Rows may be short or absent, as in the arrow; whatever lies outside the picture counts as
      // transparent.
      char c = y < static_cast<int>(rows.size()) && x < static_cast<int>(rows[y].size())
                   ? rows[y][x]
                   : '.';
      // The AND bit keeps the screen and the XOR bit then flips it: '.' gives 1 and 0 (screen
      // unchanged), 'B' gives 0 and 0 (black), 'W' gives 0 and 1 (white).
      std::uint32_t andBit = c == '.' ? kWhite : 0;
      std::uint32_t xorBit = c == 'W' ? kWhite : 0;
      icon.mask.pixels[y * kSize + x] = andBit;
      icon.mask.pixels[(kSize + y) * kSize + x] = xorBit;
    }
  }
  return icon;
}

}  // namespace

Icon DrawArrowCursor() {
  std::vector<std::string> rows(std::begin(kArrow), std::end(kArrow));
  return CursorFromPicture(rows, 0, 0, backend::SystemCursorShape::Arrow);
}

Icon DrawSizeAllCursor() {
  // A white cross with an arrow head at each end, outlined in black.
  constexpr int c = 16;
  constexpr int reach = 9;
  constexpr int head = 4;
  std::vector<std::string> rows(kSize, std::string(kSize, '.'));
  auto fill = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < kSize && y < kSize) rows[y][x] = 'W';
  };
  // With reach 9, d runs from -8 to 8, so each bar covers pixels 8 to 24.
  for (int d = -reach + 1; d < reach; ++d) {
    fill(c + d, c);
    fill(c, c + d);
  }
  // Each head widens from its tip: for the upper one, k = 0 fills one pixel in row 8 and k = 3
  // fills seven in row 11.
  for (int k = 0; k < head; ++k) {
    for (int s = -k; s <= k; ++s) {
      fill(c + s, c - reach + 1 + k);
      fill(c + s, c + reach - 1 - k);
      fill(c - reach + 1 + k, c + s);
      fill(c + reach - 1 - k, c + s);
    }
  }
  std::vector<std::string> outlined = rows;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Only white neighbours in the untouched picture count, so the outline stays one pixel
      // thick.
      if (rows[y][x] == 'W') continue;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          int nx = x + dx, ny = y + dy;
          if (nx >= 0 && ny >= 0 && nx < kSize && ny < kSize && rows[ny][nx] == 'W') {
            outlined[y][x] = 'B';
          }
        }
      }
    }
  }
  return CursorFromPicture(outlined, c, c, backend::SystemCursorShape::SizeAll);
}

Icon IconFromArgb(int width, int height, const std::uint32_t* argb) {
  Icon icon;
  icon.isIcon = true;
  icon.hotX = width / 2;
  icon.hotY = height / 2;
  icon.mask = Monochrome(width, height);
  icon.hasColor = true;
  icon.color = Bitmap{width, height, 32, std::vector<std::uint32_t>(width * height, 0), nullptr};
  for (int i = 0; i < width * height; ++i) {
    // Alpha shrinks to one bit: 0x7F is transparent and 0x80 opaque. Transparent pixels get colour
    // 0, so that an XOR with them leaves the screen as it was.
    bool opaque = (argb[i] >> 24) >= 0x80;
    icon.mask.pixels[i] = opaque ? 0 : kWhite;
    icon.color.pixels[i] = opaque ? (argb[i] & 0x00FFFFFF) : 0;
  }
  return icon;
}

Icon DrawApplicationIcon() {
  // A small window: black frame, blue title bar, white inside.
  std::vector<std::uint32_t> argb(kSize * kSize, 0);
  for (int y = 3; y < 29; ++y) {
    for (int x = 2; x < 30; ++x) {
      bool frame = y == 3 || y == 28 || x == 2 || x == 29;
      // The top byte 0xFF makes these pixels opaque; the margin keeps its zeros and stays
      // transparent. Inside the frame, rows 4 to 8 are the title bar and rows 9 to 27 are white.
      std::uint32_t colour = frame ? 0xFF000000 : (y < 9 ? 0xFF000080 : 0xFFFFFFFF);
      argb[y * kSize + x] = colour;
    }
  }
  Icon icon = IconFromArgb(kSize, kSize, argb.data());
  icon.shared = true;
  return icon;
}

}  // namespace vx::win32
