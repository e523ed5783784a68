// How the tests start vexarel.
#include "vexarel_runner.h"

#include <cstdlib>
#include <filesystem>

namespace vx::test {

std::string VexarelPath() {
  return VEXAREL_PATH;
}

std::string MediaFile(const std::string& name) {
  return std::string(VX_SOURCE_DIR) + "/media/" + name;
}

std::vector<std::string> VexarelArguments(const std::vector<std::string>& extra) {
  // Start executes the first element as a path, without a PATH search.
  std::vector<std::string> argv{VexarelPath(), "--shape", MediaFile("sphere.x"), "--picture",
                                MediaFile("lake.jpg")};
  // Extras come last, so a test can pass --shape again after the default one.
  argv.insert(argv.end(), extra.begin(), extra.end());
  return argv;
}

bool StartVexarel(ChildProcess& child, const std::vector<std::string>& extra,
                  const std::string& daemonWindow, const std::string& device) {
  // Settings of the test's own, never the user's.
  const std::string home = std::string(VX_BINARY_DIR) + "/tests/xscreensaver/home";
  // Succeeds quietly if the folder is already there; what earlier runs saved in it remains.
  std::filesystem::create_directories(home);
  std::map<std::string, std::optional<std::string>> environment;
  environment["XDG_CONFIG_HOME"] = home + "/config";
  environment["XDG_DATA_HOME"] = home + "/data";
  if (daemonWindow.empty()) {
    // Removes the variable instead of leaving it empty, so one inherited from a surrounding
    // screensaver cannot redirect the drawing.
    environment["XSCREENSAVER_WINDOW"] = std::nullopt;
  } else {
    environment["XSCREENSAVER_WINDOW"] = daemonWindow;
  }
  environment["SDL_VIDEO_ALLOW_SCREENSAVER"] = std::nullopt;  // the program's own choice
  if (device.empty()) {
    environment["VEXAREL_DEVICE"] = std::nullopt;
  } else {
    environment["VEXAREL_DEVICE"] = device;
  }
  // True means only that the fork worked; a program that cannot be executed shows up later as exit
  // code 127.
  return child.Start(VexarelArguments(extra), environment);
}

}  // namespace vx::test
