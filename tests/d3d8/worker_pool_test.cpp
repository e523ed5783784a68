// The reference device's worker pool: every task of a run is done exactly
// once whatever the number of workers in use, and paced frames settle on the
// fewest workers that keep up while unpaced ones use them all.
#include "../../platform/d3d8/ref/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace vx::d3d8test {
namespace {

using d3d8::ref::WorkerPool;

class WorkerPoolTest : public testing::Test {
 protected:
  void SetUp() override { pool().SetWorkers(8); }
  void TearDown() override { pool().SetWorkers(0); }
  static WorkerPool& pool() { return WorkerPool::Shared(); }

  static void ExpectEachTaskOnce(unsigned count) {
    std::vector<std::atomic<int>> done(count);
    pool().Run(count, [&](unsigned i) { done[i].fetch_add(1); });
    for (unsigned i = 0; i < count; ++i) ASSERT_EQ(done[i].load(), 1) << "task " << i;
  }
};

TEST_F(WorkerPoolTest, PacedFramesSettleOnTheFewestWorkersThatKeepUpAndGrowWhenLate) {
  constexpr double period = 1.0 / 60;
  ASSERT_EQ(pool().WorkersInUse(), 8u);
  ExpectEachTaskOnce(1000);

  // Light frames: a worker less each frame while it would still leave room.
  for (int i = 0; i < 20; ++i) pool().FramePaced(0.1 * period, period);
  EXPECT_EQ(pool().WorkersInUse(), 1u);
  ExpectEachTaskOnce(1000);

  // A frame that barely fits adds half again; a late one as well.
  pool().FramePaced(0.9 * period, period);
  EXPECT_EQ(pool().WorkersInUse(), 2u);
  pool().FramePaced(1.5 * period, period);
  EXPECT_EQ(pool().WorkersInUse(), 3u);
  ExpectEachTaskOnce(3);
  for (int i = 0; i < 10; ++i) pool().FramePaced(2.0 * period, period);
  EXPECT_EQ(pool().WorkersInUse(), 8u);

  // Work that one worker less would push past the mark keeps the count.
  pool().FramePaced(0.55 * period, period);
  EXPECT_EQ(pool().WorkersInUse(), 8u);
  pool().FramePaced(0.45 * period, period);
  EXPECT_EQ(pool().WorkersInUse(), 7u);

  // Nonsense timings change nothing; unpaced frames use every worker.
  pool().FramePaced(-1.0, period);
  pool().FramePaced(0.1 * period, 0.0);
  EXPECT_EQ(pool().WorkersInUse(), 7u);
  pool().FrameUnpaced();
  EXPECT_EQ(pool().WorkersInUse(), 8u);
}

TEST_F(WorkerPoolTest, SettingTheCountUsesAllOfThemAgain) {
  for (int i = 0; i < 20; ++i) pool().FramePaced(0.0, 1.0 / 60);
  EXPECT_EQ(pool().WorkersInUse(), 1u);
  pool().SetWorkers(8);
  EXPECT_EQ(pool().WorkersInUse(), 8u);
  pool().SetWorkers(3);
  EXPECT_EQ(pool().WorkersInUse(), 3u);
  ExpectEachTaskOnce(50);
}

}  // namespace
}  // namespace vx::d3d8test
