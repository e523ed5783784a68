// The command line of vexarel, as XScreenSaver display programs take it:
// where to draw, which files to show, whether to show the frame rate.
#pragma once

#include <string>
#include <vector>

namespace vexarel {

enum class Target {
  OwnWindow,    // a desktop window of its own, for trying it out
  GivenWindow,  // a window another program made (the daemon's, or --window-id)
  RootWindow,   // the desktop's root window
};

struct Options {
  Target target = Target::OwnWindow;
  unsigned long windowId = 0;  // for GivenWindow
  std::string shape;           // empty: the saved setting
  std::string picture;
  bool showFps = false;
  bool help = false;
};

// Reads the arguments after the program name. `daemonWindow` is the value of
// XSCREENSAVER_WINDOW, or nullptr when it is not set. Options take one dash or
// two; --window-id wins over the daemon's window, which wins over --root.
// False with a message in `problem` for anything it cannot use.
bool ParseOptions(const std::vector<std::string>& arguments, const char* daemonWindow,
                  Options& options, std::string& problem);

// A window id in hexadecimal (0x...) or decimal; false for anything else,
// zero, or a value beyond 32 bits.
bool ParseWindowId(const std::string& text, unsigned long& id);

extern const char kUsage[];

}  // namespace vexarel
