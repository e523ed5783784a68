// What the display tests need under the leak checker of the sanitizer build.
#include <cstdlib>

namespace {

// The OpenGL driver leaks inside a library it unloads again, where no
// suppression can name it: under the sanitizers SDL stays away from OpenGL
// (software renderer, unaccelerated window surface); the plain build uses it.
[[maybe_unused]] const bool kAvoidOpenGl = [] {
#if defined(__SANITIZE_ADDRESS__)
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
#endif
  return true;
}();

}  // namespace
