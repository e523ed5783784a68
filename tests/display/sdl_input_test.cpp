// Input sent through the X server (xdotool) arrives as backend Events with the
// platform's virtual keys, buttons and client coordinates; window changes too.
#include <sstream>

#include "sdl_fixture.h"

namespace vx::test {
namespace {

using backend::Event;
using backend::EventType;
using backend::MouseButton;
using backend::NativeWindow;

// Sends input through the X server and checks the events that come out of the backend.
// FocusedWindow sets the stage: a window at a known place, the pointer over it, the focus gained.
// Collect and WaitFor then read from one queue and drop what does not match, so a test has to wait
// for things in the order they happen. Taking kLeft and kTop from a desktop position gives the
// client position: 170, 160 becomes 70, 40.
constexpr int kLeft = 100;
constexpr int kTop = 120;

class SdlInput : public SdlDisplayTest {
 protected:
  // A focused window with the pointer over it at client (50, 30).
  NativeWindow FocusedWindow(const std::string& title) {
    const NativeWindow window = ShowWindow(title, kLeft, kTop, 200, 150);
    EXPECT_EQ(Xdotool("mousemove " + std::to_string(kLeft + 50) + " " + std::to_string(kTop + 30)),
              0);
    // Keys go to the window with the focus, so a test may send them only after the FocusGained
    // awaited here.
    Backend().RaiseAndFocus(window);
    EXPECT_TRUE(WaitFor(
        [&](const Event& e) { return e.type == EventType::FocusGained && e.window == window; }));
    return window;
  }

  // Events of the given kinds, until `count` have arrived or the time is up.
  std::vector<Event> Collect(std::initializer_list<EventType> types, std::size_t count) {
    std::vector<Event> events;
    // The match function gathers events as it goes and the result of WaitFor is not used. When
    // time runs out the list is just shorter, so check its size before indexing. Events after the
    // last one counted stay queued for the next wait.
    WaitFor([&](const Event& e) {
      for (EventType type : types) {
        if (e.type == type) events.push_back(e);
      }
      return events.size() >= count;
    });
    return events;
  }
};

TEST_F(SdlInput, KeysArriveWithTheirVirtualKeys) {
  const NativeWindow window = FocusedWindow("vx keys");
  // Letters are expected as their capital's code though no Shift is held, and the left Shift,
  // Control and Alt as the codes that name no side.
  const struct {
    const char* xName;
    std::uint32_t virtualKey;
  } keys[] = {
      {"a", 'A'},          {"z", 'Z'},        {"0", '0'},          {"7", '7'},      {"F1", 0x70},
      {"F12", 0x7B},       {"Escape", 0x1B},  {"Return", 0x0D},    {"space", 0x20}, {"Tab", 0x09},
      {"BackSpace", 0x08}, {"Delete", 0x2E},  {"Home", 0x24},      {"End", 0x23},   {"Prior", 0x21},
      {"Next", 0x22},      {"Insert", 0x2D},  {"Left", 0x25},      {"Up", 0x26},    {"Right", 0x27},
      {"Down", 0x28},      {"Shift_L", 0x10}, {"Control_L", 0x11}, {"Alt_L", 0x12}, {"minus", 0xBD},
      {"slash", 0xBF},
  };
  std::string arguments = "key --delay 20";
  for (const auto& key : keys) arguments += std::string(" ") + key.xName;
  ASSERT_EQ(Xdotool(arguments), 0);

  const std::vector<Event> events =
      Collect({EventType::KeyDown, EventType::KeyUp}, 2 * std::size(keys));
  ASSERT_EQ(events.size(), 2 * std::size(keys));
  // Each key is released before the next is pressed, so key i has its press at 2 * i and its
  // release right after: F1, the fifth, is at 8 and 9.
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    SCOPED_TRACE(keys[i].xName);
    const Event& down = events[2 * i];
    const Event& up = events[2 * i + 1];
    EXPECT_EQ(down.type, EventType::KeyDown);
    EXPECT_EQ(up.type, EventType::KeyUp);
    EXPECT_EQ(down.virtualKey, keys[i].virtualKey);
    EXPECT_EQ(up.virtualKey, keys[i].virtualKey);
    EXPECT_EQ(down.window, window);
    EXPECT_FALSE(down.repeat);
    // Alt is a system key by itself; nothing else here is.
    EXPECT_EQ(down.altDown, keys[i].virtualKey == 0x12);
  }
}

TEST_F(SdlInput, AltHeldMakesSystemKeysAndHeldKeysRepeat) {
  FocusedWindow("vx system keys");
  ASSERT_EQ(Xdotool("key alt+x"), 0);
  // Two presses, Alt first, and then two releases. Taking all four leaves none of them for the
  // next Collect.
  const std::vector<Event> alt = Collect({EventType::KeyDown, EventType::KeyUp}, 4);
  ASSERT_EQ(alt.size(), 4u);
  EXPECT_EQ(alt[0].virtualKey, 0x12u);
  EXPECT_EQ(alt[1].type, EventType::KeyDown);
  EXPECT_EQ(alt[1].virtualKey, static_cast<std::uint32_t>('X'));
  EXPECT_TRUE(alt[1].altDown);

  // The same key without Alt: the flag must not outlive the release of Alt.
  ASSERT_EQ(Xdotool("key x"), 0);
  const std::vector<Event> plain = Collect({EventType::KeyDown}, 1);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_FALSE(plain[0].altDown);

  // Held past the server's repeat delay, the key repeats until its release.
  ASSERT_EQ(Xdotool("keydown c sleep 1.5 keyup c"), 0);
  std::vector<Event> held;
  WaitFor([&](const Event& e) {
    // The release of x is still queued, because the Collect above stopped at its press; without
    // this line it would end the wait at once.
    if (e.virtualKey != 'C') return false;
    if (e.type == EventType::KeyDown || e.type == EventType::KeyUp) held.push_back(e);
    return e.type == EventType::KeyUp;
  });
  // The first press, at least one repeat and the release. How many repeats come depends on the
  // server's rate, so no exact number is expected.
  ASSERT_GE(held.size(), 3u);
  EXPECT_FALSE(held.front().repeat);
  EXPECT_TRUE(held[1].repeat);
  EXPECT_EQ(held[1].virtualKey, static_cast<std::uint32_t>('C'));
  EXPECT_EQ(held.back().type, EventType::KeyUp);
}

TEST_F(SdlInput, TypedTextArrivesAsCharacters) {
  FocusedWindow("vx text");
  ASSERT_EQ(Xdotool("type --delay 20 'Ok 7'"), 0);
  // The capital O also needs Shift, which must not yield a character of its own; the key events in
  // between are dropped.
  const std::vector<Event> chars = Collect({EventType::Char}, 4);
  std::u32string text;
  for (const Event& e : chars) text += static_cast<char32_t>(e.character);
  EXPECT_EQ(text, U"Ok 7");
}

TEST_F(SdlInput, ButtonsAndMotionCarryClientCoordinatesAndThePointerIsOnTheDesktop) {
  const NativeWindow window = FocusedWindow("vx mouse");
  ASSERT_EQ(Xdotool("mousemove 170 160"), 0);
  // Matches the exact target, since the motion from FocusedWindow may still be queued and would
  // satisfy a looser test.
  const auto moved = WaitFor([](const Event& e) {
    return e.type == EventType::MouseMove && e.x == 170 - kLeft && e.y == 160 - kTop;
  });
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->window, window);
  EXPECT_EQ(moved->x, 170 - kLeft);
  EXPECT_EQ(moved->y, 160 - kTop);
  int x = 0;
  int y = 0;
  // Unlike the events, this reports desktop coordinates, so kLeft and kTop are not subtracted.
  Backend().PointerPosition(x, y);
  EXPECT_EQ(x, 170);
  EXPECT_EQ(y, 160);

  ASSERT_EQ(Xdotool("click 1 click 2 click 3"), 0);
  const std::vector<Event> buttons = Collect({EventType::ButtonDown, EventType::ButtonUp}, 6);
  ASSERT_EQ(buttons.size(), 6u);
  const MouseButton expected[] = {MouseButton::Left, MouseButton::Middle, MouseButton::Right};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // Presses are at even places and releases at odd ones; i / 2 gives the button, so 2 and 3 are
    // the middle one.
    EXPECT_EQ(buttons[i].type, i % 2 == 0 ? EventType::ButtonDown : EventType::ButtonUp);
    EXPECT_EQ(buttons[i].button, expected[i / 2]);
    EXPECT_EQ(buttons[i].x, 170 - kLeft);
    EXPECT_EQ(buttons[i].y, 160 - kTop);
  }
}

TEST_F(SdlInput, FocusMovesAndTheDesktopAsksToClose) {
  const NativeWindow first = FocusedWindow("vx first");
  const NativeWindow second = ShowWindow("vx second", 400, 300, 80, 60);
  Backend().RaiseAndFocus(second);
  EXPECT_TRUE(
      WaitFor([&](const Event& e) { return e.type == EventType::FocusLost && e.window == first; }));

  // The title is the window's name on the desktop, and what a close request finds.
  Backend().SetWindowTitle(second, "vx closing");
  unsigned long xWindow = 0;
  // The new title reaches the server with some delay, hence the retries. The id found is the X
  // server's own, not the backend's handle; the event must lead back to the handle.
  ASSERT_TRUE(Eventually([&] { return (xWindow = x_.FindWindow("vx closing")) != 0; }));
  ASSERT_TRUE(x_.SendCloseRequest(xWindow));
  const auto close = WaitFor([](const Event& e) { return e.type == EventType::CloseRequested; });
  ASSERT_TRUE(close);
  EXPECT_EQ(close->window, second);

  // Destroyed, it leaves the desktop and its handle is refused.
  Backend().DestroyNativeWindow(second);
  EXPECT_TRUE(Eventually([&] { return x_.FindWindow("vx closing") == 0; }));
  EXPECT_FALSE(Backend().SetWindowFullscreen(second, true, 0, backend::DisplayMode{}));
}

TEST_F(SdlInput, WaitTimesOutWhenNothingArrives) {
  ShowWindow("vx quiet", 10, 10, 20, 20);
  backend::Event event;
  // Showing a window brings late events, and one of them would cut the timed wait below short.
  while (Backend().WaitEvent(event, 500)) {  // until the window has settled
  }
  EXPECT_FALSE(Backend().PollEvent(event));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Backend().WaitEvent(event, 200)) << "event " << static_cast<int>(event.type);
  // A wait may last longer than asked but must not give up early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
}

}  // namespace
}  // namespace vx::test
