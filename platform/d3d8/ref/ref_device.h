// The reference device: the device API drawn by our CPU pipeline into
// surfaces in memory, presented through the backend.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "../src/device_core.h"
#include "pipeline.h"
#include "raster.h"

namespace vx::d3d8::ref {

class RefDevice final : public DeviceCore {
 public:
  explicit RefDevice(const DeviceCreation& creation) : DeviceCore(creation) {}

 protected:
  HRESULT ClearTargets(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                       float z) override;
  HRESULT DrawPrimitives(const DrawRequest& request) override;
  void ShowFrame(backend::NativeWindow window, bool waitForRefresh) override;

 private:
  bool VertexIndex(const DrawRequest& request, UINT k, UINT& out) const;
  void SetupPrimitives(const DrawRequest& request, UINT first, UINT last,
                       std::vector<Triangle>& out) const;
  void Bin();

  // Per-draw scratch, kept between draws so that frames do not allocate.
  VertexState vs_;
  PixelState ps_;
  Cull cull_ = Cull::None;
  std::vector<ClipVertex> clipped_;
  std::vector<ScreenVertex> screen_;
  std::vector<std::vector<Triangle>> chunks_;  // set-up triangles, per chunk of primitives
  std::size_t usedChunks_ = 0;
  std::vector<std::vector<const Triangle*>> bins_;
  std::vector<std::uint32_t> busyTiles_;
  // When the previous frame was handed to the backend, and when that returned:
  // the work of a frame lies between one return and the next hand-over.
  std::optional<std::chrono::steady_clock::time_point> lastShown_, lastReturned_;
};

}  // namespace vx::d3d8::ref
