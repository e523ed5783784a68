// Reading vexarel's command line.
#include "options.h"

#include <cstdint>
#include <optional>

namespace vexarel {

// Turns the arguments and the daemon's environment value into one drawing target plus the file
// names and flags. ParseOptions walks the arguments first and settles the target only afterwards,
// so the order of the options does not matter for it. Both sources of a window id go through
// ParseWindowId. A false result comes with a message in problem.
const char kUsage[] =
    "usage: vexarel [--root | --window-id ID | --window] [--shape FILE] [--picture FILE] [--fps]\n"
    "  Draws the mirror into the window that XSCREENSAVER_WINDOW or --window-id names,\n"
    "  into the root window, or into a window of its own; options take one dash or two.\n";

// Reads decimal, or hexadecimal after 0x, and writes id only on success. "0x1F" gives 1 * 16 + 15
// = 31; a sign, a space or any other stray character fails.
bool ParseWindowId(const std::string& text, unsigned long& id) {
  std::size_t at = 0;
  unsigned base = 10;
  // A bare "0x" is too short for this test and is read as decimal, where the x is refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    at = 2;
  }
  if (at == text.size()) return false;
  std::uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) return false;  // X ids are 32-bit; also stops any overflow
  }
  // Zero is not a window in X, where it stands for None.
  if (value == 0) return false;
  id = static_cast<unsigned long>(value);
  return true;
}

bool ParseOptions(const std::vector<std::string>& arguments, const char* daemonWindow,
                  Options& options, std::string& problem) {
  options = Options{};
  bool root = false;
  std::optional<unsigned long> givenId;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string name = argument;
    // The longer prefix is tested first; otherwise "--root" would lose one dash and be left as
    // "-root".
    if (name.rfind("--", 0) == 0) {
      name.erase(0, 2);
    } else if (name.rfind("-", 0) == 0) {
      name.erase(0, 1);
    } else {
      problem = "unexpected argument \"" + argument + "\"";
      return false;
    }
    auto value = [&](std::string& out) {
      // An empty value counts as missing. The next argument is taken as it is, even if it begins
      // with a dash.
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        problem = argument + " needs a value";
        return false;
      }
      out = arguments[++i];
      return true;
    };
    if (name == "root") {
      root = true;
    } else if (name == "window") {
      // A window of its own: what happens anyway without the others.
    } else if (name == "window-id") {
      std::string text;
      if (!value(text)) return false;
      unsigned long id = 0;
      if (!ParseWindowId(text, id)) {
        problem =
            "--window-id takes a window id in hexadecimal (0x...) or decimal, not \"" + text + "\"";
        return false;
      }
      givenId = id;
    } else if (name == "shape") {
      if (!value(options.shape)) return false;
    } else if (name == "picture") {
      if (!value(options.picture)) return false;
    } else if (name == "fps") {
      options.showFps = true;
    } else if (name == "help" || name == "h") {
      options.help = true;
    } else {
      problem = "unknown option " + argument;
      return false;
    }
  }
  // An id on the command line wins over the environment, which is then not even parsed, and over
  // --root.
  if (givenId) {
    options.target = Target::GivenWindow;
    options.windowId = *givenId;
    return true;
  }
  // An unset or empty variable is passed over, but one that cannot be parsed is an error and does
  // not fall back to another target.
  if (daemonWindow != nullptr && daemonWindow[0] != '\0') {
    unsigned long id = 0;
    if (!ParseWindowId(daemonWindow, id)) {
      problem = "XSCREENSAVER_WINDOW does not name a window: \"" + std::string(daemonWindow) + "\"";
      return false;
    }
    options.target = Target::GivenWindow;
    options.windowId = id;
    return true;
  }
  // Reached only without any window id; without --root the target stays as Options initialises it.
  if (root) options.target = Target::RootWindow;
  return true;
}

}  // namespace vexarel
