// The threads that share a draw's screen tiles. One pool per process, sized
// by SetRefWorkerCount or the VX_REF_THREADS environment variable; all cores
// by default. The calling thread works too, so one worker means no threads.
// Frames paced to the display's refresh use only as many of the workers as
// keep up with it: on a loaded or virtual machine every extra thread costs
// processor time of its own, and a screensaver should leave the rest idle.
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
  unsigned Workers();

  // Calls task(i) for every i below `count`, spread over the workers in use;
  // returns when all are done. Calls from several threads take turns.
  void Run(unsigned count, const std::function<void(unsigned)>& task);

  // After a frame that waited for the refresh: `busySeconds` of work in a
  // period of `periodSeconds` from the previous frame. Fewer workers are used
  // while the frame would still take well under the period with one less,
  // more as soon as it barely fits. Unpaced frames use every worker.
  void FramePaced(double busySeconds, double periodSeconds);
  void FrameUnpaced();
  unsigned WorkersInUse();

 private:
  struct Slot {  // one per thread, so that a run wakes only the threads it uses
    std::condition_variable wake;
    std::uint64_t generation = 0;
  };

  void Start(unsigned workers);
  void Stop();
  void Loop(Slot& slot);
  void Work();

  std::mutex runLock_;  // one Run at a time
  std::mutex lock_;
  std::condition_variable done_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::thread> threads_;
  unsigned workers_ = 0;
  unsigned inUse_ = 0;  // workers a run uses, the caller included
  bool stopping_ = false;
  const std::function<void(unsigned)>* task_ = nullptr;
  unsigned count_ = 0;
  std::atomic<unsigned> next_{0};
  unsigned busy_ = 0;  // threads still inside the current job
};

}  // namespace vx::d3d8::ref
