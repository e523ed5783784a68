// The framebuffer object of the swap chain.
#include "frame_target.h"

#include "gl_formats.h"

namespace vx::d3d8::gl {

// Owns the frame's framebuffer, colour texture and optional depth renderbuffer, and moves pixels
// between them, memory and a window. Build must succeed before the copies do anything: they return
// early while the framebuffer name is 0. Release tells the StateCache which framebuffer and
// texture are going, while the destructor has no cache to tell; after Release the names are 0 and
// the destructor deletes nothing.
FrameTarget::~FrameTarget() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (color_) glDeleteTextures(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
}

// The cache forgets each name before it is deleted, because OpenGL may hand the same number out
// again and a stale binding would look current. Zeroing the names lets a second call do nothing.
void FrameTarget::Release(StateCache& state) {
  if (framebuffer_) {
    state.ForgetFramebuffer(framebuffer_);
    glDeleteFramebuffers(1, &framebuffer_);
  }
  if (color_) {
    state.ForgetTexture(color_);
    glDeleteTextures(1, &color_);
  }
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  framebuffer_ = color_ = depth_ = 0;
}

bool FrameTarget::KeepsAlpha() const {
  return FrameFormat(format_).alpha;
}

bool FrameTarget::Build(StateCache& state, UINT width, UINT height, D3DFORMAT format,
                        D3DFORMAT depthFormat) {
  Release(state);
  const ColorFormat color = FrameFormat(format);
  if (color.internal == 0) return false;
  // Empties errors left by earlier calls, so the test after the attachments sees only those raised
  // here.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenFramebuffers(1, &framebuffer_);
  glGenTextures(1, &color_);
  state.BindTextureForUpload(color_);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(color.internal), static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, color.format, color.type, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  state.BindDrawFramebuffer(framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  if (depthFormat != D3DFMT_UNKNOWN) {
    const DepthFormat d = DepthBufferFormat(depthFormat);
    if (d.internal == 0) {
      Release(state);
      return false;
    }
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, d.internal, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, d.attachment, GL_RENDERBUFFER, depth_);
  }
  // Running out of memory shows as an OpenGL error, an unsupported mix of attachments as an
  // incomplete status.
  if (glGetError() != GL_NO_ERROR ||
      glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    Release(state);
    return false;
  }
  width_ = width;
  height_ = height;
  format_ = format;
  // A new swap chain starts black with depth 1, as the reference device's.
  state.Scissor(false);
  // glClear obeys the write masks as well as the scissor, so leftover settings could keep old
  // contents.
  state.DepthMask(true);
  state.ColorMask(true);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | (depth_ ? GL_DEPTH_BUFFER_BIT : 0));
  return true;
}

// A size mismatch leaves the storage untouched. The format is not compared, so the caller must
// pass storage in the frame's format: glReadPixels writes the frame's own pixel layout.
void FrameTarget::ReadInto(StateCache& state, SurfaceStorage& storage) {
  if (!framebuffer_ || storage.Width() != width_ || storage.Height() != height_) return;
  const ColorFormat c = FrameFormat(format_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  (void)state;
  glReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), c.format, c.type,
               storage.Bits());
}

void FrameTarget::WriteFrom(StateCache& state, const SurfaceStorage& storage) {
  if (!framebuffer_ || storage.Width() != width_ || storage.Height() != height_) return;
  const ColorFormat c = FrameFormat(format_);
  state.BindTextureForUpload(color_);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width_),
                  static_cast<GLsizei>(height_), c.format, c.type, storage.Bits());
}

// With a 640x480 frame and window, row 0 lands at y 480, the window's top, and pixels are copied
// unfiltered; a 1280x960 window gets them scaled with linear filtering.
void FrameTarget::BlitToWindow(StateCache& state, int width, int height) {
  if (!framebuffer_ || width <= 0 || height <= 0) return;
  state.BindDrawFramebuffer(0);  // binds both, so the read side follows
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  // Blits are clipped by the scissor too, so it must be off to cover the whole window.
  state.Scissor(false);
  // Our rows are top-down, the window's bottom-up: the blit turns them over.
  glBlitFramebuffer(0, 0, static_cast<GLint>(width_), static_cast<GLint>(height_), 0, height, width,
                    0, GL_COLOR_BUFFER_BIT,
                    (static_cast<int>(width_) == width && static_cast<int>(height_) == height)
                        ? GL_NEAREST
                        : GL_LINEAR);
}

}  // namespace vx::d3d8::gl
