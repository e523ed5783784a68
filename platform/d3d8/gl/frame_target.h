// The device's back buffer and depth buffer in OpenGL: a framebuffer object
// with a colour texture of the back-buffer format and a depth renderbuffer.
// Rows are top-down, as the device API sees them (the context's clip origin
// is the top left). The application's copy in memory is filled on a lock and
// sent back when it wrote to it.
#pragma once

#include <d3d8/d3d8.h>

#include "../src/surface_storage.h"
#include "gl_api.h"
#include "state_cache.h"

namespace vx::d3d8::gl {

class FrameTarget {
 public:
  FrameTarget() = default;
  FrameTarget(const FrameTarget&) = delete;
  FrameTarget& operator=(const FrameTarget&) = delete;
  ~FrameTarget();  // the context must be current

  // (Re)makes the buffers; false when the driver cannot. Cleared to black, depth 1.
  bool Build(StateCache& state, UINT width, UINT height, D3DFORMAT format, D3DFORMAT depthFormat);
  void Release(StateCache& state);

  GLuint Framebuffer() const { return framebuffer_; }
  UINT Width() const { return width_; }
  UINT Height() const { return height_; }
  D3DFORMAT Format() const { return format_; }
  bool KeepsAlpha() const;

  // Copies the frame into `storage` (same size and format).
  void ReadInto(StateCache& state, SurfaceStorage& storage);
  // Replaces the frame by `storage`.
  void WriteFrom(StateCache& state, const SurfaceStorage& storage);
  // Draws the frame over a window's default framebuffer of the given size.
  void BlitToWindow(StateCache& state, int width, int height);

 private:
  GLuint framebuffer_ = 0;
  GLuint color_ = 0;
  GLuint depth_ = 0;
  UINT width_ = 0, height_ = 0;
  D3DFORMAT format_ = D3DFMT_UNKNOWN;
};

}  // namespace vx::d3d8::gl
