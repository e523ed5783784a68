// Settings of the reference (CPU) device that tools and benchmarks may change.
#pragma once

namespace vx::d3d8 {

// Threads that rasterise a draw's screen tiles, the calling thread included.
// 0 restores the default: the VX_REF_THREADS environment variable when set,
// otherwise one per core.
void SetRefWorkerCount(unsigned count);
unsigned RefWorkerCount();

// Whether the tile fast path may take its AVX2 code on processors that have
// it (the default); otherwise it takes the SSE2 code. Both draw the same
// pixels. Triangle set-up chooses its own encoding and is not affected (its
// two forms are compared record by record in the tests).
void SetRefAvx2(bool allowed);

}  // namespace vx::d3d8
