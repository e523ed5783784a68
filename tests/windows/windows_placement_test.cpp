// Window rectangles, styles, showing and moving, the way the framework's
// start-up uses them.
#include "backend/headless.h"
#include "message_log.h"
#include "win32/native.h"
#include "win32/resources.h"

namespace vx::test {
namespace {

using Placement = WindowTest;

TEST_F(Placement, AdjustWindowRectAddsFramesCaptionAndMenu) {
  struct Case {
    DWORD style;
    BOOL menu;
    RECT expected;
  };
  // Each rectangle is the 20 by 20 client area grown outwards. A menu lifts the top by 19, and a
  // plain border takes 1 on every side. WS_CAPTION with its frame of 3 puts the top at -21, so the
  // caption accounts for 18. The overlapped window adds up all three: 4 + 18 + 19 = 41 above, and
  // 4 on the other sides.
  const Case cases[] = {
      {WS_POPUP, FALSE, {0, 0, 20, 20}},
      {WS_POPUP, TRUE, {0, -19, 20, 20}},
      {WS_POPUP | WS_BORDER, FALSE, {-1, -1, 21, 21}},
      {WS_CAPTION | WS_SYSMENU, FALSE, {-3, -21, 23, 23}},
      {WS_OVERLAPPEDWINDOW, TRUE, {-4, -41, 24, 24}},
      {WS_CHILD, TRUE, {0, 0, 20, 20}},  // children have no menu bar
  };
  for (const Case& c : cases) {
    RECT r;
    // AdjustWindowRect changes the rectangle in place, so every case starts from a fresh one.
    SetRect(&r, 0, 0, 20, 20);
    EXPECT_TRUE(AdjustWindowRect(&r, c.style, c.menu));
    EXPECT_EQ(r.left, c.expected.left) << std::hex << c.style;
    EXPECT_EQ(r.top, c.expected.top) << std::hex << c.style;
    EXPECT_EQ(r.right, c.expected.right) << std::hex << c.style;
    EXPECT_EQ(r.bottom, c.expected.bottom) << std::hex << c.style;
  }
  EXPECT_FALSE(AdjustWindowRect(nullptr, WS_POPUP, FALSE));
}

TEST_F(Placement, PopupWithMenuKeepsTheClientSizeItWasMadeFor) {
  static const win32::MenuItemResource items[] = {{"Go/stop", 40004}, {nullptr, 0}};
  static const win32::PopupResource popups[] = {{"&File", items}};
  static const win32::MenuResource menus[] = {{141, popups}};
  win32::ResourceTable table;
  table.menus = menus;
  win32::RegisterResources(nullptr, &table);

  RECT r;
  SetRect(&r, 0, 0, 20, 20);
  AdjustWindowRect(&r, WS_POPUP, TRUE);
  // Only the extents of the adjusted rectangle are used. Its top is -19, which makes the height 20
  // + 19 = 39, while the window itself is placed at 0, 0.
  HWND window = CreateTestWindow(WS_POPUP, 0, 0, r.right - r.left, r.bottom - r.top,
                                 LoadMenuA(nullptr, MAKEINTRESOURCEA(141)));
  RECT bounds, client;
  GetWindowRect(window, &bounds);
  GetClientRect(window, &client);
  EXPECT_EQ(bounds.bottom - bounds.top, 39);
  EXPECT_EQ(client.right, 20);
  EXPECT_EQ(client.bottom, 20);
  // The backend window holds the client area.
  const auto* native = backend::Headless().Window(win32::NativeWindowOf(window));
  // The menu bar takes the top 19 rows of the window, so the backend's part starts below it and
  // keeps the full 20 rows.
  EXPECT_EQ(native->desc.y, 19);
  EXPECT_EQ(native->desc.height, 20);

  HMENU menu = GetMenu(window);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  HMENU file = GetSubMenu(menu, 0);
  // The entry with a null text counts as an item like the other one.
  EXPECT_EQ(GetMenuItemCount(file), 2);
  EXPECT_EQ(GetMenuItemID(file, 0), 40004u);
  char text[16];
  // The search by command goes down into pop-ups: 40004 is an item of File, yet it is found from
  // the bar.
  EXPECT_EQ(GetMenuStringA(menu, 40004, text, sizeof text, MF_BYCOMMAND), 7);
  EXPECT_STREQ(text, "Go/stop");
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_EQ(GetMenuItemCount(file), -1);  // the pop-up went with it
  DestroyWindow(window);
  win32::RegisterResources(nullptr, nullptr);
}

TEST_F(Placement, SetWindowPosMovesShowsAndActivates) {
  HWND window = CreateTestWindow(WS_POPUP, 0, 0, 20, 20);
  // Gives HWND_NOTOPMOST something to take away, which the extended style check below confirms.
  SetWindowLongA(window, GWL_EXSTYLE, WS_EX_TOPMOST);
  Log().Clear();
  EXPECT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 10, 10, 40, 30, SWP_SHOWWINDOW));
  // One call does three things, and their messages keep this order: moving, sizing, then
  // activation, because the window was hidden until now.
  EXPECT_EQ(Log().Compare({{WM_WINDOWPOSCHANGING},
                           {WM_WINDOWPOSCHANGED},
                           {WM_MOVE, kLParam, 0, MAKELPARAM(10, 10)},
                           {WM_SIZE, kBoth, SIZE_RESTORED, MAKELPARAM(40, 30)},
                           {WM_ACTIVATEAPP, kWParam, TRUE},
                           {WM_NCACTIVATE},
                           {WM_ACTIVATE},
                           {WM_SETFOCUS}}),
            "");
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  RECT r;
  GetWindowRect(window, &r);
  EXPECT_EQ(r.left, 10);
  // The right edge is the left edge plus the width: 10 + 40 = 50.
  EXPECT_EQ(r.right, 50);
  // The same place again: no move, no size.
  Log().Clear();
  // The window is already visible and active, so SWP_SHOWWINDOW brings no second round of
  // activation messages either.
  SetWindowPos(window, HWND_NOTOPMOST, 10, 10, 40, 30, SWP_SHOWWINDOW);
  EXPECT_EQ(Log().Compare({{WM_WINDOWPOSCHANGING}, {WM_WINDOWPOSCHANGED}}), "");
}

TEST_F(Placement, StyleWithOrWithoutVisibleShowsOrHides) {
  HWND window = CreateTestWindow(WS_POPUP);
  // Fetched once and read again after each style change, so this must point at the backend's live
  // record.
  const auto* native = backend::Headless().Window(win32::NativeWindowOf(window));
  // SetWindowLongA returns the style that was there before, and WS_VISIBLE in the new one shows
  // the window without a call to ShowWindow.
  EXPECT_EQ(SetWindowLongA(window, GWL_STYLE, 0x90080000), static_cast<LONG>(WS_POPUP));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), 0x90080000u);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_TRUE(native->desc.visible);
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(WS_POPUP));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_FALSE(native->desc.visible);
  EXPECT_EQ(GetWindowLongA(nullptr, GWL_STYLE), 0);
}

TEST_F(Placement, FullScreenCoversTheDisplayAndComesBack) {
  HWND window = CreateTestWindow(WS_POPUP | WS_VISIBLE, 0, 0, 20, 20);
  win32::WindowState state;
  Log().Clear();
  // The window already sits at 0, 0, so covering the display changes only its size and no WM_MOVE
  // is expected.
  ASSERT_TRUE(win32::SetWindowFullscreen(window, true, 0, {1280, 720, 60, 22}));
  EXPECT_EQ(Log().Compare({{WM_WINDOWPOSCHANGING},
                           {WM_WINDOWPOSCHANGED},
                           {WM_SIZE, kBoth, SIZE_RESTORED, MAKELPARAM(1280, 720)}}),
            "");
  ASSERT_TRUE(win32::QueryWindowState(window, state));
  EXPECT_EQ(state.clientWidth, 1280);
  EXPECT_TRUE(backend::Headless().Window(win32::NativeWindowOf(window))->fullscreen);
  // An unavailable mode is reported as failure, and the window must still be able to leave full
  // screen afterwards.
  EXPECT_FALSE(win32::SetWindowFullscreen(window, true, 0, {333, 222, 60, 22}));  // no such mode
  // Leaving needs no mode. The earlier client width of 20 has to come back from what was kept when
  // full screen began.
  ASSERT_TRUE(win32::SetWindowFullscreen(window, false, 0, {}));
  ASSERT_TRUE(win32::QueryWindowState(window, state));
  EXPECT_EQ(state.clientWidth, 20);
  EXPECT_FALSE(win32::QueryWindowState(nullptr, state));
}

}  // namespace
}  // namespace vx::test
