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
         return FrameCost{0.5, 1.0 + 0.3 * d * d};
       },
       5},
      // Fewer workers fit and cost about as much: fewer.
      {"a little dearer with fewer",
       [](unsigned n) {
         return FrameCost{1.5 / n, 1.5 * (1.0 - 0.02 * n)};
       },
       2},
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

TEST_F(WorkerPoolTest, AHeavierSceneAddsWorkersAtOnceAndALighterOneSheds) {
  const Machine light = [](unsigned n) { return FrameCost{0.3 / n, 0.3}; };
  Run(light, 100);
  ASSERT_EQ(pool().WorkersInUse(), 1u);
  ExpectEachTaskOnce(3);

  // Ten times the work: a worker more on the very next frame, then one more
  // at each judgement until the frames fit, with four.
  const Machine heavy = [](unsigned n) { return FrameCost{3.0 / n, 3.0}; };
  Frame(heavy(1));
  EXPECT_EQ(pool().WorkersInUse(), 2u);
  Run(heavy, 3 * static_cast<int>(WorkerPool::kSettle));
  EXPECT_EQ(pool().WorkersInUse(), 4u);
  // It stays, bar a one-frame try of three once the figures for three are stale.
  auto drawnWith = Run(heavy, static_cast<int>(WorkerPool::kStale));
  EXPECT_LE(drawnWith[3], 1);
  EXPECT_EQ(drawnWith[3] + drawnWith[4], static_cast<int>(WorkerPool::kStale));
  ExpectEachTaskOnce(1000);

  // A scene that fits only with three: the count comes down to three, past
  // the figures the heavy frames left for three, and stays there however
  // long it runs.
  const Machine three = [](unsigned n) { return FrameCost{2.2 / n, 2.2 + 0.1 * n}; };
  Run(three, 100);
  EXPECT_EQ(pool().WorkersInUse(), 3u);
  drawnWith = Run(three, 4 * static_cast<int>(WorkerPool::kStale));
  EXPECT_EQ(drawnWith[3], 4 * static_cast<int>(WorkerPool::kStale));

  // Lighter again: back to one within a few judgements.
  Run(light, 5 * static_cast<int>(WorkerPool::kSettle));
  EXPECT_EQ(pool().WorkersInUse(), 1u);
}

TEST_F(WorkerPoolTest, FewerWorkersTriedThatBarelyFitAreLeftAtOnce) {
  // Perfect scaling would have two fit just in time, but two are slower
  // than that: each try lasts one frame, and comes once the figures for two
  // are stale.
  const Machine machine = [](unsigned n) {
    return FrameCost{n == 1 ? 1.5 : n == 2 ? 0.95 : 1.8 / n, 1.8 + 0.1 * n};
  };
  Run(machine, 200);
  ASSERT_EQ(pool().WorkersInUse(), 3u);
  const auto drawnWith = Run(machine, 3 * static_cast<int>(WorkerPool::kStale));
  EXPECT_EQ(drawnWith.count(1), 0u);
  EXPECT_GE(drawnWith.at(2), 1);
  EXPECT_LE(drawnWith.at(2), 3);
}

TEST_F(WorkerPoolTest, FramesHeldUpByABusyMachineAddNoWorkers) {
  // Frames that fit with three; every tenth is held up near the end of the
  // period with no more processor time than the others.
  const Machine three = [](unsigned n) { return FrameCost{2.1 / n, 2.1 + 0.1 * n}; };
  Run(three, 400);
  ASSERT_EQ(pool().WorkersInUse(), 3u);
  int kept = 0;
  for (int i = 0; i < 1000; ++i) {
    const unsigned n = pool().WorkersInUse();
    kept += n == 3;
    Frame(i % 10 == 5 ? FrameCost{0.95, three(n).cpu} : three(n));
  }
  EXPECT_EQ(kept, 1000);

  // Then every frame takes most of the period whatever the count: one more
  // worker is tried, found no faster and given back.
  const Machine busy = [&](unsigned n) { return FrameCost{0.85, three(n).cpu}; };
  Run(busy, 100);
  EXPECT_EQ(pool().WorkersInUse(), 3u);
  // (Again each time the figures for four are stale.)
  const auto drawnWith = Run(busy, 1000);
  EXPECT_GE(drawnWith.at(3), 1000 - 2 * static_cast<int>(WorkerPool::kSettle));
}

TEST_F(WorkerPoolTest, OnlyRecentFiguresAddWorkersForLessProcessorTime) {
  // Two fit; three cost more. Once the figures for three are some seconds
  // old, frames with two that cost twice as much (the machine got busier)
  // do not send the count back up on them.
  const Machine machine = [](unsigned n) { return FrameCost{1.5 / n, 1.0 + 0.1 * n}; };
  Run(machine, 200);
  ASSERT_EQ(pool().WorkersInUse(), 2u);
  const Machine busier = [&](unsigned n) {
    return FrameCost{1.5 / n, n == 2 ? 2.0 * machine(n).cpu : machine(n).cpu};
  };
  const auto drawnWith = Run(busier, 200);
  EXPECT_EQ(drawnWith.at(2), 200);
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

// Runs that another follows leave their workers awake for it: the next run,
// whether it uses all of them, some or none, sees what the last one wrote
// and does each of its own tasks once; so does a run after the workers were
// changed while awake.
TEST_F(WorkerPoolTest, FollowedRunsHandTheirResultsToTheNext) {
  const unsigned counts[] = {100, 3, 1, 8, 1000, 2, 100};
  std::vector<unsigned> values(1000, 0);
  for (int round = 0; round < 50; ++round) {
    for (unsigned count : counts) {
      pool().RunFollowed(count, [&](unsigned i) { values[i] = i + 1; });
      std::vector<std::atomic<int>> seen(count);
      pool().Run(count, [&](unsigned i) {
        if (values[i] == i + 1) seen[i].fetch_add(1);
        values[i] = 0;
      });
      for (unsigned i = 0; i < count; ++i) ASSERT_EQ(seen[i].load(), 1) << "task " << i;
    }
  }
  pool().RunFollowed(8, [&](unsigned i) { values[i] = i; });
  pool().SetWorkers(3);
  ExpectEachTaskOnce(50);
}

}  // namespace
}  // namespace vx::d3d8test
