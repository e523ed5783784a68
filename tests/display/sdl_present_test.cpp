// Frames presented through the SDL backend reach the screen with their colours,
// follow the window, fill the display in full screen, and are paced.
#include <ctime>
#include <sstream>

#include "sdl_fixture.h"

namespace vx::test {
namespace {

using backend::DisplayMode;
using backend::NativeWindow;

constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kYellow = 0xFFFF00;

// A frame of four coloured quadrants, padded rows to check the pitch, and a
// junk top byte that X8R8G8B8 ignores.
struct QuadrantFrame {
  QuadrantFrame(std::uint32_t w, std::uint32_t h) : width(w), height(h), pitch(w * 4 + 12) {
    pixels.assign(pitch / 4 * h, 0xDEADBEEF);
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint32_t colour =
            y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kYellow);
        pixels[y * (pitch / 4) + x] = 0x5A000000 | colour;
      }
    }
  }
  std::uint32_t width, height, pitch;
  std::vector<std::uint32_t> pixels;
};

// The quadrant colours of a screen area, sampled away from the edges;
// empty when they are right, else a description of the first wrong one.
std::string QuadrantMismatch(XServer& x, int left, int top, int width, int height) {
  const std::vector<std::uint32_t> screen = x.Grab(left, top, width, height);
  if (screen.empty()) return "screen could not be read";
  const struct {
    int x, y;
    std::uint32_t colour;
  } samples[] = {{width / 4, height / 4, kRed},
                 {3 * width / 4, height / 4, kGreen},
                 {width / 4, 3 * height / 4, kBlue},
                 {3 * width / 4, 3 * height / 4, kYellow},
                 {1, 1, kRed},
                 {width - 2, height - 2, kYellow}};
  for (const auto& s : samples) {
    const std::uint32_t got = screen[s.y * width + s.x];
    if (got != s.colour) {
      std::ostringstream out;
      out << "at (" << left + s.x << ", " << top + s.y << ") 0x" << std::hex << got
          << " instead of 0x" << s.colour;
      return out.str();
    }
  }
  return {};
}

class SdlPresent : public SdlDisplayTest {
 protected:
  void Present(NativeWindow window, const QuadrantFrame& frame, bool wait = false) {
    Backend().PresentFrame(window, frame.pixels.data(), frame.width, frame.height, frame.pitch,
                           wait);
  }

  // Presents until the screen shows the quadrants or the time is up.
  std::string ShowsQuadrants(NativeWindow window, const QuadrantFrame& frame, int left, int top,
                             int width, int height) {
    std::string mismatch;
    Eventually([&] {
      Present(window, frame);
      mismatch = QuadrantMismatch(x_, left, top, width, height);
      return mismatch.empty();
    });
    return mismatch;
  }
};

TEST_F(SdlPresent, FrameColoursReachTheScreenAndFollowTheWindow) {
  const NativeWindow window = ShowWindow("vx present", 40, 30, 64, 48);
  const QuadrantFrame frame(64, 48);
  EXPECT_EQ(ShowsQuadrants(window, frame, 40, 30, 64, 48), "");

  // Moved and resized: a Resized event, and the frame at the new place.
  Backend().SetWindowBounds(window, 300, 200, 96, 80);
  EXPECT_TRUE(WaitFor([&](const backend::Event& e) {
    return e.type == backend::EventType::Resized && e.window == window && e.x == 96 && e.y == 80;
  }));
  const QuadrantFrame larger(96, 80);  // a new frame size replaces the texture
  EXPECT_EQ(ShowsQuadrants(window, larger, 300, 200, 96, 80), "");

  // A smaller frame is stretched over the whole window.
  const QuadrantFrame small(24, 20);
  EXPECT_EQ(ShowsQuadrants(window, small, 300, 200, 96, 80), "");
  Backend().DestroyNativeWindow(window);
}

TEST_F(SdlPresent, FullScreenCoversTheDisplayAndEnds) {
  const std::vector<backend::DisplayInfo> displays = Backend().Displays();
  ASSERT_FALSE(displays.empty());
  const DisplayMode desktop = displays[0].desktop;
  const int width = static_cast<int>(desktop.width);
  const int height = static_cast<int>(desktop.height);

  const NativeWindow window = ShowWindow("vx full screen", 10, 10, 20, 20);
  ASSERT_TRUE(Backend().SetWindowFullscreen(window, true, 0, desktop));
  const QuadrantFrame frame(desktop.width, desktop.height);
  EXPECT_EQ(ShowsQuadrants(window, frame, 0, 0, width, height), "");

  ASSERT_TRUE(Backend().SetWindowFullscreen(window, false, 0, desktop));
  const QuadrantFrame small(20, 20);
  EXPECT_EQ(ShowsQuadrants(window, small, 10, 10, 20, 20), "");
  // Back at its own size, the window leaves the rest of the display alone.
  EXPECT_TRUE(Eventually([&] {
    Present(window, small);
    const std::vector<std::uint32_t> corner = x_.Grab(width - 4, height - 4, 4, 4);
    return !corner.empty() && corner[0] != kYellow;
  }));
}

TEST_F(SdlPresent, ASmallChangeReachesTheScreenAndAnUncoveredWindowIsShownAgain) {
  const NativeWindow window = ShowWindow("vx changes", 40, 30, 64, 48);
  const QuadrantFrame frame(64, 48);
  ASSERT_EQ(ShowsQuadrants(window, frame, 40, 30, 64, 48), "");

  // A few pixels change, off the 16-pixel blocks the presenter compares.
  QuadrantFrame marked = frame;
  constexpr std::uint32_t kWhite = 0xFFFFFF;
  for (std::uint32_t y = 7; y < 10; ++y) {
    for (std::uint32_t x = 21; x < 26; ++x) marked.pixels[y * (marked.pitch / 4) + x] = kWhite;
  }
  auto pixel = [&](int x, int y) {
    const std::vector<std::uint32_t> at = x_.Grab(40 + x, 30 + y, 1, 1);
    return at.empty() ? 0xBAD0BADu : at[0];
  };
  EXPECT_TRUE(Eventually([&] {
    Present(window, marked);
    return pixel(21, 7) == kWhite && pixel(25, 9) == kWhite && pixel(26, 9) == kRed &&
           pixel(21, 10) == kRed;
  }));
  EXPECT_TRUE(Eventually([&] {
    Present(window, frame);
    return pixel(21, 7) == kRed && pixel(25, 9) == kRed;
  }));
  EXPECT_EQ(QuadrantMismatch(x_, 40, 30, 64, 48), "");

  // Another window covers it and goes: the same frame again, with the
  // events taken as a program would, shows it all again.
  const NativeWindow cover = ShowWindow("vx cover", 30, 20, 90, 70);
  std::vector<std::uint32_t> black(90 * 70, 0);
  EXPECT_TRUE(Eventually([&] {
    Backend().PresentFrame(cover, black.data(), 90, 70, 90 * 4, false);
    return pixel(32, 24) == 0;
  }));
  Backend().DestroyNativeWindow(cover);
  std::string mismatch;
  EXPECT_TRUE(Eventually([&] {
    backend::Event event;
    while (Backend().PollEvent(event)) {
    }
    Present(window, frame);
    mismatch = QuadrantMismatch(x_, 40, 30, 64, 48);
    return mismatch.empty();
  })) << mismatch;
  Backend().DestroyNativeWindow(window);
}

// A frame named as a change of the one the window holds is put only within
// its rectangle: white painted outside it stays off the screen until a frame
// that names no predecessor goes whole.
TEST_F(SdlPresent, AFrameChangeIsPutOnlyWithinItsRectangleWhileTheWindowHoldsItsPredecessor) {
  const NativeWindow window = ShowWindow("vx frame change", 40, 30, 64, 48);
  const QuadrantFrame frame(64, 48);
  ASSERT_EQ(ShowsQuadrants(window, frame, 40, 30, 64, 48), "");
  constexpr std::uint32_t kWhite = 0xFFFFFF;
  QuadrantFrame marked = frame;
  for (std::uint32_t y = 0; y < 5; ++y) {
    for (std::uint32_t x = 0; x < 5; ++x) {
      marked.pixels[(5 + y) * (marked.pitch / 4) + 5 + x] = kWhite;
      marked.pixels[(30 + y) * (marked.pitch / 4) + 40 + x] = kWhite;
    }
  }
  auto pixel = [&](int x, int y) {
    const std::vector<std::uint32_t> at = x_.Grab(40 + x, 30 + y, 1, 1);
    return at.empty() ? 0xBAD0BADu : at[0];
  };
  auto present = [&](const QuadrantFrame& f, std::uint64_t since, backend::FrameRect changed) {
    return Backend().PresentFrameChange(window, f.pixels.data(), f.width, f.height, f.pitch, since,
                                        changed, false);
  };
  std::uint64_t id = present(frame, 0, {});
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(Eventually([&] {
    id = present(marked, id, {5, 5, 10, 10});
    return pixel(5, 5) == kWhite && pixel(9, 9) == kWhite && pixel(10, 10) == kRed;
  }));
  EXPECT_NE(id, 0u);
  EXPECT_EQ(pixel(40, 30), kYellow);
  EXPECT_TRUE(Eventually([&] {
    present(marked, 0, {5, 5, 10, 10});
    return pixel(40, 30) == kWhite && pixel(44, 34) == kWhite && pixel(45, 35) == kYellow;
  }));
  Backend().DestroyNativeWindow(window);
}

TEST_F(SdlPresent, RefusesDisplaysAndModesThatDoNotExist) {
  const NativeWindow window = ShowWindow("vx bad mode", 10, 10, 20, 20);
  DisplayMode absurd;
  absurd.width = 12345;
  absurd.height = 77;
  absurd.format = 22;
  EXPECT_FALSE(Backend().SetWindowFullscreen(window, true, 0, absurd));
  EXPECT_FALSE(Backend().SetWindowFullscreen(window, true, 99, Backend().Displays()[0].desktop));
  EXPECT_FALSE(Backend().SetWindowFullscreen(window + 1000, true, 0, DisplayMode{}));
}

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TEST_F(SdlPresent, WaitingForRefreshGivesAtMostOneFramePerRefreshWithoutSpinning) {
  const std::vector<backend::DisplayInfo> displays = Backend().Displays();
  ASSERT_FALSE(displays.empty());
  const double period = 1.0 / displays[0].desktop.refreshRate;
  const NativeWindow window = ShowWindow("vx pacing", 10, 10, 32, 32);
  const QuadrantFrame frame(32, 32);
  Present(window, frame, true);  // the first frame starts the clock

  constexpr int kFrames = 30;
  const double wallStart = Seconds(CLOCK_MONOTONIC);
  const double cpuStart = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  for (int i = 0; i < kFrames; ++i) Present(window, frame, true);
  const double wall = Seconds(CLOCK_MONOTONIC) - wallStart;
  const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;

  EXPECT_GE(wall, kFrames * period * 0.99);
  // Waiting must sleep: a busy wait would use the processor the whole time.
  EXPECT_LT(cpu, wall * 0.5) << "cpu " << cpu << " s over " << wall << " s";
}

TEST_F(SdlPresent, DisplaysReportTheDesktopModeOfTheServer) {
  const std::vector<backend::DisplayInfo> displays = Backend().Displays();
  ASSERT_FALSE(displays.empty());
  const backend::DisplayInfo& first = displays[0];
  EXPECT_EQ(first.desktop.width, static_cast<std::uint32_t>(x_.ScreenWidth()));
  EXPECT_EQ(first.desktop.height, static_cast<std::uint32_t>(x_.ScreenHeight()));
  EXPECT_EQ(first.desktop.format, 22u);  // the test server's 24-bit depth in 32-bit pixels
  EXPECT_GT(first.desktop.refreshRate, 0u);
  bool listed = false;
  for (const DisplayMode& mode : first.modes) {
    EXPECT_NE(mode.format, 0u);
    EXPECT_GT(mode.refreshRate, 0u);
    listed = listed || (mode.width == first.desktop.width && mode.height == first.desktop.height &&
                        mode.format == first.desktop.format);
  }
  EXPECT_TRUE(listed) << "the desktop mode is missing from the full-screen modes";
}

}  // namespace
}  // namespace vx::test
