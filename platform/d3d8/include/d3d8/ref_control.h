// Settings of the reference (CPU) device that tools and benchmarks may change.
#pragma once

namespace vx::d3d8 {

// Threads that rasterise a draw's screen tiles, the calling thread included.
// 0 restores the default: the VX_REF_THREADS environment variable when set,
// otherwise one per core.
void SetRefWorkerCount(unsigned count);
unsigned RefWorkerCount();

}  // namespace vx::d3d8
