// Backend input and window-state events, turned into messages in the
// platform's order, and the default processing of the system keys.
#include "backend/headless.h"
#include "message_log.h"
#include "win32/native.h"
#include "win32/resources.h"

namespace vx::test {
namespace {

// Puts backend events into the headless queue, lets DispatchWaiting turn them into window
// messages, and compares the log with the expected sequence. The fixture creates a visible window
// with its client area at screen position 10,20, then empties the queue and the log, so that a
// test sees only what its own events cause. In the tables, kPosted marks messages that must arrive
// through the queue; the others are mostly sent while such a message or an event is handled.
class Input : public WindowTest {
 protected:
  void SetUp() override {
    // Comes first because it registers the window class and clears the windowing state.
    WindowTest::SetUp();
    window = CreateTestWindow(WS_POPUP | WS_VISIBLE, 10, 20, 100, 80);
    native = win32::NativeWindowOf(window);
    // Creating and showing the window produces messages of its own. They are delivered now and
    // then removed from the log.
    DispatchWaiting();
    Log().Clear();
  }

  void Queue(backend::EventType type, UINT key = 0, bool repeat = false) {
    backend::Event e;
    e.type = type;
    e.window = native;
    e.virtualKey = key;
    e.repeat = repeat;
    backend::Headless().QueueEvent(e);
  }

  // The position is relative to the client area, not to the screen.
  void Button(backend::EventType type, backend::MouseButton button, int x, int y) {
    backend::Event e;
    e.type = type;
    e.window = native;
    e.button = button;
    e.x = x;
    e.y = y;
    backend::Headless().QueueEvent(e);
  }

  HWND window = nullptr;
  backend::NativeWindow native = 0;
};

// Bit 29 of a key message's lParam, set while Alt is held down.
constexpr LPARAM kAlt = LPARAM{1} << 29;

TEST_F(Input, KeysArePostedAsKeyMessages) {
  Queue(backend::EventType::KeyDown, 'K');
  Queue(backend::EventType::KeyDown, 'K', true);
  Queue(backend::EventType::KeyUp, 'K');
  DispatchWaiting();
  // The key messages carry the key code 'K', and the character is 'k' because Shift is not down.
  // Each character is delivered before the next key event.
  EXPECT_EQ(Log().Compare({{WM_KEYDOWN, kWParam | kPosted, 'K'},
                           {WM_CHAR, kWParam | kPosted, 'k'},
                           {WM_KEYDOWN, kWParam | kPosted, 'K'},
                           {WM_CHAR, kWParam | kPosted, 'k'},
                           {WM_KEYUP, kWParam | kPosted, 'K'}}),
            "");
  // The characters take positions 1 and 3, so the press, the repeat and the release are at 0, 2
  // and 4.
  const auto& m = Log().Messages();
  EXPECT_EQ(m[0].lParam & (LPARAM{1} << 30), 0);  // first press: the key was up
  EXPECT_NE(m[2].lParam & (LPARAM{1} << 30), 0);  // repeat: it was down already
  EXPECT_NE(m[4].lParam & (LPARAM{1} << 31), 0);  // release
}

TEST_F(Input, AltF4ClosesAndDestroysTheWindow) {
  Queue(backend::EventType::KeyDown, VK_MENU);
  Queue(backend::EventType::KeyDown, VK_F4);
  DispatchWaiting();
  EXPECT_FALSE(IsWindow(window));
  // The two key messages are posted. The default processing of F4 with Alt sends the close
  // command, which leads to WM_CLOSE and from there to destruction. The window is hidden and loses
  // activation and focus before WM_DESTROY, and WM_NCDESTROY is the last message it gets.
  std::vector<Expected> expected = {{WM_SYSKEYDOWN, kWParam | kPosted, VK_MENU},
                                    {WM_SYSKEYDOWN, kWParam | kPosted, VK_F4},
                                    {WM_SYSCOMMAND, kWParam, SC_CLOSE},
                                    {WM_CLOSE},
                                    {WM_WINDOWPOSCHANGING},
                                    {WM_WINDOWPOSCHANGED},
                                    {WM_NCACTIVATE, kWParam, FALSE},
                                    {WM_ACTIVATE, kWParam, WA_INACTIVE},
                                    {WM_ACTIVATEAPP, kWParam, FALSE},
                                    {WM_KILLFOCUS},
                                    {WM_DESTROY},
                                    {WM_NCDESTROY}};
  EXPECT_EQ(Log().Compare(expected), "");
  // Position 1 is the F4 press, which must carry the Alt bit.
  EXPECT_NE(Log().Messages()[1].lParam & kAlt, 0);
}

TEST_F(Input, AltAloneGivesTheKeyboardMenuCommand) {
  static const win32::MenuItemResource items[] = {{"Go/stop", 40004}};
  static const win32::PopupResource popups[] = {{"&File", items}};
  static const win32::MenuResource menus[] = {{141, popups}};
  win32::ResourceTable table;
  table.menus = menus;
  win32::RegisterResources(nullptr, &table);
  SetMenu(window, LoadMenuA(nullptr, MAKEINTRESOURCEA(141)));

  // Pressing and releasing Alt with nothing in between gives the menu command, sent when the key
  // is released.
  Queue(backend::EventType::KeyDown, VK_MENU);
  Queue(backend::EventType::KeyUp, VK_MENU);
  // Alt with another key in between is no menu command.
  Queue(backend::EventType::KeyDown, VK_MENU);
  Queue(backend::EventType::KeyDown, 'X');
  Queue(backend::EventType::KeyUp, 'X');
  Queue(backend::EventType::KeyUp, VK_MENU);
  DispatchWaiting();
  // The first release is followed by the command and the menu loop. The second is followed by
  // nothing, because X was pressed while Alt was down. That press also yields WM_SYSCHAR instead
  // of WM_CHAR.
  EXPECT_EQ(Log().Compare({{WM_SYSKEYDOWN, kWParam | kPosted, VK_MENU},
                           {WM_SYSKEYUP, kWParam | kPosted, VK_MENU},
                           {WM_SYSCOMMAND, kWParam, SC_KEYMENU},
                           {WM_ENTERMENULOOP},
                           {WM_INITMENU},
                           {WM_EXITMENULOOP},
                           {WM_SYSKEYDOWN, kWParam | kPosted, VK_MENU},
                           {WM_SYSKEYDOWN, kWParam | kPosted, 'X'},
                           {WM_SYSCHAR, kWParam | kPosted, 'x'},
                           {WM_SYSKEYUP, kWParam | kPosted, 'X'},
                           {WM_SYSKEYUP, kWParam | kPosted, VK_MENU}}),
            "");
  // The window and its menu go before the table that the menu was loaded from is unregistered.
  DestroyWindow(window);
  win32::RegisterResources(nullptr, nullptr);
}

TEST_F(Input, FocusChangesAnnounceActivationInOrder) {
  Queue(backend::EventType::FocusLost);
  DispatchWaiting();
  // On loss the frame and the window are told first, then the application, and the keyboard focus
  // goes last.
  EXPECT_EQ(Log().Compare({{WM_NCACTIVATE, kWParam, FALSE},
                           {WM_ACTIVATE, kBoth, WA_INACTIVE, 0},
                           {WM_ACTIVATEAPP, kWParam, FALSE},
                           {WM_KILLFOCUS}}),
            "");
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  win32::WindowState state;
  ASSERT_TRUE(win32::QueryWindowState(window, state));
  EXPECT_FALSE(state.foreground);
  EXPECT_EQ(state.deactivations, 1u);

  Log().Clear();
  Queue(backend::EventType::FocusGained);
  DispatchWaiting();
  // On gain the application is told first, unlike on loss, and the focus again comes last.
  EXPECT_EQ(Log().Compare({{WM_ACTIVATEAPP, kWParam, TRUE},
                           {WM_NCACTIVATE, kWParam, TRUE},
                           {WM_ACTIVATE, kWParam, WA_ACTIVE},
                           {WM_SETFOCUS}}),
            "");
  EXPECT_EQ(GetForegroundWindow(), window);
  // Gaining the focus it already has changes nothing.
  Log().Clear();
  Queue(backend::EventType::FocusGained);
  DispatchWaiting();
  EXPECT_TRUE(Log().Messages().empty());
}

TEST_F(Input, MinimiseAndRestoreResizeAndMoveActivation) {
  Queue(backend::EventType::Minimized);
  DispatchWaiting();
  // The new size is announced before the activation is lost. The high word 1 in WM_ACTIVATE says
  // that the window is minimised, which is the difference from a plain loss of focus.
  EXPECT_EQ(Log().Compare({{WM_WINDOWPOSCHANGING},
                           {WM_WINDOWPOSCHANGED},
                           {WM_SIZE, kBoth, SIZE_MINIMIZED, 0},
                           {WM_NCACTIVATE, kWParam, FALSE},
                           {WM_ACTIVATE, kWParam, MAKEWPARAM(WA_INACTIVE, 1)},
                           {WM_ACTIVATEAPP, kWParam, FALSE},
                           {WM_KILLFOCUS}}),
            "");
  EXPECT_TRUE(IsIconic(window));
  RECT client;
  GetClientRect(window, &client);
  // A minimised window has an empty client area.
  EXPECT_EQ(client.right, 0);

  Log().Clear();
  Queue(backend::EventType::Restored);
  DispatchWaiting();
  // The old size of 100 by 80 returns before activation does. WM_PAINT comes at the end, because
  // painting waits until no other messages are left.
  EXPECT_EQ(Log().Compare({{WM_WINDOWPOSCHANGING},
                           {WM_WINDOWPOSCHANGED},
                           {WM_SIZE, kBoth, SIZE_RESTORED, MAKELPARAM(100, 80)},
                           {WM_ACTIVATEAPP, kWParam, TRUE},
                           {WM_NCACTIVATE, kWParam, TRUE},
                           {WM_ACTIVATE, kWParam, WA_ACTIVE},
                           {WM_SETFOCUS},
                           {WM_PAINT, kPosted}}),
            "");
  EXPECT_FALSE(IsIconic(window));
  EXPECT_EQ(GetForegroundWindow(), window);
}

TEST_F(Input, DesktopCloseBecomesTheCloseCommand) {
  Queue(backend::EventType::CloseRequested);
  // Only WM_CLOSE is handled here. WM_SYSCOMMAND still reaches the default processing, which sends
  // the WM_CLOSE; the result set for other messages is ignored.
  SetHandler([](HWND, UINT m, WPARAM, LPARAM, LRESULT& result) {
    result = 0;
    return m == WM_CLOSE;  // kept open
  });
  DispatchWaiting();
  // The close command is posted here, whereas Alt+F4 has it sent from within the key message.
  EXPECT_EQ(Log().Compare({{WM_SYSCOMMAND, kWParam | kPosted, SC_CLOSE}, {WM_CLOSE}}), "");
  EXPECT_TRUE(IsWindow(window));
}

TEST_F(Input, MouseMessagesComeWithHitTestAndCursor) {
  backend::Headless().QueueMouseMove(native, 3, 4);
  Button(backend::EventType::ButtonDown, backend::MouseButton::Right, 3, 4);
  Button(backend::EventType::ButtonUp, backend::MouseButton::Right, 3, 4);
  DispatchWaiting();
  const LPARAM at = MAKELPARAM(3, 4);
  // Before each mouse message the window gets a hit test and a cursor request. The hit test
  // carries screen coordinates, 10 + 3 and 20 + 4, and the mouse message carries client
  // coordinates. The cursor request names the mouse message in its high word. The button state
  // includes the right button on the press and no longer on the release.
  EXPECT_EQ(Log().Compare({{WM_NCHITTEST, kLParam, 0, MAKELPARAM(13, 24)},
                           {WM_SETCURSOR, kLParam, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)},
                           {WM_MOUSEMOVE, kBoth | kPosted, 0, at},
                           {WM_NCHITTEST},
                           {WM_SETCURSOR, kLParam, 0, MAKELPARAM(HTCLIENT, WM_RBUTTONDOWN)},
                           {WM_RBUTTONDOWN, kBoth | kPosted, MK_RBUTTON, at},
                           {WM_NCHITTEST},
                           {WM_SETCURSOR},
                           {WM_RBUTTONUP, kBoth | kPosted, 0, at}}),
            "");
  POINT p;
  // The cursor position is kept in screen coordinates, and converting it gives back the client
  // position that was queued.
  GetCursorPos(&p);
  EXPECT_EQ(p.x, 13);
  EXPECT_EQ(p.y, 24);
  ScreenToClient(window, &p);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);
}

TEST_F(Input, EventsForAnUnknownWindowAreDropped) {
  backend::Event e;
  e.type = backend::EventType::KeyDown;
  // A native window number that does not belong to the test window.
  e.window = native + 1000;
  e.virtualKey = 'A';
  backend::Headless().QueueEvent(e);
  // The event is taken without producing a message, so the count stays at zero.
  EXPECT_EQ(DispatchWaiting(), 0);
  EXPECT_TRUE(Log().Messages().empty());
}

// Accelerators: a matching key-down becomes a command and is consumed.
TEST_F(Input, AcceleratorTurnsEscapeIntoItsCommand) {
  // The second entry needs Control, which lets the plain S below test that the modifiers are
  // compared as well as the key.
  static const ACCEL entries[] = {{FVIRTKEY, VK_ESCAPE, 40006}, {FVIRTKEY | FCONTROL, 'S', 40002}};
  static const win32::AcceleratorResource tables[] = {{113, entries}};
  win32::ResourceTable table;
  table.accelerators = tables;
  win32::RegisterResources(nullptr, &table);
  HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(113));
  ASSERT_NE(accelerators, nullptr);
  EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(113)), accelerators);  // one table

  Queue(backend::EventType::KeyDown, VK_ESCAPE);
  Queue(backend::EventType::KeyUp, VK_ESCAPE);
  Queue(backend::EventType::KeyDown, 'S');  // no Control: not the accelerator
  std::vector<UINT> passed;
  MSG msg;
  // The test runs its own loop because the accelerator has to see each message before it is
  // dispatched. TranslateMessage is not called, so no WM_CHAR appears.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A nonzero result means that the command has already been delivered, so the key press must
    // not be dispatched as well.
    if (TranslateAcceleratorA(window, accelerators, &msg)) continue;
    passed.push_back(msg.message);
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(passed, (std::vector<UINT>{WM_KEYUP, WM_KEYDOWN}));
  // The high word 1 marks a command that came from an accelerator. kPosted is not asked for, as
  // this loop does not tell the log which message it dispatches.
  EXPECT_EQ(Log().Compare({{WM_COMMAND, kBoth, MAKEWPARAM(40006, 1), 0},
                           {WM_KEYUP, kWParam, VK_ESCAPE},
                           {WM_KEYDOWN, kWParam, 'S'}}),
            "");

  // A stale window or table translates nothing.
  MSG escape{window, WM_KEYDOWN, VK_ESCAPE, 1, 0, {}};
  EXPECT_EQ(TranslateAcceleratorA(nullptr, accelerators, &escape), 0);
  // A window handle in place of the table handle is refused.
  EXPECT_EQ(TranslateAcceleratorA(window, reinterpret_cast<HACCEL>(window), &escape), 0);
  DestroyWindow(window);
  // The table is still valid here, so the destroyed window alone causes the refusal.
  EXPECT_EQ(TranslateAcceleratorA(window, accelerators, &escape), 0);
  EXPECT_EQ(win32::testing::LiveWindowingObjects().Total(), 0u);  // the table is shared
  win32::RegisterResources(nullptr, nullptr);
}

}  // namespace
}  // namespace vx::test
