// vexarel's backend over the headless one: with --fps every frame carries the
// rate in its bottom-left corner; a frame that names the one before it is
// composed and put again only where it changed and where the rate is.
#include "saver_backend.h"

#include <backend/headless.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vexarel {
namespace {

using vx::backend::FrameRect;
using vx::backend::NativeWindow;

constexpr std::uint32_t kWidth = 200, kHeight = 60;
// The rate's box reaches no further right than this, nor higher than kBoxTop.
constexpr std::uint32_t kBoxRight = 140, kBoxTop = 30;

std::vector<std::uint32_t> Frame(std::uint32_t colour) {
  return std::vector<std::uint32_t>(kWidth * kHeight, colour);
}

void Paint(std::vector<std::uint32_t>& f, FrameRect r, std::uint32_t colour) {
  for (std::uint32_t y = r.y0; y < r.y1; ++y) {
    for (std::uint32_t x = r.x0; x < r.x1; ++x) f[y * kWidth + x] = colour;
  }
}

// The captured frame is `want`, but for the rate's black and white in its
// corner.
::testing::AssertionResult Shows(const vx::backend::HeadlessBackend& real, NativeWindow window,
                                 const std::vector<std::uint32_t>& want) {
  const auto* w = real.Window(window);
  if (!w || w->frame.pixels.size() != want.size()) return ::testing::AssertionFailure() << "size";
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const std::uint32_t got = w->frame.pixels[y * kWidth + x];
      const bool rate = x < kBoxRight && y >= kBoxTop && (got == 0 || got == 0x00FFFFFF);
      if (!rate && got != want[y * kWidth + x]) {
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is " << std::hex << got
                                             << " for " << want[y * kWidth + x];
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(SaverBackend, WithTheRateAChangedFrameIsComposedOnlyWhereItChanged) {
  vx::backend::HeadlessBackend real;
  SaverBackend saver(real, 0, true);
  const NativeWindow window = saver.CreateNativeWindow({"v", 0, 0, kWidth, kHeight, true});
  const std::uint32_t pitch = kWidth * 4;

  auto a = Frame(0x00112233);
  const std::uint64_t first =
      saver.PresentFrameChange(window, a.data(), kWidth, kHeight, pitch, 0, {}, false);
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(Shows(real, window, a));
  int white = 0;
  for (std::uint32_t p : real.Window(window)->frame.pixels) white += p == 0x00FFFFFF;
  EXPECT_GT(white, 20);  // the rate is drawn

  // Two squares change, but only the first is named: the second stays as it
  // was, which shows that only the change was composed.
  auto b = a;
  const FrameRect named{150, 5, 160, 15}, unnamed{170, 20, 180, 28};
  Paint(b, named, 0x00445566);
  Paint(b, unnamed, 0x00445566);
  const std::uint64_t second =
      saver.PresentFrameChange(window, b.data(), kWidth, kHeight, pitch, first, named, false);
  EXPECT_NE(second, 0u);
  auto want = a;
  Paint(want, named, 0x00445566);
  EXPECT_TRUE(Shows(real, window, want));

  // The copy the rate is drawn on was composed only where named too: when
  // another frame came to the window meanwhile, it goes whole from that copy.
  auto other = Frame(0x00777777);
  real.PresentFrame(window, other.data(), kWidth, kHeight, pitch, false);
  const std::uint64_t again =
      saver.PresentFrameChange(window, b.data(), kWidth, kHeight, pitch, second, {}, false);
  EXPECT_TRUE(Shows(real, window, want));

  // A change under the rate leaves the rate on top.
  auto c = b;
  Paint(c, {0, 40, 60, 60}, 0x00FF0000);
  const std::uint64_t third = saver.PresentFrameChange(window, c.data(), kWidth, kHeight, pitch,
                                                       again, {0, 40, 60, 60}, false);
  EXPECT_TRUE(Shows(real, window, want));

  // After a frame put whole, or for an id that is not the last one, the
  // next frame goes whole.
  saver.PresentFrame(window, a.data(), kWidth, kHeight, pitch, false);
  saver.PresentFrameChange(window, c.data(), kWidth, kHeight, pitch, third, {}, false);
  EXPECT_TRUE(Shows(real, window, c));

  // Without the rate, frames and their changes pass straight through.
  SaverBackend plain(real, 0, false);
  const std::uint64_t id =
      plain.PresentFrameChange(window, a.data(), kWidth, kHeight, pitch, 0, {}, false);
  EXPECT_EQ(real.Window(window)->frame.pixels, a);
  plain.PresentFrameChange(window, b.data(), kWidth, kHeight, pitch, id, named, false);
  EXPECT_EQ(real.Window(window)->frame.pixels, want);
}

}  // namespace
}  // namespace vexarel
