// How the device's surface formats live in OpenGL: frame and depth buffer
// formats with their read-back layouts, and what the driver can render into
// (probed once per process on an offscreen context).
#pragma once

#include <d3d8/d3d8.h>

#include "gl_api.h"

namespace vx::d3d8::gl {

struct ColorFormat {
  GLenum internal = 0;  // 0: not a frame format
  GLenum format = 0;    // client layout equal to the device format's memory
  GLenum type = 0;
  bool alpha = false;  // the frame keeps alpha
};
ColorFormat FrameFormat(D3DFORMAT format);

struct DepthFormat {
  GLenum internal = 0;
  GLenum attachment = 0;
};
DepthFormat DepthBufferFormat(D3DFORMAT format);

struct DriverFacts {
  bool available = false;
  unsigned maxTextureSize = 0;
  bool frame[5] = {};  // X8R8G8B8, A8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5 renderable
  bool depth[4] = {};  // D16, D24X8, D24S8, D32
};

// Probed on first use; later calls return the same facts.
const DriverFacts& Driver();
bool FrameFormatRenderable(D3DFORMAT format);
bool DepthFormatRenderable(D3DFORMAT format);

}  // namespace vx::d3d8::gl
