// The reference device's worker pool: every task of a run is done exactly
// once whatever the number of workers in use; paced frames settle on the
// count that costs the least processor time among those that fit the period,
// grow at once when a frame barely fits, and unpaced ones use every worker.
#include "../../platform/d3d8/ref/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace vx::d3d8test {
namespace {

using d3d8::ref::WorkerPool;

constexpr double kPeriod = 1.0 / 60;

// What a frame costs with a given number of workers: wall time and
// processor time, as shares of the period.
struct FrameCost {
  double busy;
  double cpu;
};
using Machine = std::function<FrameCost(unsigned workers)>;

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

  static void Frame(const FrameCost& cost) {
    pool().FramePaced(cost.busy * kPeriod, cost.cpu * kPeriod, kPeriod);
  }

  // Runs `frames` paced frames on `machine` and returns how many of them
  // were drawn with each count of workers.
  static std::map<unsigned, int> Run(const Machine& machine, int frames) {
    std::map<unsigned, int> drawnWith;
    for (int i = 0; i < frames; ++i) {
      const unsigned n = pool().WorkersInUse();
      ++drawnWith[n];
      Frame(machine(n));
    }
    return drawnWith;
  }
};

TEST_F(WorkerPoolTest, PacedFramesSettleOnTheCheapestCountThatFits) {
  struct Case {
    const char* what;
    Machine machine;
    unsigned settles;
  };
  const Case cases[] = {
      // Work that scales perfectly and threads that each cost a tenth more:
      // the fewest workers whose frames take at most 80% of the period.
      {"2.2 periods of work",
       [](unsigned n) {
         return FrameCost{2.2 / n, 2.2 * (0.9 + 0.1 * n)};
       },
       3},
      {"light frames",
       [](unsigned n) {
         return FrameCost{0.3 / n, 0.3 * (0.9 + 0.1 * n)};
       },
       1},
      // Frames that do not fit at all use every worker.
      {"too heavy",
       [](unsigned n) {
         return FrameCost{20.0 / n, 20.0};
       },
       8},
      // Processor time lowest at five workers (say, caches that suit five),
      // every count fitting: neither fewer nor more.
      {"cheapest at five",
       [](unsigned n) {
         const double d = static_cast<double>(n) - 5;
         return FrameCost{0.5, 1.0 + 0.1 * d * d};
       },
       5},
      // Fewer workers fit and cost about as much: fewer.
      {"no cheaper with more",
       [](unsigned n) {
         return FrameCost{1.5 / n, 1.5};
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pool().SetWorkers(8);
    Run(c.machine, 400);
    // Once settled it stays, bar a short retry of a neighbour now and then.
    const auto drawnWith = Run(c.machine, 3 * static_cast<int>(WorkerPool::kStale));
    EXPECT_GE(drawnWith.count(c.settles) ? drawnWith.at(c.settles) : 0,
              3 * static_cast<int>(WorkerPool::kStale) * 95 / 100);
    EXPECT_EQ(pool().WorkersInUse(), c.settles);
  }
  ExpectEachTaskOnce(1000);
}

TEST_F(WorkerPoolTest, FramesThatBarelyFitAddWorkersAtOnceAndALighterSceneSheds) {
  const Machine light = [](unsigned n) { return FrameCost{0.3 / n, 0.3}; };
  // Heavy frames add workers on the next frame, not after the count has been
  // judged: one where the next count is known to fit (the way down left
  // figures for each), else half again (at least one).
  Run(light, 100);
  ASSERT_EQ(pool().WorkersInUse(), 1u);
  for (unsigned expected : {2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    Frame({1.5, 3.0});
    EXPECT_EQ(pool().WorkersInUse(), expected);
  }
  // Long enough that the figures of the counts passed on the way down are stale.
  Run(light, static_cast<int>(WorkerPool::kStale) + 100);
  ASSERT_EQ(pool().WorkersInUse(), 1u);
  ExpectEachTaskOnce(3);
  for (unsigned expected : {2u, 3u, 4u, 6u, 8u}) {
    Frame({1.5, 3.0});
    EXPECT_EQ(pool().WorkersInUse(), expected);
  }
  ExpectEachTaskOnce(1000);

  // A scene that fits only with three: the count comes down to three, past
  // the figures those heavy frames left for three and four, and stays there
  // however long it runs.
  const Machine three = [](unsigned n) { return FrameCost{2.2 / n, 2.2 + 0.1 * n}; };
  Run(three, 200);
  EXPECT_EQ(pool().WorkersInUse(), 3u);
  auto drawnWith = Run(three, 4 * static_cast<int>(WorkerPool::kStale));
  EXPECT_EQ(drawnWith[3], 4 * static_cast<int>(WorkerPool::kStale));

  // Lighter again: back to one within a few judgements.
  Run(light, 5 * static_cast<int>(WorkerPool::kSettle));
  EXPECT_EQ(pool().WorkersInUse(), 1u);
}

TEST_F(WorkerPoolTest, NonsenseTimingsChangeNothingAndUnpacedFramesUseEveryWorker) {
  Run([](unsigned n) { return FrameCost{0.3 / n, 0.3}; }, 400);
  ASSERT_EQ(pool().WorkersInUse(), 1u);
  for (int i = 0; i < 20; ++i) {
    pool().FramePaced(-1.0, 0.0, kPeriod);
    pool().FramePaced(2 * kPeriod, -1.0, kPeriod);
    pool().FramePaced(2 * kPeriod, 0.0, 0.0);
    pool().FramePaced(2 * kPeriod, std::numeric_limits<double>::infinity(), kPeriod);
    pool().FramePaced(std::numeric_limits<double>::quiet_NaN(), 0.0, kPeriod);
  }
  EXPECT_EQ(pool().WorkersInUse(), 1u);
  pool().FrameUnpaced();
  EXPECT_EQ(pool().WorkersInUse(), 8u);
}

TEST_F(WorkerPoolTest, SettingTheCountUsesAllOfThemAgain) {
  Run([](unsigned) { return FrameCost{0.0, 0.0}; }, 200);
  EXPECT_EQ(pool().WorkersInUse(), 1u);
  pool().SetWorkers(8);
  EXPECT_EQ(pool().WorkersInUse(), 8u);
  pool().SetWorkers(3);
  EXPECT_EQ(pool().WorkersInUse(), 3u);
  ExpectEachTaskOnce(50);
}

}  // namespace
}  // namespace vx::d3d8test
