// vexarel under the real XScreenSaver daemon, on an X server of the test's
// own: the daemon is configured with vexarel as its one program; activating
// it puts the mirror on the screen, deactivating it stops the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "child_process.h"
#include "vexarel_runner.h"
#include "x_display.h"

namespace vx::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// Processes whose program is `path`.
std::vector<pid_t> ProcessesOf(const std::string& path) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
    std::string first;
    if (cmdline && std::getline(cmdline, first, '\0') && first == path) {
      found.push_back(static_cast<pid_t>(std::atoi(entry.path().filename().c_str())));
    }
  }
  return found;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int CountProcessesOf(const std::string& path) {
  return static_cast<int>(ProcessesOf(path).size());
}

void WritePpm(const std::string& path, const Picture& picture) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
  for (std::uint32_t p : picture.pixels) {
    const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
    out.write(rgb, 3);
  }
}

class XScreenSaverDaemonTest : public testing::Test {
 protected:
  void SetUp() override {
    daemon_ = FindProgram("xscreensaver");
    command_ = FindProgram("xscreensaver-command");
    const std::string xvfb = FindProgram("Xvfb");
    if (daemon_.empty() || command_.empty() || xvfb.empty()) {
      GTEST_SKIP() << "needs xscreensaver, xscreensaver-command and Xvfb";
    }
    char folder[] = "/tmp/vexarel-daemon-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    home_ = folder;
    chmod(home_.c_str(), 0755);

    // An X server of our own, so the daemon's grabs and windows touch no other
    // test. A number another run takes at the same moment is given up for the next.
    for (int n = 150; n < 250 && display_.empty(); ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      if (fs::exists(lock) || fs::exists(socket)) continue;
      ASSERT_TRUE(xserver_.Start(
          {xvfb, ":" + std::to_string(n), "-screen", "0", "640x480x24", "-nolisten", "tcp"}));
      // Ours once its lock names it and its socket is there.
      const bool up = Eventually(
          [&] {
            std::ifstream in(lock);
            long pid = 0;
            return !xserver_.Running() ||
                   (in >> pid && pid == xserver_.Pid() && fs::exists(socket));
          },
          30s);
      if (up && xserver_.Running()) {
        display_ = ":" + std::to_string(n);
      } else {
        xserver_.Signal(SIGKILL);
        xserver_.WaitExit(10s);
      }
    }
    ASSERT_FALSE(display_.empty()) << "no X server could be started";
  }

  void TearDown() override {
    if (daemonProcess_.Running()) {
      daemonProcess_.Signal(SIGTERM);
      daemonProcess_.WaitExit(10s);
    }
    // A program that outlived its daemon would hold the test's output open.
    if (!program_.empty()) {
      for (pid_t pid : ProcessesOf(program_)) kill(pid, SIGKILL);
    }
    if (xserver_.Running()) {
      xserver_.Signal(SIGTERM);
      xserver_.WaitExit(10s);
    }
    if (!home_.empty()) {
      std::error_code error;
      fs::remove_all(home_, error);
    }
  }

  int Command(const std::string& what) {
    const std::string line = "DISPLAY=" + display_ + " HOME=" + home_ + " timeout 20 " + command_ +
                             " " + what + " >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string daemon_, command_, display_, home_, program_;
  ChildProcess xserver_, daemonProcess_;
};

TEST_F(XScreenSaverDaemonTest, ActivatingShowsTheMirrorAndDeactivatingStopsIt) {
  // The program and its media go into the daemon's home, which a daemon run
  // as another user can read wherever the build tree is.
  const std::string program = program_ = home_ + "/vexarel";
  fs::copy_file(VexarelPath(), program);
  fs::copy_file(MediaFile("sphere.x"), home_ + "/sphere.x");
  fs::copy_file(MediaFile("lake.jpg"), home_ + "/lake.jpg");
  {
    std::ofstream settings(home_ + "/.xscreensaver");
    settings << "timeout: 0:30:00\ncycle: 0:00:00\nlock: False\nfade: False\nunfade: False\n"
                "splash: False\ndpmsEnabled: False\nmode: one\nselected: 0\n"
                "programs: \"Vexarel\" "
             << program << " --root --shape " << home_ << "/sphere.x --picture " << home_
             << "/lake.jpg \\n\n";
  }
  std::map<std::string, std::optional<std::string>> environment;
  environment["DISPLAY"] = display_;
  environment["HOME"] = home_;
  environment["XDG_CONFIG_HOME"] = home_ + "/config";
  environment["XDG_DATA_HOME"] = home_ + "/data";
  environment["XSCREENSAVER_WINDOW"] = std::nullopt;

  std::vector<std::string> argv{daemon_, "-no-splash"};
  if (geteuid() == 0) {
    // The daemon runs no display programs for root: it runs as nobody here.
    const std::string setpriv = FindProgram("setpriv");
    if (setpriv.empty()) GTEST_SKIP() << "running as root needs setpriv to run the daemon";
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(home_, error)) {
      lchown(entry.path().c_str(), 65534, 65534);
    }
    ASSERT_EQ(chown(home_.c_str(), 65534, 65534), 0);
    argv.insert(argv.begin(), {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"});
  }
  // The daemon has once ended at its start on a busy machine, before running
  // anything of ours; that start is tried once more, and what it said is shown.
  const std::string log = home_ + "/daemon.log";
  for (int attempt = 1; attempt <= 2; ++attempt) {
    ASSERT_TRUE(daemonProcess_.Start(argv, environment, log));
    ASSERT_TRUE(
        Eventually([&] { return Command("-time") == 0 || !daemonProcess_.Running(); }, 60s));
    if (daemonProcess_.Running()) break;
    const std::string failure = "the daemon did not start: exit " +
                                std::to_string(daemonProcess_.WaitExit(0s).value_or(-1)) +
                                ", it said:\n" + ReadText(log);
    ASSERT_LT(attempt, 2) << failure;
    std::cerr << failure << "\n(trying once more)\n";
  }
  EXPECT_EQ(CountProcessesOf(program), 0);

  ASSERT_EQ(Command("-activate"), 0);
  XDisplay x(display_.c_str());
  ASSERT_TRUE(x.Connected());
  Picture screen;
  Extent extent;
  const bool shown = Eventually(
      [&] {
        screen = x.Grab(x.Root());
        extent = DrawnExtent(screen, 0x000000);
        const int cx = (extent.left + extent.right) / 2, cy = (extent.top + extent.bottom) / 2;
        return extent.count > screen.width * screen.height / 20 && std::abs(cx - 320) <= 8 &&
               std::abs(cy - 240) <= 8;
      },
      60s);
  WritePpm(std::string(VX_BINARY_DIR) + "/tests/xscreensaver/daemon-screenshot.ppm", screen);
  ASSERT_TRUE(shown) << "no mirror on the screen; the last screenshot is daemon-screenshot.ppm";
  EXPECT_EQ(CountProcessesOf(program), 1);
  // The sphere is round on the 4:3 screen: drawn at the screen's own shape.
  EXPECT_NEAR(extent.Width(), extent.Height(), extent.Height() * 0.1);

  ASSERT_EQ(Command("-deactivate"), 0);
  EXPECT_TRUE(Eventually([&] { return CountProcessesOf(program) == 0; }, 20s))
      << "vexarel still runs after the daemon was deactivated";
  EXPECT_TRUE(daemonProcess_.Running());
}

}  // namespace
}  // namespace vx::test
