// Making the SDL backend current, and undoing it.
#include "backend/sdl.h"

namespace vx::backend::sdl {
namespace {

std::unique_ptr<Backend>& Activated() {
  static std::unique_ptr<Backend> backend;
  return backend;
}

}  // namespace

bool Activate() {
  if (Activated() != nullptr) return true;
  std::unique_ptr<Backend> backend = Open();
  if (backend == nullptr) return false;
  SetCurrent(backend.get());
  Activated() = std::move(backend);
  return true;
}

void Deactivate() {
  if (Activated() == nullptr) return;
  SetCurrent(nullptr);
  Activated().reset();
}

}  // namespace vx::backend::sdl
