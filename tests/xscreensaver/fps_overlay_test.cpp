// The frame-rate counter and its text in the corner of a frame.
#include "fps_overlay.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexarel {
namespace {

using namespace std::chrono_literals;

TEST(FpsCounter, CountsTheFramesOfEachSecond) {
  FpsCounter counter;
  const auto start = FpsCounter::Clock::time_point{} + 100s;
  EXPECT_EQ(counter.Text(), "-- fps");
  // 31 frames 1/30 s apart: 30 intervals over one second.
  for (int i = 0; i <= 30; ++i) counter.Frame(start + i * 1000ms / 30);
  EXPECT_NEAR(counter.Rate(), 30.0, 0.1);
  EXPECT_EQ(counter.Text(), "30.0 fps");
  // Then a slow second of 5 frames.
  for (int i = 1; i <= 5; ++i) counter.Frame(start + 1000ms + i * 200ms);
  EXPECT_NEAR(counter.Rate(), 5.0, 0.1);
}

TEST(FpsOverlay, WhiteTextOnBlackInTheBottomLeftCornerOnly) {
  const int width = 200, height = 100;
  std::vector<std::uint32_t> frame(width * height, 0x00336699);
  DrawFpsText(frame.data(), width, height, "57.2 fps");
  int white = 0, left = width, top = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = frame[y * width + x];
      if (p == 0x00336699) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      if (p == 0x00FFFFFF) ++white;
    }
  }
  EXPECT_GT(white, 50);
  EXPECT_EQ(left, 0);
  EXPECT_GT(top, height - 30);  // a strip at the bottom
  EXPECT_EQ(frame[0], 0x00336699u);
  EXPECT_EQ(frame[width - 1], 0x00336699u);

  // Frames smaller than the text are drawn on only where they have pixels.
  std::vector<std::uint32_t> tiny(6 * 4, 0x00336699);
  DrawFpsText(tiny.data(), 6, 4, "123.4 fps");
  EXPECT_EQ(tiny[0], 0x00000000u);
}

}  // namespace
}  // namespace vexarel
