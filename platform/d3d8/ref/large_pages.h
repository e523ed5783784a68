// Moving a device's colour and depth memory onto 2 MB pages once it runs:
// a frame's tiles then miss the translation cache far less often. Asking for
// such pages from the start would slow the first frame, each first touch
// clearing a whole 2 MB page, so the move waits until a few frames have been
// shown and runs on a thread of its own. The kernel copies what the memory
// holds as it moves it, and draws that touch it meanwhile wait for the copy,
// so the pixels stay as they are; where the kernel cannot (no large pages,
// an older kernel) nothing changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace vx::d3d8::ref {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// The whole large pages within [p, p + bytes): [begin, end), empty (begin ==
// end) when there are none.
struct PageSpan {
  std::uintptr_t begin = 0, end = 0;
};
PageSpan LargePagesWithin(const void* p, std::size_t bytes);

// Asks the kernel to put the whole large pages of `bytes` at `p` on large
// pages now; false when it did not (the memory keeps its pages then, as
// well as its contents).
bool MoveToLargePages(void* p, std::size_t bytes);

// Runs the moves of a device's buffers on a thread of its own.
class LargePageMover {
 public:
  struct Range {
    void* p;
    std::size_t bytes;
  };
  LargePageMover() = default;
  LargePageMover(const LargePageMover&) = delete;
  LargePageMover& operator=(const LargePageMover&) = delete;
  ~LargePageMover() { Wait(); }
  // Moves `ranges` on a new thread, after any earlier move has ended. The
  // memory may be written (or freed) while it runs: the kernel keeps the
  // contents of whatever it moves.
  void Start(std::vector<Range> ranges);
  void Wait();

 private:
  std::thread thread_;
};

}  // namespace vx::d3d8::ref
