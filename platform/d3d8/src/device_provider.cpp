// The provider registry: the built-in list and registrations on top of it.
#include "device_provider.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vx::d3d8 {
namespace {

std::mutex& RegistryLock() {
  static std::mutex lock;
  return lock;
}

std::vector<const DeviceProvider*>& Registered() {
  static std::vector<const DeviceProvider*> list;
  return list;
}

// Devices shipped with the library. The OpenGL device adds itself here.
const DeviceProvider* BuiltIn(D3DDEVTYPE type) {
  const DeviceProvider* providers[] = {&RefDeviceProvider(), &GlDeviceProvider()};
  for (const DeviceProvider* p : providers) {
    if (p->Type() == type) return p;
  }
  return nullptr;
}

}  // namespace

const DeviceProvider* FindDeviceProvider(D3DDEVTYPE type) {
  {
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto& list = Registered();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if ((*it)->Type() == type) return *it;
    }
  }
  return BuiltIn(type);
}

void RegisterDeviceProvider(const DeviceProvider* provider) {
  if (!provider) return;
  std::lock_guard<std::mutex> guard(RegistryLock());
  Registered().push_back(provider);
}

void UnregisterDeviceProvider(const DeviceProvider* provider) {
  std::lock_guard<std::mutex> guard(RegistryLock());
  auto& list = Registered();
  list.erase(std::remove(list.begin(), list.end(), provider), list.end());
}

}  // namespace vx::d3d8
