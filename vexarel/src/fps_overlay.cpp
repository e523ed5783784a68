// Counting frames per second and drawing the count with a 5x7 bitmap font.
#include "fps_overlay.h"

#include <algorithm>
#include <cstdio>

namespace vexarel {
namespace {

// Measures the frame rate and paints it into a finished frame. FpsCounter counts frames until at
// least a second has passed, then renews the rate that Text formats. DrawFpsText takes such a
// string, blackens the box that FpsTextBox computes and sets each glyph pixel as a small square
// through FillBox, which does all the clipping.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kScale = 2;  // the font's pixels are 2x2 on screen
constexpr int kMargin = 4;

// Rows top-down, the leftmost pixel in bit 4.
struct Glyph {
  char character;
  std::uint8_t rows[kGlyphHeight];
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'p', {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E}},
};

const Glyph* GlyphFor(char c) {
  for (const Glyph& g : kGlyphs) {
    if (g.character == c) return &g;
  }
  return nullptr;
}

// Fills columns x0 to x1 - 1 and rows y0 to y1 - 1. Both loops start at 0 or later and stop at the
// frame's edge, so callers may pass boxes that are partly or wholly outside.
void FillBox(std::uint32_t* pixels, int width, int height, int x0, int y0, int x1, int y1,
             std::uint32_t colour) {
  for (int y = y0 < 0 ? 0 : y0; y < y1 && y < height; ++y) {
    for (int x = x0 < 0 ? 0 : x0; x < x1 && x < width; ++x) {
      pixels[static_cast<std::size_t>(y) * width + x] = colour;
    }
  }
}

}  // namespace

void FpsCounter::Frame(Clock::time_point now) {
  // The first frame only starts the measurement. A default time point marks a counter that has not
  // begun.
  if (frames_ == 0 && start_ == Clock::time_point{}) start_ = now;
  ++frames_;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  if (seconds >= 1.0) {
    // With frames at 0 s and every 1/60 s up to 1 s, frames_ is 61 and the rate is 60 / 1.0 = 60.
    rate_ = (frames_ - 1) / seconds;  // frames shown after the first one, over the time between
    start_ = now;
    // The frame that ends one interval also begins the next, so the count restarts at 1.
    frames_ = 1;
  }
}

std::string FpsCounter::Text() const {
  if (rate_ < 0.0) return "-- fps";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f fps", rate_ > 9999.0 ? 9999.0 : rate_);
  return text;
}

void FpsTextBox(int width, int height, const std::string& text, int& right, int& top) {
  const int advance = (kGlyphWidth + 1) * kScale;
  // "60.0 fps" has 8 characters of 12 pixels each, plus two margins of 4: 104 wide. The height is
  // 14 + 8 = 22.
  const int boxWidth = static_cast<int>(text.size()) * advance + 2 * kMargin;
  const int boxHeight = kGlyphHeight * kScale + 2 * kMargin;
  right = std::clamp(boxWidth, 0, std::max(width, 0));
  top = std::clamp(height - boxHeight, 0, std::max(height, 0));
}

void DrawFpsText(std::uint32_t* pixels, int width, int height, const std::string& text) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  const int advance = (kGlyphWidth + 1) * kScale;
  const int boxHeight = kGlyphHeight * kScale + 2 * kMargin;
  // Unlike boxTop, this may be negative. In a frame lower than the box the text keeps its distance
  // from the bottom edge and loses its upper rows.
  const int top = height - boxHeight;
  int boxRight = 0, boxTop = 0;
  FpsTextBox(width, height, text, boxRight, boxTop);
  FillBox(pixels, width, height, 0, boxTop, boxRight, height, 0x00000000);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph* glyph = GlyphFor(text[i]);
    // A character without a glyph still takes up its cell, since the position comes from i.
    if (glyph == nullptr) continue;
    const int left = kMargin + static_cast<int>(i) * advance;
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        if (((glyph->rows[row] >> (kGlyphWidth - 1 - column)) & 1) == 0) continue;
        const int x = left + column * kScale;
        const int y = top + kMargin + row * kScale;
        FillBox(pixels, width, height, x, y, x + kScale, y + kScale, 0x00FFFFFF);
      }
    }
  }
}

}  // namespace vexarel
