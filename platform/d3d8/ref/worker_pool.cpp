// The reference device's worker threads.
#include "worker_pool.h"

#include <d3d8/ref_control.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <system_error>

#include "fast_tile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vx::d3d8::ref {
namespace {

// How long a thread stays awake for what it waits on before it sleeps: about
// what waking a sleeping thread costs on a loaded virtual machine. Only
// within a draw, never between frames.
constexpr auto kAwake = std::chrono::microseconds(100);

// Spins until `ready` holds or kAwake has passed.
template <class Ready>
void Await(const Ready& ready) {
  const auto until = std::chrono::steady_clock::now() + kAwake;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return;
#if defined(__SSE2__)
      _mm_pause();
#endif
    }
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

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
  {
    std::lock_guard<std::mutex> guard(starterLock_);
    if (starter_.joinable()) starter_.join();
  }
  Stop();
}

void WorkerPool::StartAhead() {
  std::lock_guard<std::mutex> guard(starterLock_);
  if (starter_.joinable()) return;  // asked before: the threads run or are on their way
  try {
    starter_ = std::thread([this] {
      std::lock_guard<std::mutex> run(runLock_);
      if (workers_ == 0) Start(DefaultWorkers());
    });
  } catch (const std::system_error&) {
    // No thread to spare: the first run starts the workers itself.
  }
}

void WorkerPool::Start(unsigned workers) {
  stopping_ = false;
  for (unsigned i = 1; i < workers; ++i) {
    try {
      slots_.push_back(std::make_unique<Slot>());
      Slot& slot = *slots_.back();
      const unsigned index = static_cast<unsigned>(slots_.size() - 1);
      threads_.emplace_back([this, &slot, index] { Loop(slot, index); });
    } catch (const std::exception&) {
      // Out of threads or memory: work with those that started.
      if (slots_.size() > threads_.size()) slots_.pop_back();
      break;
    }
  }
  workers_ = inUse_ = static_cast<unsigned>(threads_.size()) + 1;
  estimates_.assign(workers_ + 1, Estimate{});
  frame_ = 0;
  framesHere_ = 0;
  trial_ = false;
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
    Use(workers_);
    estimates_.assign(workers_ + 1, Estimate{});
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

bool WorkerPool::Known(unsigned count) const {
  const Estimate& e = estimates_[count];
  return e.at != 0 && frame_ - e.at <= kStale;
}

void WorkerPool::Use(unsigned count) {
  if (count != inUse_) framesHere_ = 0;
  inUse_ = count;
  trial_ = false;
}

void WorkerPool::FramePaced(double busySeconds, double cpuSeconds, double periodSeconds) {
  std::lock_guard<std::mutex> run(runLock_);
  if (workers_ == 0 || !(periodSeconds > 0.0) || !(busySeconds >= 0.0) || !(cpuSeconds >= 0.0) ||
      !std::isfinite(busySeconds) || !std::isfinite(cpuSeconds) || !std::isfinite(periodSeconds)) {
    return;
  }
  // Wall time per period, not seconds: the period itself stretches when late.
  const double share = busySeconds / periodSeconds;
  ++frame_;
  Estimate& here = estimates_[inUse_];
  // A frame that barely fits counts at once in two cases: on a count just
  // tried from above, which then did not fit; and with clearly more
  // processor time than this count's frames take, a heavier scene. Others
  // were held up (the machine is shared): more workers would not have
  // helped, and they only count towards the figures.
  const bool late = share > kLate;
  const bool heavier = framesHere_ > 0 && Known(inUse_) && cpuSeconds > 1.25 * here.cpu;
  const bool onTrial = trial_ && framesHere_ < kSettle;
  if (framesHere_ == 0 || !Known(inUse_)) {
    here = Estimate{share, cpuSeconds, frame_};
  } else {
    // Smoothed over the last few frames: single frames on a shared machine
    // are too noisy to choose by.
    here.busy += (share - here.busy) / 4;
    here.cpu += (cpuSeconds - here.cpu) / 4;
    here.at = frame_;
  }
  ++framesHere_;

  if (late && onTrial && inUse_ < workers_) {
    Use(inUse_ + 1);
    return;
  }
  if (late && heavier) {
    // Half again, at least one; the figures of the lighter scene would
    // only mislead from here on.
    const unsigned more = std::min(workers_, inUse_ + std::max(1u, inUse_ / 2));
    estimates_.assign(workers_ + 1, Estimate{});
    Use(more);
    return;
  }
  if (framesHere_ < kSettle) return;
  trial_ = false;
  if (here.busy > kFit) {
    // One more, unless more were lately no faster; one less when fewer were
    // lately no slower and cost less. The time then goes to the machine
    // being busy, and more threads would only add to it.
    constexpr double kNoFaster = 0.05;
    const bool moreNoFaster = inUse_ < workers_ && Known(inUse_ + 1) &&
                              estimates_[inUse_ + 1].busy >= here.busy - kNoFaster;
    const bool fewerNoSlower = inUse_ > 1 && Known(inUse_ - 1) &&
                               estimates_[inUse_ - 1].busy <= here.busy + kNoFaster &&
                               estimates_[inUse_ - 1].cpu < here.cpu;
    if (fewerNoSlower) {
      Use(inUse_ - 1);
    } else if (inUse_ < workers_ && !moreNoFaster) {
      Use(inUse_ + 1);
    }
    return;
  }
  // This count fits: a neighbour is worth it only for less processor time.
  // More workers only where they are known to cost clearly less; fewer where
  // they are known to fit and cost about the same or less, and otherwise
  // where even perfect scaling would keep their frames within the period
  // (within the margin when their figures say they did not fit: those came
  // from a heavier scene). A try that barely fits moves straight back up.
  // Figures within this share of each other count as the same: processor
  // time per frame on a shared machine moves that much from one second to
  // the next, and fewer threads leave more of the machine to the rest.
  constexpr double kSame = 0.15;
  // More only on figures from the last few judgements: older ones were
  // taken with the machine under another load, and more threads cost more
  // far more often than they save.
  if (inUse_ < workers_ && Known(inUse_ + 1) && frame_ - estimates_[inUse_ + 1].at <= 4 * kSettle) {
    const Estimate& above = estimates_[inUse_ + 1];
    if (above.busy <= kFit && above.cpu < here.cpu * (1 - kSame)) {
      Use(inUse_ + 1);
      return;
    }
  }
  if (inUse_ > 1) {
    const unsigned fewer = inUse_ - 1;
    const Estimate& below = estimates_[fewer];
    const double worstBusy = here.busy * inUse_ / fewer;
    bool worth = false;
    if (!Known(fewer)) {
      worth = worstBusy <= 1.0;
    } else if (below.busy <= kFit) {
      worth = below.cpu <= here.cpu * (1 + kSame);
    } else {
      worth = worstBusy <= kFit;
    }
    if (worth) {
      Use(fewer);
      trial_ = true;
    }
  }
}

void WorkerPool::FrameUnpaced() {
  std::lock_guard<std::mutex> run(runLock_);
  Use(workers_);
}

void WorkerPool::Work() {
  for (;;) {
    unsigned i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    (*task_)(i);
  }
}

void WorkerPool::AwaitRun(std::uint64_t run) const {
  Await([&] { return runs_.load(std::memory_order_acquire) != run; });
}

void WorkerPool::AwaitHelpers() const {
  Await([&] { return busy_.load(std::memory_order_acquire) == 0; });
}

void WorkerPool::WakeFrom(unsigned node, unsigned helpers) {
  // The caller is node 0 and slot j node j + 1; node n wakes nodes 2n + 1
  // and 2n + 2. Each wake-up is a system call and, on a virtual machine, an
  // interrupt to another processor: made one after another by the caller
  // the last of many workers would start long after the first.
  for (unsigned child = 2 * node + 1; child <= 2 * node + 2 && child <= helpers; ++child) {
    slots_[child - 1]->wake.notify_one();
  }
}

void WorkerPool::Loop(Slot& slot, unsigned index) {
  // The tile records are made and first touched now, while the program
  // loads, not by several workers at once in the middle of the first frame.
  PrepareFastTile();
  std::uint64_t seen = 0;
  for (;;) {
    unsigned helpers = 0;
    {
      std::unique_lock<std::mutex> guard(lock_);
      slot.wake.wait(guard, [&] { return stopping_ || slot.generation != seen; });
      if (stopping_) return;
      seen = slot.generation;
      helpers = helpers_;
    }
    WakeFrom(index + 1, helpers);
    Work();
    bool awake = false;
    std::uint64_t run = 0;
    {
      std::lock_guard<std::mutex> guard(lock_);
      awake = followed_;
      run = runs_.load(std::memory_order_relaxed);
      if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) done_.notify_one();
    }
    // The next run then finds this thread awake; its wait just below
    // returns at once when the run uses it.
    if (awake) AwaitRun(run);
  }
}

void WorkerPool::Run(unsigned count, const std::function<void(unsigned)>& task, bool followed) {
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
    busy_.store(helpers, std::memory_order_relaxed);
    helpers_ = helpers;
    followed_ = followed;
    for (unsigned j = 0; j < helpers; ++j) ++slots_[j]->generation;
    runs_.fetch_add(1, std::memory_order_release);
  }
  WakeFrom(0, helpers);
  Work();
  // The last helpers are mostly a task's length behind: wait for them awake.
  AwaitHelpers();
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
