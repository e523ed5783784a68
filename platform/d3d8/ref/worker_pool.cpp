// The reference device's worker threads.
#include "worker_pool.h"

#include <d3d8/ref_control.h>

#include <cstdlib>

namespace vx::d3d8::ref {
namespace {

unsigned DefaultWorkers() {
  if (const char* env = std::getenv("VX_REF_THREADS")) {
    long n = std::strtol(env, nullptr, 10);
    if (n > 0 && n <= 256) return static_cast<unsigned>(n);
  }
  unsigned cores = std::thread::hardware_concurrency();
  return cores ? cores : 1;
}

}  // namespace

WorkerPool& WorkerPool::Shared() {
  static WorkerPool pool;
  return pool;
}

WorkerPool::~WorkerPool() {
  Stop();
}

void WorkerPool::Start(unsigned workers) {
  workers_ = workers;
  stopping_ = false;
  for (unsigned i = 1; i < workers; ++i) threads_.emplace_back([this] { Loop(); });
}

void WorkerPool::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
  threads_.clear();
  workers_ = 0;
}

void WorkerPool::SetWorkers(unsigned count) {
  std::lock_guard<std::mutex> run(runLock_);
  unsigned want = count ? count : DefaultWorkers();
  if (want == workers_) return;
  Stop();
  Start(want);
}

unsigned WorkerPool::Workers() {
  std::lock_guard<std::mutex> run(runLock_);
  if (workers_ == 0) Start(DefaultWorkers());
  return workers_;
}

void WorkerPool::Work() {
  for (;;) {
    unsigned i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    (*task_)(i);
  }
}

void WorkerPool::Loop() {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(lock_);
      wake_.wait(guard, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    Work();
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (--busy_ == 0) done_.notify_one();
    }
  }
}

void WorkerPool::Run(unsigned count, const std::function<void(unsigned)>& task) {
  if (count == 0) return;
  std::lock_guard<std::mutex> run(runLock_);
  if (workers_ == 0) Start(DefaultWorkers());
  if (threads_.empty() || count == 1) {
    for (unsigned i = 0; i < count; ++i) task(i);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    task_ = &task;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    busy_ = static_cast<unsigned>(threads_.size());
    ++generation_;
  }
  wake_.notify_all();
  Work();
  std::unique_lock<std::mutex> guard(lock_);
  done_.wait(guard, [&] { return busy_ == 0; });
  task_ = nullptr;
}

}  // namespace vx::d3d8::ref

namespace vx::d3d8 {

void SetRefWorkerCount(unsigned count) {
  ref::WorkerPool::Shared().SetWorkers(count);
}
unsigned RefWorkerCount() {
  return ref::WorkerPool::Shared().Workers();
}

}  // namespace vx::d3d8
