// The threads that share a draw's screen tiles. One pool per process, sized
// by SetRefWorkerCount or the VX_REF_THREADS environment variable; all cores
// by default. The calling thread works too, so one worker means no threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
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

  // Calls task(i) for every i below `count`, spread over the workers; returns
  // when all are done. Calls from several threads take turns.
  void Run(unsigned count, const std::function<void(unsigned)>& task);

 private:
  void Start(unsigned workers);
  void Stop();
  void Loop();
  void Work();

  std::mutex runLock_;  // one Run at a time
  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
  unsigned workers_ = 0;
  bool stopping_ = false;
  std::uint64_t generation_ = 0;
  const std::function<void(unsigned)>* task_ = nullptr;
  unsigned count_ = 0;
  std::atomic<unsigned> next_{0};
  unsigned busy_ = 0;  // threads still inside the current job
};

}  // namespace vx::d3d8::ref
