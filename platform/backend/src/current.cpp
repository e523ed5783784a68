// Which backend the stand-ins talk to: the headless one until another is set.
#include "backend/backend.h"
#include "backend/headless.h"

namespace vx::backend {
namespace {
Backend* current = nullptr;
}  // namespace

HeadlessBackend& Headless() {
  static HeadlessBackend headless;
  return headless;
}

Backend& Current() {
  return current ? *current : Headless();
}

void SetCurrent(Backend* backend) {
  current = backend;
}

}  // namespace vx::backend
