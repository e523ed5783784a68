// The OpenGL state the device last set, so that a state the draw needs and
// the context already has costs no call. One per context; everything that
// changes context state goes through it.
#pragma once

#include "gl_api.h"
#include "pipeline_key.h"

namespace vx::d3d8::gl {

// Sampling of one texture stage, in OpenGL terms.
struct SamplerParams {
  GLint minFilter = GL_NEAREST, magFilter = GL_NEAREST;
  GLint wrapS = GL_REPEAT, wrapT = GL_REPEAT;
  float lodBias = 0;
  GLint baseLevel = 0, maxLevel = 1000;
  bool operator==(const SamplerParams&) const = default;
};

class StateCache {
 public:
  StateCache() = default;
  StateCache(const StateCache&) = delete;
  StateCache& operator=(const StateCache&) = delete;
  ~StateCache();  // the context must be current

  // Sets the fixed state of the device's conventions; once, when the context is new.
  void Init();

  void UseProgram(GLuint program);
  void BindDrawFramebuffer(GLuint framebuffer);
  void BindArrayBuffer(GLuint buffer);
  void BindElementBuffer(GLuint buffer);
  void BindTexture(int unit, GLuint texture);
  // Binds `texture` to unit 0 for an upload, leaving the cache correct.
  void BindTextureForUpload(GLuint texture) { BindTexture(kUploadUnit, texture); }
  void SetSampler(int unit, const SamplerParams& params);
  void Viewport(GLint x, GLint y, GLsizei w, GLsizei h);
  void DepthRange(float n, float f);
  void Scissor(bool enable, GLint x = 0, GLint y = 0, GLsizei w = 0, GLsizei h = 0);
  void DepthTest(bool enable, GLenum func);
  void DepthMask(bool write);
  void DepthClamp(bool enable);
  void Cull(bool enable, GLenum face);
  void Blend(bool enable, GLenum src, GLenum dst);
  void ColorMask(bool alpha);

  // A vertex attribute array: enabled with its layout, or disabled.
  void Attribute(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                 std::size_t offset);
  void DisableAttribute(GLuint index);

  GLuint Vao() const { return vao_; }
  // Forgets everything bound to the element or array slots (when buffers go).
  void ForgetBuffer(GLuint buffer);
  void ForgetTexture(GLuint texture);
  void ForgetFramebuffer(GLuint framebuffer);

  static constexpr int kAttributes = 12;

 private:
  static constexpr int kUploadUnit = kStages;  // a unit no stage samples from
  void ActiveUnit(int unit);

  GLuint vao_ = 0;
  GLuint samplers_[kStages] = {};
  SamplerParams samplerParams_[kStages];
  bool samplerKnown_[kStages] = {};
  GLuint program_ = 0;
  GLuint drawFramebuffer_ = 0;
  GLuint arrayBuffer_ = 0;
  GLuint elementBuffer_ = 0;
  int activeUnit_ = 0;
  GLuint textures_[kStages + 1] = {};
  GLint viewport_[4] = {-1, -1, -1, -1};
  float depthRange_[2] = {-1, -1};
  bool scissor_ = false;
  GLint scissorBox_[4] = {-1, -1, -1, -1};
  bool depthTest_ = false;
  GLenum depthFunc_ = GL_LESS;
  bool depthMask_ = true;
  bool depthClamp_ = false;
  bool cull_ = false;
  GLenum cullFace_ = GL_BACK;
  bool blend_ = false;
  GLenum blendSrc_ = GL_ONE, blendDst_ = GL_ZERO;
  bool alphaMask_ = true;
  struct AttribState {
    bool enabled = false;
    GLint size = 0;
    GLenum type = 0;
    GLboolean normalized = GL_FALSE;
    GLsizei stride = 0;
    std::size_t offset = 0;
    GLuint buffer = 0;
  };
  AttribState attributes_[kAttributes];
};

}  // namespace vx::d3d8::gl
