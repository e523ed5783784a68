// Choosing and checking the context: a window context first, offscreen
// second; either must be core 3.3 or later with clip control, which gives
// the device API's conventions (top-left origin, depth from 0 to 1) directly.
#include <cstring>
#include <new>

#include "gl_api.h"
#include "gl_context.h"

namespace vx::d3d8::gl {

std::shared_ptr<GlContext> OpenEglContext();
std::shared_ptr<GlContext> OpenWindowContext(backend::NativeWindow window);

const GlContext*& CurrentContext() {
  static const GlContext* current = nullptr;
  return current;
}

void NoteContextGone(const GlContext* context) {
  if (CurrentContext() == context) CurrentContext() = nullptr;
}

namespace {

bool HasGlExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* ext =
        reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (ext && std::strcmp(ext, name) == 0) return true;
  }
  return false;
}

// The context can run the device's shaders and conventions.
bool Usable(GlContext& context) {
  if (!context.MakeCurrent()) return false;
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major < 3 || (major == 3 && minor < 3)) return false;
  const bool clipControl =
      major > 4 || (major == 4 && minor >= 5) || HasGlExtension("GL_ARB_clip_control");
  return clipControl;
}

}  // namespace

std::shared_ptr<GlContext> OpenOffscreenContext() {
  try {
    auto context = OpenEglContext();
    if (context && Usable(*context)) return context;
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

std::shared_ptr<GlContext> OpenContext(backend::NativeWindow window) {
  try {
    auto context = OpenWindowContext(window);
    if (context && Usable(*context)) return context;
  } catch (const std::bad_alloc&) {
  }
  return OpenOffscreenContext();
}

}  // namespace vx::d3d8::gl
