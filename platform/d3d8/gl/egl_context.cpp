// Offscreen OpenGL through EGL: Mesa's surfaceless platform where it exists
// (no display needed), else the default display with a 1x1 pbuffer. The EGL
// display stays initialised for the life of the process: terminating it
// unloads the driver, which is slow and leaves its allocations unowned.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <memory>

#include "gl_context.h"

namespace vx::d3d8::gl {
namespace {

// Opens an OpenGL 3.3 core context that needs no window. The first use of SharedDisplay picks and
// initialises one display, which the contexts here share; whether it allows contexts without a
// surface or config decides if Open makes a pbuffer. OpenEglContext hands out only contexts whose
// Open succeeded, and MakeCurrent must then run before OpenGL calls can reach them. Extension
// names are looked up as whole words in a space-separated list, and a null list holds none.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    // strstr also finds a name inside a longer one, so both neighbours are checked; p[-1] is read
    // only past the list's start.
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

struct EglDisplay {
  EGLDisplay display = EGL_NO_DISPLAY;
  bool surfaceless = false;  // contexts need no surface and no config
};

const EglDisplay& SharedDisplay() {
  // Runs once, on first use, and the outcome stays: after a failure later callers get
  // EGL_NO_DISPLAY too.
  static const EglDisplay shared = [] {
    EglDisplay d;
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(client, "EGL_MESA_platform_surfaceless")) {
      auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
          eglGetProcAddress("eglGetPlatformDisplayEXT"));
      if (getPlatformDisplay) {
        d.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
      }
    }
    EGLint major = 0, minor = 0;
    if (d.display != EGL_NO_DISPLAY && !eglInitialize(d.display, &major, &minor)) {
      d.display = EGL_NO_DISPLAY;
    }
    // Reached with no display when the surfaceless platform is missing or failed to initialise.
    if (d.display == EGL_NO_DISPLAY) {
      d.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
      if (d.display != EGL_NO_DISPLAY && !eglInitialize(d.display, &major, &minor)) {
        d.display = EGL_NO_DISPLAY;
      }
    }
    if (d.display != EGL_NO_DISPLAY) {
      const char* ext = eglQueryString(d.display, EGL_EXTENSIONS);
      // Both abilities are needed, since Open then passes a null config and MakeCurrent no
      // surface.
      d.surfaceless = HasExtension(ext, "EGL_KHR_surfaceless_context") &&
                      (HasExtension(ext, "EGL_KHR_no_config_context") ||
                       HasExtension(ext, "EGL_MESA_configless_context"));
    }
    return d;
  }();
  return shared;
}

class EglContext final : public GlContext {
 public:
  ~EglContext() override {
    // Clears the shared record, or CurrentContext would keep a pointer to a dead object.
    NoteContextGone(this);
    const EGLDisplay d = SharedDisplay().display;
    // EGL puts off destroying a context while it is current, so it is unbound first.
    if (eglGetCurrentContext() == context_) {
      eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (surface_ != EGL_NO_SURFACE) eglDestroySurface(d, surface_);
    if (context_ != EGL_NO_CONTEXT) eglDestroyContext(d, context_);
  }

  bool Open() {
    const EglDisplay& shared = SharedDisplay();
    // EGL's default API is OpenGL ES and the binding is per thread, so desktop OpenGL is chosen
    // before the context is created.
    if (shared.display == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) return false;
    EGLConfig config = nullptr;
    if (!shared.surfaceless) {
      const EGLint wanted[] = {EGL_SURFACE_TYPE,
                               EGL_PBUFFER_BIT,
                               EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_BIT,
                               EGL_RED_SIZE,
                               8,
                               EGL_GREEN_SIZE,
                               8,
                               EGL_BLUE_SIZE,
                               8,
                               EGL_NONE};
      EGLint count = 0;
      // The call can succeed with no match, hence the count test.
      if (!eglChooseConfig(shared.display, wanted, &config, 1, &count) || count < 1) return false;
      const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
      surface_ = eglCreatePbufferSurface(shared.display, config, size);
      if (surface_ == EGL_NO_SURFACE) return false;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    context_ = eglCreateContext(shared.display, config, EGL_NO_CONTEXT, attributes);
    return context_ != EGL_NO_CONTEXT;
  }

  bool MakeCurrent() override {
    // The record alone is not enough: EGL's binding is per thread and can change without passing
    // through here, so both must agree.
    if (CurrentContext() == this && eglGetCurrentContext() == context_) return true;
    if (!eglMakeCurrent(SharedDisplay().display, surface_, surface_, context_)) return false;
    CurrentContext() = this;
    return true;
  }

 private:
  EGLContext context_ = EGL_NO_CONTEXT;
  EGLSurface surface_ = EGL_NO_SURFACE;
};

}  // namespace

std::shared_ptr<GlContext> OpenEglContext() {
  // When Open fails halfway, dropping this pointer runs the destructor, which frees a pbuffer
  // already made.
  auto context = std::make_shared<EglContext>();
  if (!context->Open()) return nullptr;
  return context;
}

}  // namespace vx::d3d8::gl

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: the OpenGL driver's modules use dynamic thread-local
// storage that the address sanitizer's tracking of it gets wrong (the leak
// checker then crashes at exit reading it), so that tracking stays off.
extern "C" const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif
