// The OpenGL copies of the device's resources: a texture object per texture
// and a buffer object per vertex or index buffer, made on first use and
// refreshed when the application's copy changed (its version moved). The
// copy hangs on the resource and goes with it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "../src/resources.h"
#include "gl_api.h"
#include "gl_shared.h"

namespace vx::d3d8::gl {

class GlTexture final : public DeviceCopy {
 public:
  GlTexture(std::shared_ptr<GlShared> shared, GLuint name)
      : shared_(std::move(shared)), name_(name) {}
  ~GlTexture() override;

  GLuint Name() const { return name_; }
  std::vector<std::uint64_t> levelVersions;  // per level, what the texture object holds
  GLint baseLevel = 0;

 private:
  std::shared_ptr<GlShared> shared_;
  GLuint name_;
};

// The texture object for `texture`, up to date; 0 when it cannot be made.
// Leaves the texture bound to the upload unit.
GLuint Upload(const std::shared_ptr<GlShared>& shared, Texture& texture, GLint baseLevel);

class GlBuffer final : public DeviceCopy {
 public:
  GlBuffer(std::shared_ptr<GlShared> shared, GLuint name)
      : shared_(std::move(shared)), name_(name) {}
  ~GlBuffer() override;

  GLuint Name() const { return name_; }
  std::uint64_t version = 0;

  // Index ranges seen for the current version: the smallest and largest
  // index among `count` indices from `first`.
  struct Range {
    UINT first, count;
    std::uint32_t min, max;
  };
  std::vector<Range> ranges;

 private:
  std::shared_ptr<GlShared> shared_;
  GLuint name_;
};

// The buffer object for a vertex or index buffer, up to date, bound to
// `target`; null when it cannot be made.
template <class B>
GlBuffer* Upload(const std::shared_ptr<GlShared>& shared, B& buffer, GLenum target);

// Smallest and largest index of `count` indices from `first` in an index buffer.
void IndexRange(GlBuffer& copy, const std::uint8_t* indices, bool wide, UINT first, UINT count,
                std::uint32_t& min, std::uint32_t& max);

}  // namespace vx::d3d8::gl
