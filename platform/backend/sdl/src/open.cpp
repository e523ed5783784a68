// Opening SDL's video on the desktop's display for a new SDL backend.
#include <SDL.h>

#include <cstdlib>

#include "backend/sdl.h"
#include "sdl_backend.h"

// For the leak checker of sanitizer builds, in every program that opens SDL:
// D-Bus, which SDL starts with its video, keeps the read buffer of a session
// bus connection it gave up on; not ours to free. A clean run prints nothing.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

namespace vx::backend::sdl {
namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

std::unique_ptr<Backend> Open() {
  if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY")) return nullptr;
  // Ctrl+C and termination keep their usual effect instead of becoming a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Running must not switch the desktop's own screen blanking off.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // A full-screen window stays as it is when a message box takes the focus.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // A click that focuses a window is still a click.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Window surfaces are shown as they are (X11: a shared-memory image put),
  // not through an OpenGL texture behind them, which without a GPU is the
  // dearer part of every frame (the environment still rules).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
#if defined(__SANITIZE_ADDRESS__)
  // The OpenGL driver leaks inside a library it unloads again, where no
  // suppression can name it: renderers in sanitizer builds draw in software.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
#endif
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  if (SDL_GetNumVideoDisplays() < 1) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    return nullptr;
  }
  return std::make_unique<SdlBackend>();
}

}  // namespace vx::backend::sdl
