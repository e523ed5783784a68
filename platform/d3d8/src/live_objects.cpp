// Counter behind LiveObjectCount.
#include "d3d8/live_objects.h"

#include <atomic>

namespace vx {
namespace {
// Keeps one atomic count for the whole process, raised and lowered by the two Note functions;
// without VX_COUNT_LIVE_OBJECTS they do nothing and the query gives -1.
std::atomic<long> liveObjects{0};
}

long LiveObjectCount() {
#if VX_COUNT_LIVE_OBJECTS
  return liveObjects.load();
#else
  return -1;
#endif
}

void NoteObjectCreated() {
#if VX_COUNT_LIVE_OBJECTS
  ++liveObjects;
#endif
}

void NoteObjectDestroyed() {
#if VX_COUNT_LIVE_OBJECTS
  --liveObjects;
#endif
}

}  // namespace vx
