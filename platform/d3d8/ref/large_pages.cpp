// 2 MB pages for the device's buffers (see large_pages.h).
#include "large_pages.h"

#include <sys/mman.h>

#include <system_error>
#include <utility>

// Linux 6.1's values, for C libraries older than the kernel.
#ifndef MADV_HUGEPAGE
#define MADV_HUGEPAGE 14
#endif
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace vx::d3d8::ref {

PageSpan LargePagesWithin(const void* p, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  if (!p || bytes < kLargePage || start > UINTPTR_MAX - bytes) return {};
  const std::uintptr_t begin = (start + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kLargePage - 1);
  if (begin >= end) return {};
  return {begin, end};
}

bool MoveToLargePages(void* p, std::size_t bytes) {
  const PageSpan span = LargePagesWithin(p, bytes);
  if (span.begin == span.end) return false;
  void* at = reinterpret_cast<void*>(span.begin);
  const std::size_t length = span.end - span.begin;
  // The advice lets the kernel keep the pages large (and make them so later
  // when it cannot now); the collapse makes them large at once.
  if (madvise(at, length, MADV_HUGEPAGE) != 0) return false;
  return madvise(at, length, MADV_COLLAPSE) == 0;
}

void LargePageMover::Start(std::vector<Range> ranges) {
  Wait();
  try {
    thread_ = std::thread([ranges = std::move(ranges)] {
      for (const Range& r : ranges) MoveToLargePages(r.p, r.bytes);
    });
  } catch (const std::system_error&) {
    // No thread: the memory keeps its small pages.
  }
}

void LargePageMover::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace vx::d3d8::ref
