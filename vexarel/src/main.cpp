// vexarel: the mirror as an XScreenSaver display program. It draws into the
// daemon's window (XSCREENSAVER_WINDOW), a window given by --window-id, the
// root window (--root) or a window of its own, until the daemon sends SIGTERM.
#include <backend/sdl.h>
#include <resources/app_resources.h>
#include <shell/settings.h>
#include <win32/modules.h>
#include <win32/resources.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "options.h"
#include "saver_backend.h"
#include "saver_run.h"

namespace {

// Connects the real display to the scene and runs it until a stop is requested. This handler
// passes SIGTERM and SIGINT on as that request. main reads the options, loads the settings and
// puts the given file names over them, then opens the display and adopts a foreign window if one
// is named. A SaverBackend wrapped around the real one is made current while RunScene works.
void OnStopSignal(int) {
  vexarel::RequestStop();
}

void CatchStopSignals() {
  // The empty braces zero the flags, so SA_RESTART is not set and a blocking call that the signal
  // interrupts may return early.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

// A name too long for the settings buffer would be cut into another file's name.
bool UseFileName(char* buffer, const std::string& name, const char* option) {
  // No option was given, so the name from LoadSettings stays in the buffer.
  if (name.empty()) return true;
  if (name.size() >= SaverSettings::kBufferSize) {
    std::fprintf(stderr, "vexarel: the file name after %s is longer than %zu bytes\n", option,
                 SaverSettings::kBufferSize - 1);
    return false;
  }
  std::snprintf(buffer, SaverSettings::kBufferSize, "%s", name.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vexarel::Options options;
  std::string problem;
  // argc may be 0, in which case there is no program name to skip.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!vexarel::ParseOptions(arguments, std::getenv("XSCREENSAVER_WINDOW"), options, problem)) {
    std::fprintf(stderr, "vexarel: %s\n%s", problem.c_str(), vexarel::kUsage);
    return 1;
  }
  if (options.help) {
    std::fputs(vexarel::kUsage, stdout);
    return 0;
  }

  LoadSettings();
  if (!UseFileName(SaverSettings::MirrorShapeName, options.shape, "--shape") ||
      !UseFileName(SaverSettings::PictureFileName, options.picture, "--picture")) {
    return 1;
  }
  CatchStopSignals();

  // Declared outside the block below, so it outlives the SaverBackend that holds a reference to
  // it.
  std::unique_ptr<vx::backend::Backend> real = vx::backend::sdl::Open();
  if (real == nullptr) {
    std::fprintf(stderr, "vexarel: no display can be reached\n");
    return 1;
  }
  vexarel::RunPlace place;
  // For a window of its own, place.given is not set here; 0 is also what a failed adoption
  // returns.
  if (options.target != vexarel::Target::OwnWindow) {
    const unsigned long id = options.target == vexarel::Target::RootWindow
                                 ? vx::backend::sdl::X11RootWindow()
                                 : options.windowId;
    place.given = vx::backend::sdl::AdoptX11Window(*real, id);
    if (place.given == 0) {
      std::fprintf(stderr, "vexarel: cannot draw into window 0x%lx\n", id);
      return 1;
    }
  }

  vx::win32::RegisterResources(GetModuleHandleA(nullptr), &vx::resources::AppWindowResourceTable());

  int status = 0;
  {
    vexarel::SaverBackend saver(*real, place.given, options.showFps);
    vx::backend::SetCurrent(&saver);
    status = vexarel::RunScene(*real, place);
    // The current backend is cleared before saver is destroyed at the end of the block, so no
    // pointer to it is left behind.
    vx::backend::SetCurrent(nullptr);
  }
  return status;
}
