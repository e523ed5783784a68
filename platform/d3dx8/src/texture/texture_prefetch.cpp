// One prefetched picture at a time. The worker touches only its own job and
// the file; the thread that asked waits until the picture and level 0 are
// made before reading them, and takes them only for the very bytes the file
// holds then. The worker goes on to filter the lower levels into memory of
// its own, once the first frames have been drawn or as soon as they are
// wanted; the texture takes them when anything asks for them
// (PendingTextureLevels), after joining the worker.
#include "texture_prefetch.h"

#include <d3d8/pixel_memory.h>
#include <win32/paths.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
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

// How long the worker leaves the lower levels be, unless they are wanted
// sooner: filtering them while the first frame is drawn took a processor and
// fresh memory from the draw, which samples level 0 alone.
constexpr auto kLowerLevelsLater = std::chrono::milliseconds(100);

struct Job {
  ~Job() { Join(false); }
  // `wanted`: the lower levels are filtered now if they are still to be;
  // otherwise they are left unmade.
  void Join(bool wanted) {
    {
      std::lock_guard<std::mutex> guard(readyLock);
      (wanted ? lowerWanted : lowerDropped) = true;
    }
    readyChanged.notify_all();
    if (worker.joinable()) worker.join();
  }
  // Until the picture is ready.
  void Wait() {
    std::unique_lock<std::mutex> guard(readyLock);
    readyChanged.wait(guard, [&] { return ready; });
  }

  std::string path;    // as the caller named it
  std::string mapped;  // as the file system knows it
  TextureRequest request;
  DeviceLimits limits;
  FilterSpec imageFilter, mipFilter;
  std::thread worker;
  std::mutex readyLock;
  std::condition_variable readyChanged;
  bool ready = false;
  bool lowerWanted = false, lowerDropped = false;  // by the joining thread
  // The worker's results, read once it is ready; picture.lower and
  // lowerMade only after the join.
  HRESULT hr = E_FAIL;
  std::vector<std::uint8_t> bytes;  // the file as it was read
  PreparedPicture picture;
  bool lowerMade = false;
};

void Work(Job* job) {
  try {
    if (SUCCEEDED(ReadMappedFile(job->mapped, job->bytes)))
      job->hr = PreparePicture(job->bytes.data(), job->bytes.size(), job->request, job->imageFilter,
                               job->mipFilter, job->limits, true, job->picture, true);
  } catch (const std::bad_alloc&) {
    job->hr = E_OUTOFMEMORY;
  }
  const bool lower = SUCCEEDED(job->hr) && !job->picture.lower.empty();
  {
    std::lock_guard<std::mutex> guard(job->readyLock);
    job->ready = true;
  }
  job->readyChanged.notify_all();
  if (!lower) return;
  {
    std::unique_lock<std::mutex> guard(job->readyLock);
    job->readyChanged.wait_for(guard, kLowerLevelsLater,
                               [&] { return job->lowerWanted || job->lowerDropped; });
    if (job->lowerDropped && !job->lowerWanted) return;
  }
  job->lowerMade = ComputeLowerLevels(job->picture.lower, job->picture.top, job->mipFilter);
}

// The lower levels of a texture made from a prefetch, which its worker is
// still filtering down.
class LowerLevels final : public d3d8::PendingTextureLevels {
 public:
  explicit LowerLevels(std::unique_ptr<Job> job) : job_(std::move(job)) {}
  void Finish(IDirect3DTexture8* texture) override { Complete(texture); }

  HRESULT Complete(IDirect3DTexture8* texture) {
    job_->Join(true);
    PreparedPicture& p = job_->picture;
    const bool made = job_->lowerMade || ComputeLowerLevels(p.lower, p.top, job_->mipFilter);
    if (!made) {
      // Out of memory here too: the levels are left black rather than unset.
      for (std::size_t l = 1; l < p.lower.size(); ++l)
        std::memset(p.lower[l].bgra.data(), 0, p.lower[l].bgra.size());
    }
    try {
      HRESULT hr = FillTextureLevels(texture, p.image, job_->imageFilter, job_->mipFilter, false,
                                     &p.lower, nullptr, 1);
      return made ? hr : E_OUTOFMEMORY;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  std::unique_ptr<Job> job_;
};

class Slot {
 public:
  ~Slot() { Drop(); }
  std::mutex mutex;
  std::unique_ptr<Job> job;
  void Drop() {
    if (job) job->Join(false);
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
  job->Wait();
  if (FAILED(job->hr)) return false;  // the call decodes again and reports what it finds
  // The call reads the file as it is now: the picture serves only if those
  // are the bytes it was made from.
  if (!FileHolds(job->mapped, job->bytes)) return false;
  D3DCAPS8 caps{};
  if (FAILED(device->GetDeviceCaps(&caps)) || !(LimitsFromCaps(caps) == job->limits)) return false;
  taken.fetch_add(1, std::memory_order_relaxed);
  const bool later = !job->picture.lower.empty();
  if (!later) job->Join(true);
  try {
    hr = MakeTexture(device, request, job->imageFilter, job->mipFilter, job->picture, info, out,
                     later ? 1 : UINT(-1));
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr) || !later) return true;
  try {
    auto lower = std::make_unique<LowerLevels>(std::move(job));
    std::unique_ptr<d3d8::PendingTextureLevels> pending = std::move(lower);
    if (d3d8::DeferTextureLevels(*out, pending)) return true;
    // Someone else's texture: its levels are filled now.
    hr = static_cast<LowerLevels&>(*pending).Complete(*out);
  } catch (const std::bad_alloc&) {
    // `job` still holds the worker: the levels are made on this thread.
    hr = LowerLevels(std::move(job)).Complete(*out);
  }
  if (FAILED(hr)) {
    (*out)->Release();
    *out = nullptr;
  }
  return true;
}

unsigned PrefetchesTaken() {
  return taken.load(std::memory_order_relaxed);
}

void WaitForPrefetch() {
  Slot& slot = TheSlot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (slot.job) slot.job->Join(true);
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
