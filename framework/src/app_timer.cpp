// The application timer over the performance counter, or the millisecond
// clock where the counter is missing. One process-wide state; the source is
// chosen at the first call and kept.
#include "framework/app_timer.h"

#include <win32/system.h>

#include "framework/testing.h"

namespace {

struct TimerState {
  bool sourceChosen = false;
  bool usesCounter = false;
  LONGLONG ticksPerSecond = 0;
  // Readings in counter ticks.
  LONGLONG stoppedAtTicks = 0;  // zero while running
  LONGLONG originTicks = 0;
  LONGLONG lastElapsedAtTicks = 0;
  // Readings in seconds of the millisecond clock.
  double stoppedAtSeconds = 0.0;  // zero while running
  double originSeconds = 0.0;
  double lastElapsedAtSeconds = 0.0;
};

TimerState timer;

bool IsCommand(TimerCommand command) {
  return command >= TimerCommand::Reset && command <= TimerCommand::ElapsedTime;
}

// The frozen reading counts for every command except these two.
bool ReadsLiveClock(TimerCommand command) {
  return command == TimerCommand::Resume || command == TimerCommand::AbsoluteTime;
}

float CounterCommand(TimerCommand command) {
  LONGLONG now = timer.stoppedAtTicks;
  if (now == 0 || ReadsLiveClock(command)) {
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    now = count.QuadPart;
  }
  const double perSecond = static_cast<double>(timer.ticksPerSecond);
  switch (command) {
    case TimerCommand::Reset:
      timer.originTicks = now;
      timer.lastElapsedAtTicks = now;
      return 0.0f;
    case TimerCommand::Resume:
      timer.originTicks += now - timer.stoppedAtTicks;
      timer.stoppedAtTicks = 0;
      timer.lastElapsedAtTicks = now;
      return 0.0f;
    case TimerCommand::Stop:
      timer.stoppedAtTicks = now;
      timer.lastElapsedAtTicks = now;
      return 0.0f;
    case TimerCommand::Advance:
      timer.stoppedAtTicks += timer.ticksPerSecond / 10;
      return 0.0f;
    case TimerCommand::AbsoluteTime:
      return static_cast<float>(static_cast<double>(now) / perSecond);
    case TimerCommand::AppTime:
      return static_cast<float>(static_cast<double>(now - timer.originTicks) / perSecond);
    case TimerCommand::ElapsedTime: {
      const double seconds = static_cast<double>(now - timer.lastElapsedAtTicks) / perSecond;
      timer.lastElapsedAtTicks = now;
      return static_cast<float>(seconds);
    }
  }
  return -1.0f;
}

float MillisecondCommand(TimerCommand command) {
  double now = timer.stoppedAtSeconds;
  if (now == 0.0 || ReadsLiveClock(command)) {
    now = static_cast<double>(timeGetTime()) * 0.001;
  }
  switch (command) {
    case TimerCommand::Reset:
      timer.originSeconds = now;
      timer.lastElapsedAtSeconds = now;
      return 0.0f;
    case TimerCommand::Resume:
      timer.originSeconds += now - timer.stoppedAtSeconds;
      timer.stoppedAtSeconds = 0.0;
      timer.lastElapsedAtSeconds = now;
      return 0.0f;
    case TimerCommand::Stop:
      // Unlike the counter, the last ElapsedTime reading stays: the first
      // query after a stop still sees the time up to the stop.
      timer.stoppedAtSeconds = now;
      return 0.0f;
    case TimerCommand::Advance:
      timer.stoppedAtSeconds += static_cast<double>(0.1f);
      return 0.0f;
    case TimerCommand::AbsoluteTime:
      return static_cast<float>(now);
    case TimerCommand::AppTime:
      return static_cast<float>(now - timer.originSeconds);
    case TimerCommand::ElapsedTime: {
      const double seconds = now - timer.lastElapsedAtSeconds;
      timer.lastElapsedAtSeconds = now;
      return static_cast<float>(seconds);
    }
  }
  return -1.0f;
}

}  // namespace

float AppTimer(TimerCommand command) {
  if (!timer.sourceChosen) {
    timer.sourceChosen = true;
    LARGE_INTEGER frequency{};
    // A counter that claims no ticks per second could only give infinite times.
    timer.usesCounter = QueryPerformanceFrequency(&frequency) != 0 && frequency.QuadPart > 0;
    if (timer.usesCounter) timer.ticksPerSecond = frequency.QuadPart;
  }
  if (!IsCommand(command)) return -1.0f;
  return timer.usesCounter ? CounterCommand(command) : MillisecondCommand(command);
}

namespace vx::framework::testing {

void ResetAppTimer() {
  timer = TimerState{};
}

}  // namespace vx::framework::testing
