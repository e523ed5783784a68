// Starting vexarel from the tests: this build's program, the sample media,
// settings in a folder of the test's own.
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

namespace vx::test {

std::string VexarelPath();
std::string MediaFile(const std::string& name);

// The sphere reflecting the lake: its outline stays round as it spins.
std::vector<std::string> VexarelArguments(const std::vector<std::string>& extra);

// Starts vexarel with `extra` after the media options; the daemon's window
// variable is removed unless `daemonWindow` is given. `device` "ref" keeps to
// the reference device; empty leaves the choice to the program (the OpenGL
// device where there is one).
bool StartVexarel(ChildProcess& child, const std::vector<std::string>& extra,
                  const std::string& daemonWindow = "", const std::string& device = "");

}  // namespace vx::test
