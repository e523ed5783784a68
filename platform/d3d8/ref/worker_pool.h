// The threads that share a draw's screen tiles. One pool per process, sized
// by SetRefWorkerCount or the VX_REF_THREADS environment variable; all cores
// by default. The calling thread works too, so one worker means no threads.
// Frames paced to the display's refresh use the number of workers that costs
// the least processor time per frame while the frame still fits the period
// with room to spare: on a loaded or virtual machine every extra thread costs
// wake-ups, cache misses and memory traffic of its own, and a screensaver
// should leave the rest of the machine idle.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vx::d3d8::ref {

class WorkerPool {
 public:
  static WorkerPool& Shared();
  ~WorkerPool();

  // 0 picks the default (VX_REF_THREADS, else every core).
  void SetWorkers(unsigned count);
  // Starts the default threads on a thread of its own when none run yet, so
  // that the first draw finds them waiting instead of creating them.
  void StartAhead();
  unsigned Workers();

  // Calls task(i) for every i below `count`, spread over the workers in use;
  // returns when all are done. Calls from several threads take turns.
  void Run(unsigned count, const std::function<void(unsigned)>& task) { Run(count, task, false); }
  // The same for a run that another follows at once, as between the steps of
  // a draw: the workers wait for that a short while awake instead of going
  // to sleep and being woken again.
  void RunFollowed(unsigned count, const std::function<void(unsigned)>& task) {
    Run(count, task, true);
  }

  // After a frame that waited for the refresh: `busySeconds` of work (wall
  // time) and `cpuSeconds` of processor time (all threads) in a period of
  // `periodSeconds` from the previous frame. The pool keeps figures per count
  // of workers and moves one step at a time towards the cheaper neighbour
  // that still fits; a frame that barely fits adds workers at once when it
  // comes from a heavier scene, not from a delay, or when fewer were being
  // tried. Unpaced frames use every worker.
  void FramePaced(double busySeconds, double cpuSeconds, double periodSeconds);
  void FrameUnpaced();
  unsigned WorkersInUse();

  // The pacing's figures, for tests that drive it.
  static constexpr double kFit = 0.8;      // a count fits when its frames take at most this share
  static constexpr double kLate = 0.9;     // a frame above this share barely fits
  static constexpr unsigned kSettle = 8;   // frames at a count before it is judged
  static constexpr unsigned kStale = 600;  // frames after which a count's figures are retried

 private:
  struct Estimate {        // smoothed figures of paced frames drawn with one count of workers
    double busy = 0.0;     // share of the period the work took
    double cpu = 0.0;      // processor seconds
    std::uint64_t at = 0;  // the frame that last updated them; 0 for never
  };
  struct Slot {  // one per thread, so that a run wakes only the threads it uses
    std::condition_variable wake;
    std::uint64_t generation = 0;
  };

  void Start(unsigned workers);
  bool Known(unsigned count) const;
  void Use(unsigned count);
  void Stop();
  void Loop(Slot& slot, unsigned index);
  // Wakes the threads that `node` of a run's tree of `helpers` threads is to wake.
  void WakeFrom(unsigned node, unsigned helpers);
  void Run(unsigned count, const std::function<void(unsigned)>& task, bool followed);
  void Work();
  // Waits awake, a short while at most, until the count of runs is past `run`.
  void AwaitRun(std::uint64_t run) const;
  // Waits awake, a short while at most, until the current run's helpers are done.
  void AwaitHelpers() const;

  std::mutex starterLock_;
  std::thread starter_;  // StartAhead's
  std::mutex runLock_;   // one Run at a time
  std::mutex lock_;
  std::condition_variable done_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::thread> threads_;
  unsigned workers_ = 0;
  unsigned inUse_ = 0;               // workers a run uses, the caller included
  std::vector<Estimate> estimates_;  // by count of workers in use
  std::uint64_t frame_ = 0;          // paced frames so far
  unsigned framesHere_ = 0;          // paced frames since the count last changed
  bool trial_ = false;               // the count was just tried from above
  bool stopping_ = false;
  const std::function<void(unsigned)>* task_ = nullptr;
  unsigned count_ = 0;
  std::atomic<unsigned> next_{0};
  std::atomic<unsigned> busy_{0};       // threads still inside the current job, changed under lock_
  std::atomic<std::uint64_t> runs_{0};  // runs that woke workers so far, changed under lock_
  bool followed_ = false;               // the current run is followed by another at once
  unsigned helpers_ = 0;                // threads beside the caller in the current job
};

}  // namespace vx::d3d8::ref
