// The hardware device: the device API drawn by OpenGL. The device core keeps
// state, resources and the lost-device rules; this draws with shaders made
// from the fixed-function state, into a framebuffer object that Present
// shows on the window (swap) or hands to the backend (read back: offscreen
// contexts and software drivers).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "../src/device_core.h"
#include "frame_target.h"
#include "gl_shared.h"
#include "program_cache.h"

namespace vx::d3d8::gl {

class GlDevice final : public DeviceCore {
 public:
  explicit GlDevice(const DeviceCreation& creation) : DeviceCore(creation) {}
  // Builds the swap chain (the core's Init) and the OpenGL side; a failure
  // leaves the device to be released.
  HRESULT Start(D3DPRESENT_PARAMETERS* params, HWND focusWindow);

  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;

 protected:
  ~GlDevice() override;

  HRESULT ClearTargets(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                       float z) override;
  HRESULT DrawPrimitives(const DrawRequest& request) override;
  void ShowFrame(backend::NativeWindow window, bool waitForRefresh) override;

 private:
  bool BuildFrame();
  // Makes the context current and the frame hold what the application
  // last wrote to the back buffer in memory.
  bool Prepare();
  void FetchBackBuffer(SurfaceStorage& storage);
  void FillUniforms(Uniforms& u) const;
  bool BindTextures(const PipelineKey& key);
  bool BindVertices(const PipelineKey& key, const DrawRequest& request);
  void ApplyRenderStates(const PipelineKey& key);
  HRESULT DrawIndexed(const DrawRequest& request, GLenum mode, UINT count);

  std::shared_ptr<GlShared> shared_;
  FrameTarget frame_;
  std::uint64_t backVersion_ = 0;  // back-buffer memory version the frame holds
  bool readsBack_ = false;         // frames go to the backend even on a window context
  GLuint streamIndices_ = 0;       // indices of draws that skip bad triangles
  std::vector<std::uint32_t> filtered_;
};

}  // namespace vx::d3d8::gl
