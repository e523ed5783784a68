// mirrorshot: renders what the screensaver shows into a PNG, through the real
// scene, framework and device on the headless backend with a virtual clock.
//
//   mirrorshot [--shape FILE] [--picture FILE] [--size WxH] [--time SECONDS]
//              [--cursor X,Y] [--device ref|hal] [--threads N] --out FILE.png
//   mirrorshot --bench FRAMES [--reset-every N] [the same options]
// --reset-every makes the device ask for a reset every N frames, as a lost
// device does, so a long bench also goes through many resets.
#include <backend/headless.h>
#include <d3d8/device_control.h>
#include <d3d8/fault_injection.h>
#include <d3d8/ref_control.h>
#include <resources/app_resources.h>
#include <scene/mirror_saver.h>
#include <shell/run_mode.h>
#include <shell/settings.h>
#include <win32/modules.h>
#include <win32/native.h>
#include <win32/resources.h>
#include <win32/system.h>
#include <win32/testing.h>
#include <win32/windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "png_writer.h"

namespace {

// Runs the real screensaver on a headless screen and either saves one frame as a PNG or times many
// frames. The options are parsed into this record first; main then sets up the display, device
// choice, virtual clock and resources, all before the application starts. Settings are loaded and
// then overridden from the command line, also before the start. After that each frame is one clock
// step followed by one RenderOneFrame call, and the picture is read back from the headless window.
// Both modes end by closing the window and returning the status.
struct Options {
  std::string shape, picture, out, device = "ref";
  int width = 1280, height = 720;
  double time = 0.0;
  bool cursorGiven = false;
  int cursorX = 0, cursorY = 0;
  int threads = 0;  // 0: the device's default, every core
  int benchFrames = 0;
  int resetEvery = 0;
};

// Returns the exit code 2, so main can return the call directly; failures after parsing exit with
// 1.
int Usage(const char* problem) {
  std::fprintf(stderr,
               "mirrorshot: %s\n"
               "usage: mirrorshot [--shape FILE] [--picture FILE] [--size WxH] [--time SECONDS]\n"
               "                  [--cursor X,Y] [--device ref|hal] [--threads N] --out FILE.png\n"
               "       mirrorshot --bench FRAMES [--reset-every N] [the same options]\n",
               problem);
  return 2;
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& problem) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves i on to the following argument and returns it, or returns null and leaves i alone when
    // the option is the last one.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) return nullptr;
      return argv[++i];
    };
    const char* v = nullptr;
    // An option without its value makes this condition false, as it does in the branches below, so
    // the chain ends in the final else with "unknown or incomplete option".
    if (arg == "--shape" && (v = value())) {
      o.shape = v;
    } else if (arg == "--picture" && (v = value())) {
      o.picture = v;
    } else if (arg == "--out" && (v = value())) {
      o.out = v;
    } else if (arg == "--device" && (v = value())) {
      o.device = v;
      // The comma expression stores the message and then returns false; the other checks below use
      // the same form.
      if (o.device != "ref" && o.device != "hal") return problem = "--device is ref or hal", false;
    } else if (arg == "--size" && (v = value())) {
      // Both numbers must be read and lie between 1 and 16384, so later code can rely on a size
      // that is neither zero nor negative.
      if (std::sscanf(v, "%dx%d", &o.width, &o.height) != 2 || o.width < 1 || o.height < 1 ||
          o.width > 16384 || o.height > 16384)
        return problem = "--size takes WIDTHxHEIGHT", false;
    } else if (arg == "--time" && (v = value())) {
      char* end = nullptr;
      o.time = std::strtod(v, &end);
      // A character left after the number is refused. The negated comparison also refuses NaN,
      // which a plain "less than zero" test would let through, and the upper limit keeps the
      // nanosecond count well inside 64 bits.
      if (*end || !(o.time >= 0.0) || o.time > 1e6) return problem = "--time takes seconds", false;
    } else if (arg == "--cursor" && (v = value())) {
      if (std::sscanf(v, "%d,%d", &o.cursorX, &o.cursorY) != 2)
        return problem = "--cursor takes X,Y", false;
      o.cursorGiven = true;
    } else if (arg == "--threads" && (v = value())) {
      o.threads = std::atoi(v);
      // atoi gives 0 for text that is not a number, so the lower limit catches that case too.
      if (o.threads < 1 || o.threads > 256) return problem = "--threads takes 1 to 256", false;
    } else if (arg == "--reset-every" && (v = value())) {
      o.resetEvery = std::atoi(v);
      if (o.resetEvery < 1) return problem = "--reset-every takes a number of frames", false;
    } else if (arg == "--bench" && (v = value())) {
      o.benchFrames = std::atoi(v);
      if (o.benchFrames < 1) return problem = "--bench takes a number of frames", false;
    } else {
      return problem = "unknown or incomplete option " + arg, false;
    }
  }
  // A bench run writes no picture, so only the single-frame mode needs an output path.
  if (o.benchFrames == 0 && o.out.empty()) return problem = "--out is needed", false;
  return true;
}

void CopySetting(char* buffer, const std::string& value) {
  std::snprintf(buffer, SaverSettings::kBufferSize, "%s", value.c_str());
}

// The virtual clock moves only when mirrorshot moves it.
void AdvanceSeconds(double seconds) {
  // Rounds to the nearest nanosecond and moves the clock by at least one, even for a time of 0. A
  // step of 1/60 second becomes 16666667.
  vx::win32::testing::AdvanceVirtualNanoseconds(
      std::max<std::uint64_t>(1, static_cast<std::uint64_t>(seconds * 1e9 + 0.5)));
}

// Reads the adapter and device the application has settled on, so it is called only after Start
// has succeeded.
const char* DeviceName(const CRenderApp& app) {
  const AdapterEntry& a = app.adapters[app.currentAdapter];
  return a.devices[a.currentDevice].deviceType == D3DDEVTYPE_HAL ? "hal" : "ref";
}

}  // namespace

int main(int argc, char** argv) {
  vx::win32::KeepFreedMemory();
  Options options;
  std::string problem;
  if (!ParseOptions(argc, argv, options, problem)) return Usage(problem.c_str());

  vx::backend::HeadlessBackend& screen = vx::backend::Headless();
  vx::backend::DisplayInfo display = vx::backend::HeadlessBackend::DefaultDisplay();
  display.desktop = {std::uint32_t(options.width), std::uint32_t(options.height), 60, 22};
  // The requested size is also added to the mode list, so that the desktop's own mode is among
  // those the display offers.
  display.modes.push_back(display.desktop);
  screen.SetDisplays({display});
  if (options.threads > 0) vx::d3d8::SetRefWorkerCount(unsigned(options.threads));
  // The reference device is asked for by turning the hardware one off.
  if (options.device == "ref") vx::d3d8::SetHardwareDeviceEnabled(false);
  vx::win32::testing::UseVirtualClock(true);
  // The clock starts at one second rather than zero; the steps made by AdvanceSeconds are added to
  // this.
  vx::win32::testing::SetVirtualNanoseconds(1'000'000'000ull);

  // The window's icon, menu and accelerators, as the screensaver has them.
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  vx::win32::RegisterResources(instance, &vx::resources::AppWindowResourceTable());

  CMirrorSaver app;
  CurrentRunMode = RunMode::Saver;
  LoadSettings();
  // The override must come after LoadSettings, which would otherwise replace it, and before Start.
  // An option left out keeps the loaded name.
  if (!options.shape.empty()) CopySetting(SaverSettings::MirrorShapeName, options.shape);
  if (!options.picture.empty()) CopySetting(SaverSettings::PictureFileName, options.picture);

  if (FAILED(app.Start(instance))) {
    // With no screen to show them on, message boxes are collected by the headless backend; the
    // last one is printed as the reason for the failure.
    const auto& boxes = screen.MessageBoxes();
    std::fprintf(
        stderr, "%s\n",
        boxes.empty() ? "mirrorshot: the screensaver did not start" : boxes.back().text.c_str());
    return 1;
  }
  std::printf("device: %s\n", DeviceName(app));
  // Start can succeed on the reference device although hal was asked for, so the device in use is
  // compared with the request and a mismatch ends the run.
  if (options.device == "hal" && std::strcmp(DeviceName(app), "hal") != 0) {
    std::fprintf(stderr, "mirrorshot: the hardware device is not available here\n");
    SendMessageA(app.window, WM_CLOSE, 0, 0);
    return 1;
  }

  // The pointer in client coordinates of the full-screen window.
  POINT origin{0, 0};
  // Converting the screen's (0, 0) gives the negated position of the client area. If that area
  // begins at (10, 20), origin is (-10, -20), and subtracting it turns client 100,100 into screen
  // 110,120.
  ScreenToClient(app.window, &origin);
  // Without --cursor the pointer rests in the middle, at 640,360 for the default size.
  int cx = options.cursorGiven ? options.cursorX : options.width / 2;
  int cy = options.cursorGiven ? options.cursorY : options.height / 2;
  screen.SetPointer(cx - origin.x, cy - origin.y);

  const vx::backend::NativeWindow native = vx::win32::NativeWindowOf(app.window);
  int status = 0;
  if (options.benchFrames > 0) {
    // Every frame's time, touched before the first frame so that a long run's
    // memory stays flat.
    std::vector<double> ms(static_cast<std::size_t>(options.benchFrames), 0.0);
    int resets = 0;
    for (int i = 0; i < options.benchFrames; ++i) {
      AdvanceSeconds(1.0 / 60.0);
      // The first frame is never preceded by a reset. With 250 frames and a reset every 100, the
      // condition holds at i = 100 and i = 200, so two are counted.
      if (options.resetEvery > 0 && i > 0 && i % options.resetEvery == 0) {
        // D3DERR_DEVICENOTRESET is Direct3D's answer for a lost device that is ready to be reset.
        // The fault is set before the timer starts, so the frame's time includes the reset but not
        // the injection.
        vx::d3d8::testing::InjectDeviceFault(vx::d3d8::testing::DeviceCall::TestCooperativeLevel,
                                             D3DERR_DEVICENOTRESET, 0, 1);
        ++resets;
      }
      // This is real time, independent of the virtual clock that drives the scene.
      auto start = std::chrono::steady_clock::now();
      app.RenderOneFrame();
      auto end = std::chrono::steady_clock::now();
      ms[static_cast<std::size_t>(i)] =
          std::chrono::duration<double, std::milli>(end - start).count();
    }
    // Only the middle element has to be in its sorted place, so a full sort is not needed. For an
    // even count this takes the upper of the two middle values: index 2 of 4. The parser ensures
    // at least one frame.
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    double median = ms[ms.size() / 2];
    // A median of 0 prints 0.0 frames per second instead of dividing by zero.
    std::printf("size: %dx%d\nthreads: %u\nframes: %d\nms_per_frame: %.3f\nfps: %.1f\n",
                options.width, options.height, vx::d3d8::RefWorkerCount(), options.benchFrames,
                median, median > 0 ? 1000.0 / median : 0.0);
    if (options.resetEvery > 0) std::printf("resets: %d\n", resets);
    std::fflush(stdout);  // the start-up benchmark times the first frame by this line
  } else {
    // The whole requested time passes in one step, and a single frame is then drawn at that
    // moment.
    AdvanceSeconds(options.time);
    if (FAILED(app.RenderOneFrame())) {
      std::fprintf(stderr, "mirrorshot: the frame could not be drawn\n");
      status = 1;
    } else {
      const vx::backend::HeadlessWindow* window = screen.Window(native);
      std::string error;
      // The null test comes first, so the frame is read only when the window was found; the
      // message below makes the same distinction.
      if (!window || !mirrorshot::WritePng(options.out, window->frame.width, window->frame.height,
                                           window->frame.pixels, error)) {
        std::fprintf(stderr, "mirrorshot: cannot write %s: %s\n", options.out.c_str(),
                     window ? error.c_str() : "no window");
        status = 1;
      }
    }
  }
  SendMessageA(app.window, WM_CLOSE, 0, 0);
  return status;
}
