// One prefetched picture at a time. The worker touches only its own job and
// the file; the thread that asked joins it before reading the results, and
// takes them only for the very bytes the file holds then.
#include "texture_prefetch.h"

#include <win32/paths.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "texture_file.h"

namespace vx::d3dx {
namespace {

struct Job {
  std::string path;    // as the caller named it
  std::string mapped;  // as the file system knows it
  TextureRequest request;
  DeviceLimits limits;
  FilterSpec imageFilter, mipFilter;
  std::thread worker;
  // The worker's results, read after the join.
  HRESULT hr = E_FAIL;
  std::vector<std::uint8_t> bytes;  // the file as it was read
  PreparedPicture picture;
};

void Work(Job* job) {
  try {
    if (FAILED(ReadMappedFile(job->mapped, job->bytes))) return;
    job->hr = PreparePicture(job->bytes.data(), job->bytes.size(), job->request, job->imageFilter,
                             job->mipFilter, job->limits, true, job->picture);
  } catch (const std::bad_alloc&) {
    job->hr = E_OUTOFMEMORY;
  }
}

class Slot {
 public:
  ~Slot() { Drop(); }
  std::mutex mutex;
  std::unique_ptr<Job> job;
  void Drop() {
    if (job && job->worker.joinable()) job->worker.join();
    job.reset();
  }
};

std::atomic<unsigned> taken{0};

Slot& TheSlot() {
  static Slot slot;
  return slot;
}

}  // namespace

bool CreateFromPrefetch(IDirect3DDevice8* device, const char* path, const TextureRequest& request,
                        D3DXIMAGE_INFO* info, IDirect3DTexture8** out, HRESULT& hr) {
  std::unique_ptr<Job> job;
  {
    Slot& slot = TheSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (!slot.job || slot.job->path != path || !(slot.job->request == request)) return false;
    job = std::move(slot.job);
  }
  if (job->worker.joinable()) job->worker.join();
  if (FAILED(job->hr)) return false;  // the call decodes again and reports what it finds
  // The call reads the file as it is now: the picture serves only if those
  // are the bytes it was made from.
  std::vector<std::uint8_t> now;
  try {
    if (FAILED(ReadMappedFile(job->mapped, now)) || now != job->bytes) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  D3DCAPS8 caps{};
  if (FAILED(device->GetDeviceCaps(&caps)) || !(LimitsFromCaps(caps) == job->limits)) return false;
  taken.fetch_add(1, std::memory_order_relaxed);
  try {
    hr = MakeTexture(device, request, job->imageFilter, job->mipFilter, job->picture, info, out);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  return true;
}

unsigned PrefetchesTaken() {
  return taken.load(std::memory_order_relaxed);
}

void WaitForPrefetch() {
  Slot& slot = TheSlot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (slot.job && slot.job->worker.joinable()) slot.job->worker.join();
}

void PrefetchTextureFromFile(IDirect3DDevice8* device, LPCSTR path, UINT width, UINT height,
                             UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                             DWORD filter, DWORD mipFilter, D3DCOLOR colorKey) {
  if (!device || !path) return;
  const TextureRequest request{width, height, mipLevels, usage,   format,
                               pool,  filter, mipFilter, colorKey};
  FilterSpec imageSpec, mipSpec;
  if (!ParseRequestFilters(request, imageSpec, mipSpec)) return;
  D3DCAPS8 caps{};
  if (FAILED(device->GetDeviceCaps(&caps))) return;
  const DeviceLimits limits = LimitsFromCaps(caps);
  Slot& slot = TheSlot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (slot.job && slot.job->path == path && slot.job->request == request &&
      slot.job->limits == limits)
    return;  // already under way
  slot.Drop();
  try {
    auto job = std::make_unique<Job>();
    job->path = path;
    job->mapped = win32::MapPath(path);
    job->request = request;
    job->limits = limits;
    job->imageFilter = imageSpec;
    job->mipFilter = mipSpec;
    job->worker = std::thread(Work, job.get());
    slot.job = std::move(job);
  } catch (const std::exception&) {
    // No memory or no thread: the creation call does all the work itself.
  }
}

}  // namespace vx::d3dx
