// The message queue: sending (at once, nested), posting, peeking, waiting,
// the quit message and what a wait does when nothing is scripted.
#include "backend/headless.h"
#include "message_log.h"

namespace vx::test {
namespace {

using Queue = WindowTest;

TEST_F(Queue, SentMessageFromAHandlerIsHandledAtOnceNested) {
  HWND window = CreateTestWindow(WS_POPUP);
  std::vector<std::string> order;
  SetHandler([&](HWND w, UINT m, WPARAM wp, LPARAM, LRESULT& result) {
    if (m == WM_USER) {
      order.push_back("outer begins");
      // Traced with wParam 4: the inner message gets 5 and returns it, and the outer one adds 100,
      // which gives the sender 105.
      result = SendMessageA(w, WM_USER + 1, wp + 1, 0) + 100;
      order.push_back("outer ends");
      return true;
    }
    if (m == WM_USER + 1) {
      order.push_back("inner");
      result = static_cast<LRESULT>(wp);
      return true;
    }
    return false;
  });
  Log().Clear();
  EXPECT_EQ(SendMessageA(window, WM_USER, 4, 0), 105);
  EXPECT_EQ(order, (std::vector<std::string>{"outer begins", "inner", "outer ends"}));
  // The log follows arrival, so the outer message stands before the inner one although it finishes
  // later.
  EXPECT_EQ(Log().Compare({{WM_USER, kWParam, 4}, {WM_USER + 1, kWParam, 5}}), "");
  // Sent messages go straight to the handler and never pass through the queue.
  EXPECT_EQ(win32::testing::QueuedMessages(), 0u);
}

TEST_F(Queue, PeekLeavesOrTakesAndPostedMessagesKeepTheirOrder) {
  HWND window = CreateTestWindow(WS_POPUP);
  MSG msg{};
  // Nothing is waiting yet, because the messages of creating a hidden window were sent and not
  // posted.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  PostMessageA(window, WM_USER, 1, 0);
  PostMessageA(nullptr, WM_USER + 2, 2, 0);  // a message for no window
  PostMessageA(window, WM_USER + 1, 3, 0);

  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_EQ(win32::testing::QueuedMessages(), 3u);
  // A range filter skips what lies outside it.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  // The message posted last is taken from behind the two others, which stay where they were.
  EXPECT_EQ(msg.wParam, 3u);
  // A window filter skips the message that has no window.
  ASSERT_TRUE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER);
  // Only the message without a window is left, and the window filter must not return it.
  EXPECT_FALSE(PeekMessageA(&msg, window, 0, 0, PM_REMOVE));
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, WM_USER + 2);
  EXPECT_EQ(msg.hwnd, nullptr);
  // With no window there is no procedure to call, so dispatching just returns 0.
  EXPECT_EQ(DispatchMessageA(&msg), 0);
}

TEST_F(Queue, QuitComesAfterPostedMessagesAndEndsGetMessage) {
  HWND window = CreateTestWindow(WS_POPUP);
  // Asked for before WM_USER is posted but delivered after it: the quit request waits until the
  // posted messages are gone.
  PostQuitMessage(7);
  PostMessageA(window, WM_USER, 0, 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER);
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.message, WM_USER);
  // Peeking without removing leaves the quit request in place.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  // GetMessageA returns 0 only for WM_QUIT here, and 7 arrives as its wParam. This takes the
  // request away, so the next peek finds nothing.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(backend::Headless().StarvedWaits(), 0u);
}

TEST_F(Queue, WaitWithNothingScriptedEndsAsQuitAndIsCounted) {
  CreateTestWindow(WS_POPUP);
  MSG msg{};
  // A wait that can never end writes a notice to stderr, which is captured so that its text can be
  // checked.
  testing::internal::CaptureStderr();
  // The wait ends with 0, as for a quit, so an ordinary message loop finishes instead of blocking
  // for good.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(backend::Headless().StarvedWaits(), 1u);
  EXPECT_NE(said.find("nothing is scripted"), std::string::npos);
}

TEST_F(Queue, IdleHookFeedsTheWaitingLoopAndEndsIt) {
  HWND window = CreateTestWindow(WS_POPUP);
  int wakes = 0;
  // The hook returns true to let the wait look again and false to end it. Calls made while nobody
  // is waiting are not counted as wakes.
  backend::Headless().SetIdleHook([&](bool waiting) {
    if (!waiting) return true;
    ++wakes;
    if (wakes == 1) {
      PostMessageA(window, WM_USER, 0, 0);  // a posted message
      return true;
    }
    if (wakes == 2) {
      backend::Event key;  // an input event
      key.type = backend::EventType::KeyDown;
      // Input events name the backend's window, not the HWND.
      key.window = backend::Headless().Windows().front();
      key.virtualKey = 'A';
      backend::Headless().QueueEvent(key);
      return true;
    }
    return false;  // the script is over
  });
  std::vector<UINT> taken;
  MSG msg{};
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) taken.push_back(msg.message);
  // The loop never calls TranslateMessage, so the key press brings no WM_CHAR.
  EXPECT_EQ(taken, (std::vector<UINT>{WM_USER, WM_KEYDOWN}));
  EXPECT_EQ(wakes, 3);
  // Ending the wait from the hook is a planned end and does not count as starved.
  EXPECT_EQ(backend::Headless().StarvedWaits(), 0u);
}

TEST_F(Queue, HookThatFeedsNothingCannotHangTheWait) {
  CreateTestWindow(WS_POPUP);
  // Claims each time that there is something to look at, though nothing was queued. The wait has
  // to notice that and give up.
  backend::Headless().SetIdleHook([](bool) { return true; });
  MSG msg{};
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(backend::Headless().StarvedWaits(), 1u);
}

TEST_F(Queue, HookThatFeedsOnlyMessagelessEventsCannotHangTheWait) {
  HWND window = CreateTestWindow(WS_POPUP | WS_VISIBLE);
  // A visible window leaves a paint message waiting. It is handled first, so GetMessageA depends
  // on the hook alone.
  DispatchWaiting();
  backend::Headless().SetIdleHook([&](bool waiting) {
    if (!waiting) return true;
    backend::Event e;  // gaining a focus it has: no message at all
    e.type = backend::EventType::FocusGained;
    e.window = backend::Headless().Windows().front();
    // There is a fresh event on every call, so an empty event queue cannot be the sign to stop.
    // What counts is that no message came of it.
    backend::Headless().QueueEvent(e);
    return true;
  });
  MSG msg{};
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("gave no message"), std::string::npos);
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(Queue, TranslateMessageMakesTheCharacterTheNextMessage) {
  HWND window = CreateTestWindow(WS_POPUP);
  // Acts as a marker. A character has to come in front of it, and a key without one leaves it as
  // the next message.
  PostMessageA(window, WM_USER, 0, 0);
  struct Case {
    UINT message;
    WPARAM key;
    UINT expected;  // 0: no character
    WPARAM character;
  };
  // No Shift is held, so the key 'Q' gives a small 'q'. Key releases and F1 give no character, and
  // a system key gives WM_SYSCHAR.
  const Case cases[] = {
      {WM_KEYDOWN, 'Q', WM_CHAR, 'q'},        {WM_KEYDOWN, VK_RETURN, WM_CHAR, '\r'},
      {WM_KEYDOWN, VK_ESCAPE, WM_CHAR, 0x1B}, {WM_KEYDOWN, VK_F1, 0, 0},
      {WM_SYSKEYDOWN, 'X', WM_SYSCHAR, 'x'},  {WM_KEYUP, 'Q', 0, 0},
  };
  for (const Case& c : cases) {
    MSG key{window, c.message, c.key, 1, 0, {}};
    TranslateMessage(&key);
    MSG next{};
    ASSERT_TRUE(PeekMessageA(&next, nullptr, 0, 0, PM_NOREMOVE));
    if (c.expected) {
      EXPECT_EQ(next.message, c.expected) << c.key;
      EXPECT_EQ(next.wParam, c.character) << c.key;
      // Takes the character out, so the marker is in front again for the next case.
      PeekMessageA(&next, nullptr, 0, 0, PM_REMOVE);
    } else {
      EXPECT_EQ(next.message, WM_USER) << c.key;
    }
  }
}

TEST_F(Queue, PaintComesOnceAfterShowingWhenTheQueueIsEmpty) {
  HWND window = CreateTestWindow(WS_POPUP | WS_VISIBLE);
  PostMessageA(window, WM_USER, 0, 0);
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER);
  // The window was shown before WM_USER was posted, yet its paint comes second, because painting
  // waits for posted messages.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_PAINT);
  EXPECT_EQ(msg.hwnd, window);
  // Taking WM_PAINT with PM_REMOVE is enough to use it up, even though it was never dispatched.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
}  // namespace vx::test
