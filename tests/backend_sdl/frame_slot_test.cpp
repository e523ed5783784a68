// Paced frames keep to the refresh's beat.
#include <gtest/gtest.h>

#include "frame_presenter.h"

namespace vx::backend::sdl {
namespace {

TEST(FrameSlot, FramesKeepTheBeatAndALateOneNeitherShiftsItNorBursts) {
  constexpr std::int64_t kPeriod = 16'666'666;
  constexpr std::int64_t kStart = 5'000'000'000;
  const struct {
    const char* what;
    std::int64_t last, now, slot;
  } cases[] = {
      {"the first frame starts the beat", 0, kStart, kStart},
      {"an early frame waits for its slot", kStart, kStart + 3'000'000, kStart + kPeriod},
      // Waking late from the sleep must not move the next slot back.
      {"a frame on time keeps the beat", kStart, kStart + kPeriod, kStart + kPeriod},
      {"a late frame keeps its slot", kStart, kStart + kPeriod + 9'000'000, kStart + kPeriod},
      {"a frame a period late starts anew", kStart, kStart + 2 * kPeriod, kStart + 2 * kPeriod},
      {"a long pause starts anew", kStart, kStart + 100 * kPeriod + 7, kStart + 100 * kPeriod + 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextFrameSlot(c.last, c.now, kPeriod), c.slot) << c.what;
  }
}

TEST(FrameSlot, SixtyFramesOfWorkThatWakeLateTakeOneSecond) {
  // Each frame returns from its sleep 0.3 ms late, as on a loaded machine,
  // and then works for 10 ms: the slots still come at 60 a second.
  constexpr std::int64_t kPeriod = 1'000'000'000 / 60;
  std::int64_t now = 1'000'000'000, slot = 0, first = 0;
  for (int i = 0; i <= 60; ++i) {
    slot = NextFrameSlot(slot, now, kPeriod);
    if (i == 0) first = slot;
    now = std::max(now, slot) + 300'000 + 10'000'000;
  }
  EXPECT_EQ(slot - first, 60 * kPeriod);
}

}  // namespace
}  // namespace vx::backend::sdl
