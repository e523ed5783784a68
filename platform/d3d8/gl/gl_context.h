// An OpenGL context the hardware device draws with: on the backend's window
// where the backend offers one, else offscreen through EGL (surfaceless, or a
// small pbuffer). Either way the device draws into its own framebuffer object;
// a window context can also show it on the window.
#pragma once

#include <backend/backend.h>

#include <memory>

namespace vx::d3d8::gl {

class GlContext {
 public:
  virtual ~GlContext() = default;
  // Makes this context current on the calling thread, if it is not already.
  virtual bool MakeCurrent() = 0;
  // The window whose default framebuffer this context can show; 0 offscreen.
  virtual backend::NativeWindow Window() const { return 0; }
  // Shows the default framebuffer (window contexts only).
  virtual void Swap(int /*interval*/) {}
  virtual void DrawableSize(int& width, int& height) {
    width = 0;
    height = 0;
  }
};

// The context for a device on `window`: the backend's window context where it
// has one, else an offscreen one. Null when OpenGL cannot be had, or the
// context lacks what the device needs (core 3.3 with clip control).
std::shared_ptr<GlContext> OpenContext(backend::NativeWindow window);

// An offscreen context only (for probing what the driver offers).
std::shared_ptr<GlContext> OpenOffscreenContext();

// Forgets the current context when `context` goes.
void NoteContextGone(const GlContext* context);
// The context last made current through MakeCurrent.
const GlContext*& CurrentContext();

}  // namespace vx::d3d8::gl
