// The reference device: the device API drawn by our CPU pipeline into
// surfaces in memory, presented through the backend.
#pragma once

#include <cstdint>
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
  void AddTriangle(const ClipVertex* v[3], const ScreenVertex* s[3]);
  void Bin();

  // Per-draw scratch, kept between draws so that frames do not allocate.
  VertexState vs_;
  PixelState ps_;
  Cull cull_ = Cull::None;
  std::vector<ClipVertex> clipped_;
  std::vector<ScreenVertex> screen_;
  std::vector<Triangle> triangles_;
  std::vector<std::vector<std::uint32_t>> bins_;
  std::vector<std::uint32_t> busyTiles_;
  std::vector<std::uint32_t> staging_;  // 16-bit frames widened for the backend
};

}  // namespace vx::d3d8::ref
