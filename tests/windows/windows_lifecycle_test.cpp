// Creating and destroying windows: the messages of each, in order, and the
// handles that stay refused afterwards.
#include "backend/headless.h"
#include "message_log.h"
#include "win32/native.h"
#include "win32/resources.h"

namespace vx::test {
namespace {

using Lifecycle = WindowTest;

// The window is usable from its first message on: the handle that arrives with WM_GETMINMAXINFO,
// ahead of WM_NCCREATE, is the one the caller gets back at the end.
TEST_F(Lifecycle, CreationSendsItsMessagesBeforeTheHandleIsReturned) {
  HWND seen = nullptr;
  bool validDuringCreation = false;
  SetHandler([&](HWND w, UINT m, WPARAM, LPARAM l, LRESULT&) {
    if (m == WM_GETMINMAXINFO) {
      seen = w;
      validDuringCreation = IsWindow(w);
      // Both limits lie above the requested 20 by 39, so the size check further down can tell
      // whether a popup is held to them.
      reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {100, 100};
    }
    return false;
  });
  HWND window = CreateTestWindow(WS_POPUP, 5, 7, 20, 39);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(seen, window);
  EXPECT_TRUE(validDuringCreation);
  // WM_SIZE and WM_MOVE speak of the client area. This popup has no frame and no menu, so they
  // carry the window's own numbers, 20 by 39 at 5, 7. Entries with only a message name leave the
  // parameters unchecked.
  EXPECT_EQ(Log().Compare({{WM_GETMINMAXINFO},
                           {WM_NCCREATE},
                           {WM_NCCALCSIZE},
                           {WM_CREATE},
                           {WM_SIZE, kBoth, SIZE_RESTORED, MAKELPARAM(20, 39)},
                           {WM_MOVE, kBoth, 0, MAKELPARAM(5, 7)}}),
            "");
  // A popup keeps its size even below the minimum tracking size.
  RECT r;
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, 20);
  EXPECT_EQ(r.bottom - r.top, 39);
  // Without WS_VISIBLE creation stops after WM_MOVE: nothing is shown, so nothing is activated
  // either.
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(Lifecycle, CreateStructCarriesTheArguments) {
  CREATESTRUCTA copy{};
  SetHandler([&](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
    // Copied by value because lParam points at a structure that is only good while the message is
    // being handled.
    if (m == WM_CREATE) copy = *reinterpret_cast<CREATESTRUCTA*>(l);
    return false;
  });
  // Only the address matters. It must come through unchanged as lpCreateParams, and the value is
  // never read.
  int cookie = 0;
  HWND window = CreateWindowExA(0, "Test Window", "caption", WS_POPUP, 1, 2, 30, 40, nullptr,
                                nullptr, nullptr, &cookie);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(copy.lpCreateParams, &cookie);
  EXPECT_EQ(copy.x, 1);
  EXPECT_EQ(copy.y, 2);
  EXPECT_EQ(copy.cx, 30);
  EXPECT_EQ(copy.cy, 40);
  // The style member is a signed LONG and WS_POPUP is the top bit, so it is cast back to DWORD
  // before comparing.
  EXPECT_EQ(static_cast<DWORD>(copy.style), WS_POPUP);
  EXPECT_STREQ(copy.lpszName, "caption");
  char title[32];
  // The returned length leaves out the terminating zero: 7 for "caption".
  EXPECT_EQ(GetWindowTextA(window, title, sizeof title), 7);
  EXPECT_STREQ(title, "caption");
}

// The counterpart of the popup case: the same answer to WM_GETMINMAXINFO now counts, and 20 by 20
// grows to 100 by 100.
TEST_F(Lifecycle, OverlappedWindowIsHeldToItsTrackingSizes) {
  SetHandler([](HWND, UINT m, WPARAM, LPARAM l, LRESULT&) {
    if (m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = {100, 100};
    return false;
  });
  HWND window = CreateTestWindow(WS_OVERLAPPEDWINDOW, 0, 0, 20, 20);
  RECT r;
  GetWindowRect(window, &r);
  EXPECT_EQ(r.right - r.left, 100);
  EXPECT_EQ(r.bottom - r.top, 100);
}

TEST_F(Lifecycle, VisibleCreationShowsAndActivates) {
  HWND window = CreateTestWindow(WS_POPUP | WS_VISIBLE);
  ASSERT_NE(window, nullptr);
  // The first six messages are those of a hidden creation. Showing follows, then activation from
  // the outside in: the program, the frame, the window, and the keyboard focus last.
  EXPECT_EQ(Log().Compare({{WM_GETMINMAXINFO},
                           {WM_NCCREATE},
                           {WM_NCCALCSIZE},
                           {WM_CREATE},
                           {WM_SIZE},
                           {WM_MOVE},
                           {WM_SHOWWINDOW, kBoth, TRUE, 0},
                           {WM_WINDOWPOSCHANGING},
                           {WM_WINDOWPOSCHANGED},
                           {WM_ACTIVATEAPP, kWParam, TRUE},
                           {WM_NCACTIVATE, kWParam, TRUE},
                           {WM_ACTIVATE, kBoth, WA_ACTIVE, 0},
                           {WM_SETFOCUS}}),
            "");
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetForegroundWindow(), window);
  EXPECT_EQ(GetFocus(), window);
  // The backend keeps its own record of the window, which has to agree with what the Win32 calls
  // report.
  const auto* native = backend::Headless().Window(win32::NativeWindowOf(window));
  ASSERT_NE(native, nullptr);
  EXPECT_TRUE(native->desc.visible);
  EXPECT_TRUE(native->focused);
}

TEST_F(Lifecycle, RefusedCreationLeavesNothing) {
  struct Case {
    UINT refusing;
    LRESULT result;
    std::vector<Expected> sequence;
  };
  // How much is undone depends on how far creation got. FALSE from WM_NCCREATE brings only
  // WM_NCDESTROY, while -1 from WM_CREATE brings WM_DESTROY first.
  const Case cases[] = {
      {WM_NCCREATE, FALSE, {{WM_GETMINMAXINFO}, {WM_NCCREATE}, {WM_NCDESTROY}}},
      {WM_CREATE,
       -1,
       {{WM_GETMINMAXINFO},
        {WM_NCCREATE},
        {WM_NCCALCSIZE},
        {WM_CREATE},
        {WM_DESTROY},
        {WM_NCDESTROY}}},
  };
  for (const Case& c : cases) {
    // Compare reads from the start of the log here, so the messages of the previous case have to
    // go.
    Log().Clear();
    SetHandler([&](HWND, UINT m, WPARAM, LPARAM, LRESULT& result) {
      // The result is written for every message, but only the refusing one is claimed by returning
      // true.
      result = c.result;
      return m == c.refusing;
    });
    EXPECT_EQ(CreateTestWindow(WS_POPUP), nullptr) << MessageName(c.refusing);
    EXPECT_EQ(Log().Compare(c.sequence), "") << MessageName(c.refusing);
    // Checked inside the loop, so an object left over from one refusal is reported with the case
    // that caused it.
    EXPECT_EQ(win32::testing::LiveWindowingObjects().Total(), 0u);
    EXPECT_TRUE(backend::Headless().Windows().empty());
  }
}

TEST_F(Lifecycle, UnknownClassCreatesNothing) {
  EXPECT_EQ(CreateWindowExA(0, "No Such Class", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr);
  // With no class there is no window procedure to call, so the failure must come before the first
  // message.
  EXPECT_TRUE(Log().Messages().empty());
}

TEST_F(Lifecycle, DestroyingTheActiveWindowTakesActivationFromTheProgram) {
  HWND window = CreateTestWindow(WS_POPUP | WS_VISIBLE);
  // Creation has already logged its own activation, so the comparison starts at this index instead
  // of at the beginning.
  std::size_t from = Log().Messages().size();
  EXPECT_TRUE(DestroyWindow(window));
  // Deactivation runs the other way round from activation: the frame and the window come before
  // WM_ACTIVATEAPP. Activation and focus are both gone by the time WM_DESTROY arrives.
  EXPECT_EQ(Log().Compare({{WM_WINDOWPOSCHANGING},
                           {WM_WINDOWPOSCHANGED},
                           {WM_NCACTIVATE, kWParam, FALSE},
                           {WM_ACTIVATE, kWParam, WA_INACTIVE},
                           {WM_ACTIVATEAPP, kWParam, FALSE},
                           {WM_KILLFOCUS},
                           {WM_DESTROY},
                           {WM_NCDESTROY}},
                          from),
            "");
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_TRUE(backend::Headless().Windows().empty());
  EXPECT_EQ(win32::testing::LiveWindowingObjects().Total(), 0u);
}

TEST_F(Lifecycle, DestroyingOneOfTwoWindowsActivatesTheOther) {
  HWND first = CreateTestWindow(WS_POPUP | WS_VISIBLE);
  HWND second = CreateTestWindow(WS_POPUP | WS_VISIBLE);
  ASSERT_EQ(GetForegroundWindow(), second);
  std::size_t from = Log().Messages().size();
  DestroyWindow(second);
  std::vector<Received> toFirst;
  for (std::size_t i = from; i < Log().Messages().size(); ++i) {
    // The log mixes the messages of both windows, so those for the surviving one are picked out,
    // still in order.
    if (Log().Messages()[i].window == first) toFirst.push_back(Log().Messages()[i]);
  }
  // Guards the two indexed reads below. Whatever follows those two messages is left open.
  ASSERT_GE(toFirst.size(), 2u);
  EXPECT_EQ(toFirst[0].message, WM_NCACTIVATE);
  EXPECT_EQ(toFirst[1].message, WM_ACTIVATE);
  EXPECT_EQ(toFirst[1].wParam, WA_ACTIVE);
  EXPECT_EQ(GetForegroundWindow(), first);
  DestroyWindow(first);
}

TEST_F(Lifecycle, DestroyedWindowIgnoresMessages) {
  HWND window = CreateTestWindow(WS_POPUP);
  EXPECT_TRUE(PostMessageA(window, WM_USER, 1, 2));
  DestroyWindow(window);
  // Drops the messages of creation and destruction, so that an empty log at the end proves that
  // none of the calls below reached the handler.
  Log().Clear();
  EXPECT_EQ(win32::testing::QueuedMessages(), 0u);  // its posted messages went with it
  EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(window));
  // The default answer to WM_CLOSE is to destroy the window, which must not be tried on a dead
  // handle.
  EXPECT_EQ(DefWindowProcA(window, WM_CLOSE, 0, 0), 0);
  // Built by hand, this stands for a message that was fetched before its window was destroyed.
  MSG msg{window, WM_USER, 0, 0, 0, {}};
  EXPECT_EQ(DispatchMessageA(&msg), 0);
  EXPECT_TRUE(Log().Messages().empty());
}

TEST_F(Lifecycle, StaleAndForeignHandlesAreRefused) {
  HWND old = CreateTestWindow(WS_POPUP);
  DestroyWindow(old);
  // The slot comes back only after others, and then with a new generation.
  std::vector<HWND> later;
  for (int i = 0; i < 3; ++i) later.push_back(CreateTestWindow(WS_POPUP));
  for (HWND w : later) EXPECT_NE(w, old);
  EXPECT_FALSE(IsWindow(old));
  RECT r;
  EXPECT_FALSE(GetWindowRect(old, &r));
  EXPECT_EQ(GetWindowLongA(old, GWL_STYLE), 0);

  // The last handle equals a live one in its low 32 bits and differs only in bit 32, so a lookup
  // that cut handles down to 32 bits would wrongly accept it.
  const HWND made_up[] = {reinterpret_cast<HWND>(1), reinterpret_cast<HWND>(0x12345678),
                          reinterpret_cast<HWND>(~std::uintptr_t{0}),
                          reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(later[0]) +
                                                 (std::uintptr_t{1} << 32))};
  for (HWND w : made_up) EXPECT_FALSE(IsWindow(w)) << w;

  // A menu handle is no window, and a window handle no menu.
  HMENU menu = reinterpret_cast<HMENU>(later[0]);
  // Failure is -1, which keeps it apart from 0 for an empty menu.
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_FALSE(DestroyMenu(menu));
  // The refused DestroyMenu must not have touched the window that owns the handle.
  EXPECT_TRUE(IsWindow(later[0]));
}

TEST_F(Lifecycle, DestroyWindowDestroysItsMenu) {
  static const win32::MenuItemResource items[] = {{"E&xit\tESC", 40006}};
  static const win32::PopupResource popups[] = {{"&File", items}};
  static const win32::MenuResource menus[] = {{141, popups}};
  win32::ResourceTable table;
  table.menus = menus;
  // Has to come before LoadMenuA, which looks up menu 141 in the registered table.
  win32::RegisterResources(nullptr, &table);
  HWND window = CreateTestWindow(WS_POPUP, 0, 0, 20, 39, LoadMenuA(nullptr, MAKEINTRESOURCEA(141)));
  // Two menus for one resource: the bar and its File pop-up.
  EXPECT_EQ(win32::testing::LiveWindowingObjects().menus, 2u);
  DestroyWindow(window);
  EXPECT_EQ(win32::testing::LiveWindowingObjects().Total(), 0u);
  // The table is a local registered by pointer, so the registration is withdrawn before it goes
  // out of scope.
  win32::RegisterResources(nullptr, nullptr);
}

}  // namespace
}  // namespace vx::test
