// The allocator's policy for large blocks (see KeepFreedMemory).
#include <malloc.h>

#include "win32/system.h"

void vx::win32::KeepFreedMemory() {
  // Setting the mapping threshold also stops glibc from moving it.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // The program's threads allocate little once it runs (the draws reuse
  // their lists), so they share the one heap at no cost worth a heap each.
  mallopt(M_ARENA_MAX, 1);
}
