// The reference device's worker threads.
#include "worker_pool.h"

#include <d3d8/ref_control.h>

#include <algorithm>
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
  workers_ = inUse_ = workers;
  stopping_ = false;
  for (unsigned i = 1; i < workers; ++i) {
    slots_.push_back(std::make_unique<Slot>());
    Slot& slot = *slots_.back();
    threads_.emplace_back([this, &slot] { Loop(slot); });
  }
}

void WorkerPool::Stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  for (auto& slot : slots_) slot->wake.notify_one();
  for (auto& t : threads_) t.join();
  threads_.clear();
  slots_.clear();
  workers_ = inUse_ = 0;
}

void WorkerPool::SetWorkers(unsigned count) {
  std::lock_guard<std::mutex> run(runLock_);
  unsigned want = count ? count : DefaultWorkers();
  if (want == workers_) {
    inUse_ = workers_;
    return;
  }
  Stop();
  Start(want);
}

unsigned WorkerPool::Workers() {
  std::lock_guard<std::mutex> run(runLock_);
  if (workers_ == 0) Start(DefaultWorkers());
  return workers_;
}

unsigned WorkerPool::WorkersInUse() {
  std::lock_guard<std::mutex> run(runLock_);
  if (workers_ == 0) Start(DefaultWorkers());
  return inUse_;
}

void WorkerPool::FramePaced(double busySeconds, double periodSeconds) {
  std::lock_guard<std::mutex> run(runLock_);
  if (workers_ == 0 || !(periodSeconds > 0.0) || !(busySeconds >= 0.0)) return;
  if (busySeconds > 0.8 * periodSeconds) {
    // Barely in time, or late: add half again at once, so a heavy scene
    // catches up within a frame or two.
    inUse_ = std::min(workers_, inUse_ + std::max(1u, inUse_ / 2));
  } else if (inUse_ > 1 && busySeconds * inUse_ / (inUse_ - 1) < 0.6 * periodSeconds) {
    // One worker less still leaves room, and well below the mark that adds one back.
    --inUse_;
  }
}

void WorkerPool::FrameUnpaced() {
  std::lock_guard<std::mutex> run(runLock_);
  inUse_ = workers_;
}

void WorkerPool::Work() {
  for (;;) {
    unsigned i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    (*task_)(i);
  }
}

void WorkerPool::Loop(Slot& slot) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(lock_);
      slot.wake.wait(guard, [&] { return stopping_ || slot.generation != seen; });
      if (stopping_) return;
      seen = slot.generation;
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
  // Threads beside the caller: no more than there are tasks for.
  const unsigned helpers = std::min(inUse_, count) - 1;
  if (helpers == 0) {
    for (unsigned i = 0; i < count; ++i) task(i);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    task_ = &task;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    busy_ = helpers;
    for (unsigned j = 0; j < helpers; ++j) ++slots_[j]->generation;
  }
  for (unsigned j = 0; j < helpers; ++j) slots_[j]->wake.notify_one();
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
