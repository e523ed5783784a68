// OpenGL contexts on our SDL windows for the hardware device: a core-profile
// context of the version asked for, shown by swapping with the swap interval
// asked for. Sanitizer builds give none (the driver's window-system path
// leaks where no suppression can name it); the device then draws offscreen.
#include "sdl_backend.h"

namespace vx::backend::sdl {

void* SdlBackend::CreateGLContext(NativeWindow window, int major, int minor) {
#if defined(__SANITIZE_ADDRESS__)
  (void)window;
  (void)major;
  (void)minor;
  return nullptr;
#else
  WindowState* state = FindOwn(window);
  if (state == nullptr || (SDL_GetWindowFlags(state->window) & SDL_WINDOW_OPENGL) == 0) {
    return nullptr;
  }
  SDL_GLContext previous = SDL_GL_GetCurrentContext();
  SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GLContext context = SDL_GL_CreateContext(state->window);
  // Later contexts (the frame presenter's) get SDL's defaults again.
  SDL_GL_ResetAttributes();
  if (context == nullptr && previous != nullptr) SDL_GL_MakeCurrent(previousWindow, previous);
  return context;
#endif
}

void SdlBackend::DestroyGLContext(void* context) {
  if (context != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

bool SdlBackend::MakeGLCurrent(NativeWindow window, void* context) {
  WindowState* state = Find(window);
  if (state == nullptr || context == nullptr) return false;
  return SDL_GL_MakeCurrent(state->window, static_cast<SDL_GLContext>(context)) == 0;
}

void SdlBackend::SwapGLWindow(NativeWindow window, int interval) {
  WindowState* state = Find(window);
  if (state == nullptr) return;
  SDL_GL_SetSwapInterval(interval);
  SDL_GL_SwapWindow(state->window);
  // The window shows this frame now, not what the presenter put there.
  state->shownFrame = 0;
  if (state->presenter) state->presenter->ShowWholeNextFrame();
  // Servers that ignore the swap interval (Xvfb) would otherwise let the
  // frames run as fast as the processor can draw them.
  if (interval > 0 && state->presenter) state->presenter->PaceToRefresh();
}

void SdlBackend::GLDrawableSize(NativeWindow window, int& width, int& height) {
  width = height = 0;
  if (WindowState* state = Find(window)) SDL_GL_GetDrawableSize(state->window, &width, &height);
}

}  // namespace vx::backend::sdl
