// Format tables and the driver probe.
#include "gl_formats.h"

#include "gl_context.h"

namespace vx::d3d8::gl {
namespace {

// Maps Direct3D frame and depth formats to OpenGL ones and finds out which of them the driver can
// render to. Driver runs Probe once, which opens an offscreen context and tries a small
// framebuffer for each entry of these tables. The results sit in arrays with the same order as the
// tables, so a new or moved entry must change DriverFacts and the loop bounds too. The two
// renderable queries look a format up by its position and read the matching result.
constexpr D3DFORMAT kFrameFormats[5] = {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, D3DFMT_R5G6B5,
                                        D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5};
// Same order as DriverFacts::depth.
constexpr D3DFORMAT kDepthFormats[4] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};

// Renders a framebuffer of these attachments completely?
bool Complete(const ColorFormat& c, const DepthFormat* depth) {
  // Binds directly rather than through a StateCache, as the probe has a context of its own.
  GLuint fb = 0, color = 0, rb = 0;
  glGenFramebuffers(1, &fb);
  glBindFramebuffer(GL_FRAMEBUFFER, fb);
  glGenTextures(1, &color);
  glBindTexture(GL_TEXTURE_2D, color);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(c.internal), 4, 4, 0, c.format, c.type,
               nullptr);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
  if (depth) {
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, depth->internal, 4, 4);
    // The attachment point comes with the format, because D24S8 fills depth and stencil with one
    // buffer.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, depth->attachment, GL_RENDERBUFFER, rb);
  }
  // A refused storage call shows up as an error and an unusable combination as an incomplete
  // status, so both are looked at. The error flag must be clear on entry, or an older error would
  // be blamed on this format.
  const bool ok = glGetError() == GL_NO_ERROR &&
                  glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  if (rb) glDeleteRenderbuffers(1, &rb);
  glDeleteTextures(1, &color);
  glDeleteFramebuffers(1, &fb);
  return ok;
}

// Without a context the default facts are returned: nothing available, nothing renderable, texture
// size 0.
DriverFacts Probe() {
  DriverFacts facts;
  std::shared_ptr<GlContext> context = OpenOffscreenContext();
  if (!context || !context->MakeCurrent()) return facts;
  // Empties errors left from opening the context, which Complete would otherwise count against the
  // first format.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  // Our texture memory is allocated per level on the client side too; keep
  // to what both can hold.
  facts.maxTextureSize = static_cast<unsigned>(size < 0 ? 0 : (size > 16384 ? 16384 : size));
  for (int i = 0; i < 5; ++i) facts.frame[i] = Complete(FrameFormat(kFrameFormats[i]), nullptr);
  for (int i = 0; i < 4; ++i) {
    // Depth formats are tried with one colour format only, not with each frame format.
    const DepthFormat d = DepthBufferFormat(kDepthFormats[i]);
    facts.depth[i] = Complete(FrameFormat(D3DFMT_A8R8G8B8), &d);
  }
  // A missing depth format does not make the device unavailable.
  facts.available = facts.frame[0] && facts.maxTextureSize >= 256;
  return facts;
}

}  // namespace

// The client layout must match the surface memory bit for bit, as pixels are transferred without
// conversion. X1R5G5B5 shares its storage with A1R5G5B5 and differs only in the alpha flag.
ColorFormat FrameFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_X8R8G8B8:
      return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false};
    case D3DFMT_A8R8G8B8:
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, true};
    case D3DFMT_R5G6B5:
      return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
    case D3DFMT_X1R5G5B5:
      return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
    case D3DFMT_A1R5G5B5:
      return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true};
    default:
      return {};
  }
}

DepthFormat DepthBufferFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16:
      return {GL_DEPTH_COMPONENT16, GL_DEPTH_ATTACHMENT};
    case D3DFMT_D24X8:
      return {GL_DEPTH_COMPONENT24, GL_DEPTH_ATTACHMENT};
    case D3DFMT_D24S8:
      return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT};
    case D3DFMT_D32:
      return {GL_DEPTH_COMPONENT32, GL_DEPTH_ATTACHMENT};
    default:
      return {};
  }
}

const DriverFacts& Driver() {
  // A local static is initialised once, even with several threads calling, so a failed probe also
  // stands for the life of the process.
  static const DriverFacts facts = Probe();
  return facts;
}

bool FrameFormatRenderable(D3DFORMAT format) {
  for (int i = 0; i < 5; ++i) {
    if (kFrameFormats[i] == format) return Driver().frame[i];
  }
  // Formats outside the table are refused without starting the probe.
  return false;
}

bool DepthFormatRenderable(D3DFORMAT format) {
  for (int i = 0; i < 4; ++i) {
    if (kDepthFormats[i] == format) return Driver().depth[i];
  }
  return false;
}

}  // namespace vx::d3d8::gl
