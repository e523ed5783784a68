// The headless backend on its own: the virtual desktop, captured frames,
// scripted events and which backend is current.
#include "backend/headless.h"

#include <gtest/gtest.h>

namespace vx::backend {
namespace {

class Headless : public ::testing::Test {
 protected:
  void SetUp() override { backend.Reset(); }
  HeadlessBackend backend;
};

TEST_F(Headless, DefaultDesktopIsOneDisplayWithTheCommonModes) {
  auto displays = backend.Displays();
  ASSERT_EQ(displays.size(), 1u);
  const DisplayMode& desktop = displays[0].desktop;
  EXPECT_EQ(desktop.width, 1280u);
  EXPECT_EQ(desktop.height, 720u);
  EXPECT_EQ(desktop.format, 22u);
  for (std::uint32_t format : {22u, 23u}) {
    for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}, {1280u, 720u}}) {
      bool found = false;
      for (const DisplayMode& m : displays[0].modes) {
        found =
            found || (m.width == w && m.height == h && m.format == format && m.refreshRate == 60);
      }
      EXPECT_TRUE(found) << w << "x" << h << " format " << format;
    }
  }
  DisplayInfo small;
  small.desktop = {640, 480, 60, 23};
  small.modes = {small.desktop};
  backend.SetDisplays({small, HeadlessBackend::DefaultDisplay()});
  EXPECT_EQ(backend.Displays().size(), 2u);
  EXPECT_EQ(backend.Displays()[0].desktop.format, 23u);
}

TEST_F(Headless, PresentedFramesAreCapturedRowByRow) {
  NativeWindow window = backend.CreateNativeWindow({"w", 0, 0, 3, 2, true});
  int hooked = 0;
  backend.SetPresentHook([&](NativeWindow w) {
    EXPECT_EQ(w, window);
    ++hooked;
  });
  // Rows of 3 pixels with a pitch of 16 bytes: the padding is not captured.
  std::uint32_t pixels[2][4] = {{1, 2, 3, 0xEEEEEEEE}, {4, 5, 6, 0xEEEEEEEE}};
  backend.PresentFrame(window, pixels, 3, 2, 16, true);
  backend.PresentFrame(window, pixels, 3, 2, 16, false);
  const HeadlessWindow* w = backend.Window(window);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->frame.width, 3u);
  EXPECT_EQ(w->frame.height, 2u);
  EXPECT_EQ(w->frame.count, 2u);
  EXPECT_EQ(w->frame.pixels, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(hooked, 2);
  // A pitch shorter than a row, or an unknown window, captures nothing.
  backend.PresentFrame(window, pixels, 3, 2, 8, false);
  backend.PresentFrame(window + 1, pixels, 3, 2, 16, false);
  EXPECT_EQ(w->frame.count, 2u);
}

// A frame of a new size starts black and only pages with colour in them are
// copied: single lit pixels anywhere (at either end, next to page edges) come
// through, and black pages hold nothing from an earlier frame of another shape.
TEST_F(Headless, AFrameOfANewSizeIsWholeWhereverItIsLitAndBlackElsewhere) {
  NativeWindow window = backend.CreateNativeWindow({"w", 0, 0, 1000, 37, true});
  const std::size_t count = 1000 * 37;
  std::vector<std::uint32_t> lit(count, 0x00ABCDEF);
  backend.PresentFrame(window, lit.data(), 1000, 37, 4000, false);
  ASSERT_EQ(backend.Window(window)->frame.pixels, lit);

  std::vector<std::uint32_t> sparse(count, 0);
  for (std::size_t i = 0; i < count; i += 1021) sparse[i] = static_cast<std::uint32_t>(i + 1);
  for (std::size_t i = 1023; i + 1 < count; i += 4096) sparse[i] = sparse[i + 1] = 7;
  sparse[count - 1] = 0xFF000000;
  backend.PresentFrame(window, sparse.data(), 37, 1000, 148, false);
  EXPECT_EQ(backend.Window(window)->frame.width, 37u);
  EXPECT_EQ(backend.Window(window)->frame.pixels, sparse);

  const std::vector<std::uint32_t> black(count, 0);
  backend.PresentFrame(window, black.data(), 1000, 37, 4000, false);
  EXPECT_EQ(backend.Window(window)->frame.pixels, black);
}

// A frame that names the one the window holds is copied only where it
// changed (pixels elsewhere keep the earlier frame's values, which the caller
// promised are the same); any other frame is copied whole.
TEST_F(Headless, AChangedFrameIsCopiedOnlyWhereItChangedWhileTheWindowHoldsItsPredecessor) {
  NativeWindow window = backend.CreateNativeWindow({"w", 0, 0, 4, 3, true});
  NativeWindow other = backend.CreateNativeWindow({"o", 0, 0, 4, 3, true});
  int hooked = 0;
  backend.SetPresentHook([&](NativeWindow) { ++hooked; });
  const auto frameOf = [](std::uint32_t base) {
    std::vector<std::uint32_t> f(12);
    for (std::uint32_t i = 0; i < 12; ++i) f[i] = base + i;
    return f;
  };
  const auto a = frameOf(100), b = frameOf(200);
  const std::uint64_t first = backend.PresentFrameChange(window, a.data(), 4, 3, 16, 0, {}, false);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(backend.Window(window)->frame.pixels, a);  // `since` 0: whole, whatever `changed` says

  // Columns 1-2 of row 1 (a rectangle past the frame's edge is cut to it).
  const std::uint64_t second =
      backend.PresentFrameChange(window, b.data(), 4, 3, 16, first, {1, 1, 3, 2}, false);
  EXPECT_GT(second, first);
  std::vector<std::uint32_t> want = a;
  want[5] = 205, want[6] = 206;
  EXPECT_EQ(backend.Window(window)->frame.pixels, want);
  EXPECT_EQ(backend.Window(window)->frame.id, second);
  backend.PresentFrameChange(window, b.data(), 4, 3, 16, second, {2, 2, 99, 99}, false);
  want[10] = 210, want[11] = 211;
  EXPECT_EQ(backend.Window(window)->frame.pixels, want);

  // Nothing changed: nothing is copied, but it is a frame all the same.
  const std::uint64_t count = backend.Window(window)->frame.count;
  const std::uint64_t held = backend.Window(window)->frame.id;
  EXPECT_NE(backend.PresentFrameChange(window, a.data(), 4, 3, 16, held, {}, false), held);
  EXPECT_EQ(backend.Window(window)->frame.pixels, want);
  EXPECT_EQ(backend.Window(window)->frame.count, count + 1);

  // A stale id (another frame came in between), another window's id, or a
  // new size: whole.
  const std::uint64_t stale = backend.Window(window)->frame.id;
  backend.PresentFrame(window, a.data(), 4, 3, 16, false);
  backend.PresentFrameChange(window, b.data(), 4, 3, 16, stale, {0, 0, 1, 1}, false);
  EXPECT_EQ(backend.Window(window)->frame.pixels, b);
  const std::uint64_t elsewhere =
      backend.PresentFrameChange(other, a.data(), 4, 3, 16, 0, {}, false);
  backend.PresentFrameChange(window, a.data(), 4, 3, 16, elsewhere, {0, 0, 1, 1}, false);
  EXPECT_EQ(backend.Window(window)->frame.pixels, a);
  const std::uint64_t wide = backend.Window(window)->frame.id;
  const auto c = frameOf(300);
  backend.PresentFrameChange(window, c.data(), 3, 4, 12, wide, {0, 0, 1, 1}, false);
  EXPECT_EQ(backend.Window(window)->frame.pixels, c);
  EXPECT_EQ(backend.Window(window)->frame.width, 3u);

  // Refused frames capture nothing and hold no id.
  EXPECT_EQ(backend.PresentFrameChange(window, c.data(), 3, 4, 8, 0, {}, false), 0u);
  EXPECT_EQ(backend.PresentFrameChange(window + 9, c.data(), 3, 4, 12, 0, {}, false), 0u);
  EXPECT_EQ(hooked, 9);
}

TEST_F(Headless, FullScreenOnlyAtAModeTheDisplayHas) {
  NativeWindow window = backend.CreateNativeWindow({});
  EXPECT_FALSE(backend.SetWindowFullscreen(window, true, 0, {700, 500, 60, 22}));
  EXPECT_FALSE(backend.SetWindowFullscreen(window, true, 1, {640, 480, 60, 22}));
  EXPECT_TRUE(backend.SetWindowFullscreen(window, true, 0, {640, 480, 60, 23}));
  EXPECT_TRUE(backend.Window(window)->fullscreen);
  EXPECT_EQ(backend.Window(window)->fullscreenMode.width, 640u);
  EXPECT_TRUE(backend.SetWindowFullscreen(window, false, 0, {}));
  EXPECT_FALSE(backend.Window(window)->fullscreen);
}

TEST_F(Headless, EventsOfADestroyedWindowAreDropped) {
  NativeWindow a = backend.CreateNativeWindow({});
  NativeWindow b = backend.CreateNativeWindow({});
  Event e;
  e.type = EventType::KeyDown;
  e.window = a;
  backend.QueueEvent(e);
  e.window = b;
  backend.QueueEvent(e);
  backend.DestroyNativeWindow(a);
  EXPECT_EQ(backend.Window(a), nullptr);
  Event got;
  ASSERT_TRUE(backend.PollEvent(got));
  EXPECT_EQ(got.window, b);
  EXPECT_FALSE(backend.PollEvent(got));
  EXPECT_EQ(backend.Windows(), std::vector<NativeWindow>{b});
}

TEST_F(Headless, WaitRunsTheIdleHookAndEndsWhenTheScriptDoes) {
  std::vector<bool> calls;
  backend.SetIdleHook([&](bool waiting) {
    calls.push_back(waiting);
    if (calls.size() == 2) {
      Event e;
      e.type = EventType::FocusLost;
      backend.QueueEvent(e);
    }
    return calls.size() < 3;
  });
  Event got;
  EXPECT_FALSE(backend.PollEvent(got));     // a poll: hook told it only polls
  EXPECT_TRUE(backend.WaitEvent(got, -1));  // the hook queued an event
  EXPECT_EQ(got.type, EventType::FocusLost);
  EXPECT_FALSE(backend.WaitEvent(got, -1));  // the hook ends the script
  EXPECT_FALSE(backend.WaitEvent(got, 10));  // a limited wait passes at once
  EXPECT_EQ(calls, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(backend.StarvedWaits(), 0u);
}

TEST_F(Headless, IsCurrentUntilAnotherBackendIsSet) {
  EXPECT_EQ(&Current(), &vx::backend::Headless());
  SetCurrent(&backend);
  EXPECT_EQ(&Current(), &backend);
  SetCurrent(nullptr);
  EXPECT_EQ(&Current(), &vx::backend::Headless());
  EXPECT_STREQ(Current().Name(), "headless");
}

}  // namespace
}  // namespace vx::backend
