// OpenGL on a backend window, through the backend's hooks (SDL makes the
// context for its own windows).
#include <memory>

#include "gl_context.h"

namespace vx::d3d8::gl {
namespace {

class WindowContext final : public GlContext {
 public:
  WindowContext(backend::NativeWindow window, void* context) : window_(window), context_(context) {}
  ~WindowContext() override {
    NoteContextGone(this);
    backend::Current().DestroyGLContext(context_);
  }

  bool MakeCurrent() override {
    // The backend may have made its own contexts current meanwhile (SDL's
    // renderer); it skips the switch itself when nothing changed.
    if (!backend::Current().MakeGLCurrent(window_, context_)) return false;
    CurrentContext() = this;
    return true;
  }
  backend::NativeWindow Window() const override { return window_; }
  void Swap(int interval) override { backend::Current().SwapGLWindow(window_, interval); }
  void DrawableSize(int& width, int& height) override {
    backend::Current().GLDrawableSize(window_, width, height);
  }

 private:
  backend::NativeWindow window_;
  void* context_;
};

}  // namespace

std::shared_ptr<GlContext> OpenWindowContext(backend::NativeWindow window) {
  if (window == 0) return nullptr;
  void* context = backend::Current().CreateGLContext(window, 3, 3);
  if (!context) return nullptr;
  try {
    return std::make_shared<WindowContext>(window, context);
  } catch (const std::bad_alloc&) {
    backend::Current().DestroyGLContext(context);
    return nullptr;
  }
}

}  // namespace vx::d3d8::gl
