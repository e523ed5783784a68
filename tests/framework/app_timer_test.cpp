// The application timer over the virtual clock, with the performance counter
// and with the millisecond clock that stands in when the counter fails.
#include <framework/app_timer.h>
#include <framework/testing.h>
#include <gtest/gtest.h>
#include <win32/system.h>
#include <win32/testing.h>

#include <cstdint>

namespace {

namespace wt = vx::win32::testing;

// Checks the application timer against a virtual clock that moves only when a test moves it, so
// the expected times are exact sums of the waits. The parameterised tests run once with the
// performance counter and once with the millisecond clock, and expect the same answers except
// where noted. A second fixture holds the tests that depend on one source or on the switch between
// them. The timer keeps its state between calls and picks its source at the first one, so the
// fixtures reset it before and after each test.
constexpr std::uint64_t Ms = 1'000'000;  // virtual clock units are nanoseconds
constexpr std::uint64_t Second = 1000 * Ms;

float Timer(TimerCommand command) {
  return AppTimer(command);
}

enum class Source { Counter, Milliseconds };

class AppTimerTest : public ::testing::TestWithParam<Source> {
 protected:
  void SetUp() override {
    wt::UseVirtualClock(true);
    // A start at 5 seconds keeps the clock reading apart from application time, which begins at 0;
    // from a zero start the two could not be told apart.
    wt::SetVirtualNanoseconds(5 * Second);
    // This has to be set before a test's first timer call, since the source chosen then stays in
    // use until the next reset.
    wt::SetPerformanceCounterFails(GetParam() == Source::Milliseconds);
    vx::framework::testing::ResetAppTimer();
  }
  void TearDown() override {
    wt::SetPerformanceCounterFails(false);
    wt::UseVirtualClock(false);
    vx::framework::testing::ResetAppTimer();
  }
  static void Wait(std::uint64_t ns) { wt::AdvanceVirtualNanoseconds(ns); }
};

TEST_P(AppTimerTest, BeforeAnyResumeApplicationTimeIsTheClock) {
  // Nothing has set an origin yet, so the 5 seconds of the clock come through unchanged.
  EXPECT_FLOAT_EQ(Timer(TimerCommand::AbsoluteTime), 5.0f);
  EXPECT_FLOAT_EQ(Timer(TimerCommand::AppTime), Timer(TimerCommand::AbsoluteTime));
}

TEST_P(AppTimerTest, FirstResumeStartsApplicationTimeAtZero) {
  EXPECT_EQ(Timer(TimerCommand::Resume), 0.0f);
  EXPECT_EQ(Timer(TimerCommand::AppTime), 0.0f);
  Wait(2500 * Ms);
  EXPECT_FLOAT_EQ(Timer(TimerCommand::AppTime), 2.5f);
}

TEST_P(AppTimerTest, StoppedTimeIsLeftOutWithoutAJump) {
  Timer(TimerCommand::Resume);
  Wait(1 * Second);
  EXPECT_EQ(Timer(TimerCommand::Stop), 0.0f);
  const float frozen = Timer(TimerCommand::AppTime);
  EXPECT_FLOAT_EQ(frozen, 1.0f);
  // An hour passes while stopped. The clock goes from 5 to 6 and then to 3606 seconds, but
  // application time stays at 1.0, and the 250 ms after the resume bring it to 1.25.
  Wait(3600 * Second);
  EXPECT_EQ(Timer(TimerCommand::AppTime), frozen);
  EXPECT_FLOAT_EQ(Timer(TimerCommand::AbsoluteTime), 3606.0f);  // the clock itself moves on
  Timer(TimerCommand::Resume);
  EXPECT_FLOAT_EQ(Timer(TimerCommand::AppTime), frozen);
  Wait(250 * Ms);
  EXPECT_FLOAT_EQ(Timer(TimerCommand::AppTime), 1.25f);
}

TEST_P(AppTimerTest, StopTwiceKeepsTheFirstReading) {
  Timer(TimerCommand::Resume);
  Wait(1 * Second);
  Timer(TimerCommand::Stop);
  Wait(1 * Second);
  // If this second stop took a new reading, the result below would be 2.0 and not 1.0.
  Timer(TimerCommand::Stop);
  Wait(1 * Second);
  Timer(TimerCommand::Resume);
  EXPECT_FLOAT_EQ(Timer(TimerCommand::AppTime), 1.0f);
}

TEST_P(AppTimerTest, ElapsedTimeMeasuresFromThePreviousQuery) {
  Timer(TimerCommand::Resume);
  Wait(16 * Ms);
  EXPECT_FLOAT_EQ(Timer(TimerCommand::ElapsedTime), 0.016f);
  Wait(40 * Ms);
  // Each query starts the next interval: this one gives 40 ms and not the 56 ms since the resume,
  // and a repeat without a wait gives exactly zero.
  EXPECT_FLOAT_EQ(Timer(TimerCommand::ElapsedTime), 0.040f);
  EXPECT_EQ(Timer(TimerCommand::ElapsedTime), 0.0f);
}

TEST_P(AppTimerTest, ElapsedTimeIsZeroWhileStopped) {
  Timer(TimerCommand::Resume);
  Wait(10 * Ms);
  Timer(TimerCommand::Stop);
  Wait(10 * Ms);
  // The query itself moves the starting point, so its value is kept for the comparison below. The
  // 10 ms in question ran before the stop.
  const float first = Timer(TimerCommand::ElapsedTime);
  // The counter forgets the time before the stop; the millisecond clock
  // still reports it once.
  EXPECT_FLOAT_EQ(first, GetParam() == Source::Counter ? 0.0f : 0.010f);
  Wait(10 * Ms);
  EXPECT_EQ(Timer(TimerCommand::ElapsedTime), 0.0f);
}

TEST_P(AppTimerTest, AdvanceMovesAStoppedTimerByATenthOfASecond) {
  Timer(TimerCommand::Resume);
  Wait(1 * Second);
  Timer(TimerCommand::Stop);
  EXPECT_EQ(Timer(TimerCommand::Advance), 0.0f);
  // The stop froze 1.0 and the advance adds 0.1. The second that follows is not counted, so
  // advancing does not restart the timer.
  EXPECT_FLOAT_EQ(Timer(TimerCommand::AppTime), 1.1f);
  Wait(1 * Second);
  EXPECT_FLOAT_EQ(Timer(TimerCommand::AppTime), 1.1f);  // still stopped
}

TEST_P(AppTimerTest, AdvanceOnARunningTimerStopsItAtATenthOfASecondOnTheClock) {
  // No resume or stop came before, so the tenth is added to a stop reading of zero and not to the
  // clock's 5 seconds; the result is 0.1 and not 5.1.
  Timer(TimerCommand::Advance);
  // Origin is still zero, so application time is the frozen clock reading.
  EXPECT_FLOAT_EQ(Timer(TimerCommand::AppTime), 0.1f);
  Wait(1 * Second);
  EXPECT_FLOAT_EQ(Timer(TimerCommand::AppTime), 0.1f);
}

TEST_P(AppTimerTest, ResetMakesNowTheZero) {
  Timer(TimerCommand::Resume);
  Wait(3 * Second);
  EXPECT_EQ(Timer(TimerCommand::Reset), 0.0f);
  EXPECT_EQ(Timer(TimerCommand::AppTime), 0.0f);
  Wait(16 * Ms);
  // The reset also restarts the elapsed interval, otherwise this would be 3.016.
  EXPECT_FLOAT_EQ(Timer(TimerCommand::ElapsedTime), 0.016f);
}

TEST_P(AppTimerTest, ValuesThatAreNoCommandChangeNothing) {
  Timer(TimerCommand::Resume);
  Wait(1 * Second);
  Timer(TimerCommand::Stop);
  // The timer is stopped first so that a value wrongly taken as a resume would show: the wait
  // below would then bring application time to 2.0.
  for (int value : {7, -1, 1000}) {
    EXPECT_EQ(Timer(static_cast<TimerCommand>(value)), -1.0f) << value;
  }
  Wait(1 * Second);
  EXPECT_FLOAT_EQ(Timer(TimerCommand::AppTime), 1.0f);  // still stopped at the same reading
}

INSTANTIATE_TEST_SUITE_P(BothSources, AppTimerTest,
                         ::testing::Values(Source::Counter, Source::Milliseconds),
                         [](const auto& info) {
                           // The returned text becomes part of the test's name, where only
                           // letters, digits and underscores are allowed.
                           return info.param == Source::Counter ? "Counter" : "Milliseconds";
                         });

// Unlike the other fixture, this one sets neither a clock reading nor a source. Each test does so
// before its first timer call.
class AppTimerSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wt::UseVirtualClock(true);
    vx::framework::testing::ResetAppTimer();
  }
  void TearDown() override {
    wt::SetPerformanceCounterFails(false);
    wt::UseVirtualClock(false);
    vx::framework::testing::ResetAppTimer();
  }
};

TEST_F(AppTimerSourceTest, CounterDifferencesStayExactLateInALongRun) {
  // Twelve days of counter ticks: as a single float the reading itself has no
  // millisecond left, but the difference is formed in 64-bit integers.
  wt::SetVirtualNanoseconds(12ull * 24 * 3600 * Second);
  AppTimer(TimerCommand::Resume);
  wt::AdvanceVirtualNanoseconds(16 * Ms);
  EXPECT_FLOAT_EQ(AppTimer(TimerCommand::ElapsedTime), 0.016f);
  EXPECT_FLOAT_EQ(AppTimer(TimerCommand::AppTime), 0.016f);
}

TEST_F(AppTimerSourceTest, TwoMillisecondQueriesInOneTickGiveExactlyZero) {
  wt::SetPerformanceCounterFails(true);
  wt::SetVirtualNanoseconds(7 * Second);
  AppTimer(TimerCommand::Resume);
  // The clock reads 7005 whole milliseconds here, and still does after another half millisecond,
  // so the second difference is zero.
  wt::AdvanceVirtualNanoseconds(5 * Ms + 100);
  EXPECT_FLOAT_EQ(AppTimer(TimerCommand::ElapsedTime), 0.005f);
  wt::AdvanceVirtualNanoseconds(Ms / 2);  // the same millisecond
  EXPECT_EQ(AppTimer(TimerCommand::ElapsedTime), 0.0f);
}

TEST_F(AppTimerSourceTest, MillisecondReadingsAboveTheSignedRangeStayPositive) {
  wt::SetPerformanceCounterFails(true);
  // Taken as a signed 32-bit number this count would be negative. In seconds it is a whole number
  // that a float holds exactly.
  wt::SetVirtualNanoseconds(3'000'000'000ull * Ms);  // beyond 2^31 milliseconds
  EXPECT_FLOAT_EQ(AppTimer(TimerCommand::AbsoluteTime), 3'000'000.0f);
}

TEST_F(AppTimerSourceTest, TheSourceIsChosenOnceAtTheFirstCall) {
  // Near 2.0 neighbouring floats are about 0.00000024 apart, so 300 ns is just enough to give a
  // value other than 2.0.
  wt::SetVirtualNanoseconds(2 * Second + 300);
  AppTimer(TimerCommand::Resume);
  // The counter keeps the 300 ns that the millisecond clock drops.
  EXPECT_EQ(AppTimer(TimerCommand::AbsoluteTime), static_cast<float>(2.0000003));

  // Without this reset the timer would stay with the counter, and the failure set next would not
  // make it choose again.
  vx::framework::testing::ResetAppTimer();
  wt::SetPerformanceCounterFails(true);
  AppTimer(TimerCommand::Resume);  // the counter fails now: milliseconds for good
  wt::SetPerformanceCounterFails(false);
  // The counter works again, yet the 300 ns are still missing, which shows that the millisecond
  // clock stayed in use.
  EXPECT_EQ(AppTimer(TimerCommand::AbsoluteTime), 2.0f);
}

}  // namespace
