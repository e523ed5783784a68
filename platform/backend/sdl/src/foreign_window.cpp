// Windows of other programs as SDL windows (a screensaver daemon's window or
// the root window, adopted for frames), and the frame of our own windows.
#include <memory>

#include "backend/sdl.h"
#include "sdl_backend.h"
#include "x11_windows.h"

namespace vx::backend::sdl {

NativeWindow SdlBackend::AdoptForeignWindow(unsigned long xid) {
  // SDL would take an unknown id for a window and fail later, where nothing
  // can recover: so the server is asked first.
  if (xid == 0 || !X11WindowExists(xid)) return 0;
  SDL_Window* window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(xid));
  if (window == nullptr) return 0;
  const NativeWindow id = SDL_GetWindowID(window);
  if (id == 0 || !X11WatchWindow(window)) {
    SDL_DestroyWindow(window);  // leaves the X window: SDL did not make it
    return 0;
  }
  X11IgnoreErrors();
  WindowState& state = windows_[id];
  state.window = window;
  state.foreign = true;
  state.presenter = std::make_unique<FramePresenter>(window);
  return id;
}

bool SdlBackend::ForeignWindowSize(NativeWindow window, int& width, int& height) {
  WindowState* state = Find(window);
  return state != nullptr && X11WindowSize(state->window, width, height);
}

void SdlBackend::SetFramed(NativeWindow window) {
  if (WindowState* state = FindOwn(window)) {
    SDL_SetWindowBordered(state->window, SDL_TRUE);
    SDL_SetWindowResizable(state->window, SDL_TRUE);
  }
}

NativeWindow AdoptX11Window(Backend& backend, unsigned long xid) {
  auto* sdl = dynamic_cast<SdlBackend*>(&backend);
  return sdl != nullptr ? sdl->AdoptForeignWindow(xid) : 0;
}

bool AdoptedWindowSize(Backend& backend, NativeWindow window, int& width, int& height) {
  auto* sdl = dynamic_cast<SdlBackend*>(&backend);
  return sdl != nullptr && sdl->ForeignWindowSize(window, width, height);
}

unsigned long X11RootWindow() {
  return X11DefaultRoot();
}

void SetWindowFramed(Backend& backend, NativeWindow window) {
  if (auto* sdl = dynamic_cast<SdlBackend*>(&backend)) sdl->SetFramed(window);
}

}  // namespace vx::backend::sdl
