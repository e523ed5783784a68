// Cached state changes.
#include "state_cache.h"

namespace vx::d3d8::gl {

// A zero first name means Init never ran, since glGenSamplers fills the whole array with non-zero
// names at once.
StateCache::~StateCache() {
  if (samplers_[0]) glDeleteSamplers(kStages, samplers_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void StateCache::Init() {
  glGenVertexArrays(1, &vao_);
  // Stays bound from here on. The attribute layouts and the element buffer binding live in it, so
  // binding another would make attributes_ and elementBuffer_ wrong.
  glBindVertexArray(vao_);
  glGenSamplers(kStages, samplers_);
  // Sampler s stays on unit s, where it overrides the filter and wrap settings of the bound
  // texture.
  for (int s = 0; s < kStages; ++s) glBindSampler(static_cast<GLuint>(s), samplers_[s]);
  // The device API's conventions: origin top left, depth 0 to 1, flat
  // colour from a triangle's first vertex, front faces counter-clockwise
  // as OpenGL sees them (clockwise on the device's y-down screen).
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glFrontFace(GL_CCW);
  glDisable(GL_DITHER);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Matches the starting depthFunc_; DepthTest would otherwise skip a call the context needs. The
  // blend function below does the same for Blend.
  glDepthFunc(GL_LESS);
  glBlendFunc(GL_ONE, GL_ZERO);
}

void StateCache::UseProgram(GLuint program) {
  if (program_ == program) return;
  glUseProgram(program);
  program_ = program;
}

void StateCache::BindDrawFramebuffer(GLuint framebuffer) {
  if (drawFramebuffer_ == framebuffer) return;
  // GL_FRAMEBUFFER moves the read binding along with the draw binding.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  drawFramebuffer_ = framebuffer;
}

void StateCache::BindArrayBuffer(GLuint buffer) {
  if (arrayBuffer_ == buffer) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  arrayBuffer_ = buffer;
}

void StateCache::BindElementBuffer(GLuint buffer) {
  if (elementBuffer_ == buffer) return;
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
  elementBuffer_ = buffer;
}

void StateCache::ActiveUnit(int unit) {
  if (activeUnit_ == unit) return;
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  activeUnit_ = unit;
}

void StateCache::BindTexture(int unit, GLuint texture) {
  // An upload acts on the active unit, so the upload unit has to become active even when its
  // texture is already bound. For a stage the binding alone is enough.
  if (textures_[unit] == texture && unit != kUploadUnit) return;
  ActiveUnit(unit);
  if (textures_[unit] != texture) glBindTexture(GL_TEXTURE_2D, texture);
  textures_[unit] = texture;
}

void StateCache::SetSampler(int unit, const SamplerParams& p) {
  const GLuint s = samplers_[unit];
  SamplerParams& known = samplerParams_[unit];
  // The defaults in samplerParams_ were never sent, and a new sampler object starts with other
  // filters, so the first call compares nothing and sets each parameter below.
  const bool all = !samplerKnown_[unit];
  if (all || known.minFilter != p.minFilter)
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, p.minFilter);
  if (all || known.magFilter != p.magFilter)
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, p.magFilter);
  if (all || known.wrapS != p.wrapS) glSamplerParameteri(s, GL_TEXTURE_WRAP_S, p.wrapS);
  if (all || known.wrapT != p.wrapT) glSamplerParameteri(s, GL_TEXTURE_WRAP_T, p.wrapT);
  if (all || known.lodBias != p.lodBias) glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, p.lodBias);
  known = p;
  samplerKnown_[unit] = true;
}

void StateCache::Viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  // The cached values start at -1, which OpenGL rejects as a size, so the first valid viewport
  // gets through.
  if (viewport_[0] == x && viewport_[1] == y && viewport_[2] == w && viewport_[3] == h) return;
  glViewport(x, y, w, h);
  viewport_[0] = x, viewport_[1] = y, viewport_[2] = w, viewport_[3] = h;
}

void StateCache::DepthRange(float n, float f) {
  if (depthRange_[0] == n && depthRange_[1] == f) return;
  glDepthRange(n, f);
  depthRange_[0] = n, depthRange_[1] = f;
}

void StateCache::Scissor(bool enable, GLint x, GLint y, GLsizei w, GLsizei h) {
  if (enable != scissor_) {
    if (enable) {
      glEnable(GL_SCISSOR_TEST);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    scissor_ = enable;
  }
  // The box has no effect while the test is off. scissorBox_ keeps what the context holds, for the
  // next enable to compare with.
  if (!enable) return;
  if (scissorBox_[0] == x && scissorBox_[1] == y && scissorBox_[2] == w && scissorBox_[3] == h)
    return;
  glScissor(x, y, w, h);
  scissorBox_[0] = x, scissorBox_[1] = y, scissorBox_[2] = w, scissorBox_[3] = h;
}

void StateCache::DepthTest(bool enable, GLenum func) {
  if (enable != depthTest_) {
    if (enable) {
      glEnable(GL_DEPTH_TEST);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    depthTest_ = enable;
  }
  // The function is ignored while the test is off. OpenGL also writes no depth then, so writing
  // without comparing takes enable with GL_ALWAYS.
  if (enable && func != depthFunc_) {
    glDepthFunc(func);
    depthFunc_ = func;
  }
}

void StateCache::DepthMask(bool write) {
  if (write == depthMask_) return;
  glDepthMask(write ? GL_TRUE : GL_FALSE);
  depthMask_ = write;
}

void StateCache::DepthClamp(bool enable) {
  if (enable == depthClamp_) return;
  if (enable) {
    glEnable(GL_DEPTH_CLAMP);
  } else {
    glDisable(GL_DEPTH_CLAMP);
  }
  depthClamp_ = enable;
}

void StateCache::Cull(bool enable, GLenum face) {
  if (enable != cull_) {
    if (enable) {
      glEnable(GL_CULL_FACE);
    } else {
      glDisable(GL_CULL_FACE);
    }
    cull_ = enable;
  }
  if (enable && face != cullFace_) {
    glCullFace(face);
    cullFace_ = face;
  }
}

void StateCache::Blend(bool enable, GLenum src, GLenum dst) {
  if (enable != blend_) {
    if (enable) {
      glEnable(GL_BLEND);
    } else {
      glDisable(GL_BLEND);
    }
    blend_ = enable;
  }
  if (enable && (src != blendSrc_ || dst != blendDst_)) {
    glBlendFunc(src, dst);
    blendSrc_ = src, blendDst_ = dst;
  }
}

void StateCache::ColorMask(bool alpha) {
  if (alpha == alphaMask_) return;
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, alpha ? GL_TRUE : GL_FALSE);
  alphaMask_ = alpha;
}

void StateCache::Attribute(GLuint index, GLint size, GLenum type, GLboolean normalized,
                           GLsizei stride, std::size_t offset) {
  AttribState& a = attributes_[index];
  if (!a.enabled) {
    glEnableVertexAttribArray(index);
    a.enabled = true;
  }
  // glVertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at the call, so the buffer
  // is compared too and BindArrayBuffer has to come first.
  if (a.size == size && a.type == type && a.normalized == normalized && a.stride == stride &&
      a.offset == offset && a.buffer == arrayBuffer_) {
    return;
  }
  glVertexAttribPointer(index, size, type, normalized, stride,
                        reinterpret_cast<const void*>(offset));
  a.size = size, a.type = type, a.normalized = normalized, a.stride = stride, a.offset = offset;
  a.buffer = arrayBuffer_;
}

void StateCache::DisableAttribute(GLuint index) {
  AttribState& a = attributes_[index];
  if (!a.enabled) return;
  glDisableVertexAttribArray(index);
  // The layout stays recorded, as the context keeps it too; enabling the same layout again costs
  // one call.
  a.enabled = false;
}

void StateCache::ForgetBuffer(GLuint buffer) {
  // Deleting a buffer unbinds it from the context's slots.
  if (arrayBuffer_ == buffer) arrayBuffer_ = 0;
  if (elementBuffer_ == buffer) elementBuffer_ = 0;
  for (AttribState& a : attributes_) {
    // OpenGL may reuse a deleted name. Size 0 is no valid attribute size, so the next Attribute
    // call cannot match and sets the pointer again.
    if (a.buffer == buffer) a.buffer = 0, a.size = 0;
  }
}

void StateCache::ForgetTexture(GLuint texture) {
  for (GLuint& t : textures_) {
    // Without this, a new texture given the same name would look bound already and glBindTexture
    // would be skipped.
    if (t == texture) t = 0;
  }
}

void StateCache::ForgetFramebuffer(GLuint framebuffer) {
  // Deleting the bound framebuffer puts the context back on framebuffer 0.
  if (drawFramebuffer_ == framebuffer) drawFramebuffer_ = 0;
}

}  // namespace vx::d3d8::gl
