// The default processing of window messages.
#include <algorithm>
#include <cstring>

#include "internal.h"
#include "win32/native.h"

using namespace vx::win32;

namespace {

// Messages that a window procedure passes on end here, often as further messages that the program
// can intercept in turn. Alt+F4, for example, becomes WM_SYSCOMMAND with SC_CLOSE, then WM_CLOSE,
// and only the default handling of that destroys the window. In the same way WM_WINDOWPOSCHANGED
// is the source of WM_MOVE and WM_SIZE, so a procedure that keeps it to itself gets neither from
// here. Title, paint flag and focus are changed directly in the shared window state.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(window, message, wParam, lParam);
}

LRESULT SystemCommand(HWND window, WPARAM command) {
  // Windows keeps the low four bits of the command for its own use, so they are masked off: 0xF012
  // is still SC_MOVE, 0xF010.
  switch (command & 0xFFF0) {
    case SC_CLOSE:
      Send(window, WM_CLOSE, 0, 0);
      break;
    case SC_KEYMENU:
      // Menus are data only: the menu loop opens and closes at once.
      if (GetMenu(window)) {
        Send(window, WM_ENTERMENULOOP, FALSE, 0);
        // The menu is asked for again, since the handler of WM_ENTERMENULOOP may have changed it.
        Send(window, WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(window)), 0);
        Send(window, WM_EXITMENULOOP, FALSE, 0);
      }
      break;
    case SC_MINIMIZE:
      ShowWindow(window, SW_MINIMIZE);
      break;
    case SC_RESTORE:
    case SC_MAXIMIZE:
      ShowWindow(window, SW_RESTORE);
      break;
    case SC_MOVE:
    case SC_SIZE:
      // No one drags here: the modal move/size loop begins and ends at once.
      Send(window, WM_ENTERSIZEMOVE, 0, 0);
      Send(window, WM_EXITSIZEMOVE, 0, 0);
      break;
    default:  // SC_SCREENSAVE and the rest: nothing to start
      break;
  }
  return 0;
}

LRESULT HitTest(HWND window, LPARAM lParam) {
  const Window* w = LookupWindow(window);
  // The words are read as signed, because a point can lie left of or above the desktop origin:
  // 0xFFFF means -1, not 65535.
  POINT p{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
          static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
  RECT outer;
  GetWindowRect(window, &outer);
  auto inside = [&p](const RECT& r) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
  };
  if (!inside(outer)) return HTNOWHERE;
  RECT client = ClientRectOnDesktop(*w);
  if (inside(client)) return HTCLIENT;
  if (p.y < client.top && p.x >= client.left && p.x < client.right) {
    // Asking for the insets without any style bits measures the menu bar alone. With the client
    // area at 50 and a bar of 20, menuTop is 30: y = 35 hits the menu and y = 25 lies above it.
    const int menuTop = client.top - (InsetsOf(0, w->menu != nullptr).top);
    if (p.y >= menuTop) return HTMENU;
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so a plain test for nonzero would
    // give every bordered window a caption.
    if ((w->style & WS_CAPTION) == WS_CAPTION) return HTCAPTION;
  }
  return HTBORDER;
}

LRESULT SetCursorFor(HWND window, WPARAM wParam, LPARAM lParam) {
  const Window* w = LookupWindow(window);
  if ((w->style & WS_CHILD) && w->parent) {
    // The parent decides first; a nonzero answer from it ends the processing, and the child's
    // class cursor is not used.
    if (LRESULT handled = Send(w->parent, WM_SETCURSOR, wParam, lParam)) return handled;
  }
  if (LOWORD(static_cast<DWORD_PTR>(lParam)) == HTCLIENT) {
    // A class without a cursor leaves the pointer as it is, so the program can set its own.
    if (!w->windowClass->cursor) return FALSE;
    SetCursor(w->windowClass->cursor);
    return TRUE;
  }
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return TRUE;
}

LRESULT CopyText(const Window& w, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<char*>(buffer);
  if (!out || size == 0) return 0;
  // The size includes the terminating zero: the title "Hello" with a size of 4 is cut to "Hel" and
  // 3 is returned.
  std::size_t n = std::min<std::size_t>(w.title.size(), size - 1);
  std::memcpy(out, w.title.data(), n);
  out[n] = '\0';
  return static_cast<LRESULT>(n);
}

}  // namespace

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = LookupWindow(window);
  if (!w) return 0;
  WindowingState& s = State();
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSCOMMAND:
      return SystemCommand(window, wParam);
    case WM_SYSKEYDOWN:
      // Bit 29 is set by KeyEvent while Alt is held; without it, F4 closes nothing.
      if (wParam == VK_F4 && (lParam & (LPARAM{1} << 29))) {
        Send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // KeyEvent clears these flags when another key goes down in between, so Alt opens the menu
      // only when pressed and released alone.
      if ((wParam == VK_MENU && s.altAlone) || (wParam == VK_F10 && s.f10Alone)) {
        s.altAlone = false;
        s.f10Alone = false;
        Send(window, WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SETCURSOR:
      return SetCursorFor(window, wParam, lParam);
    case WM_NCHITTEST:
      return HitTest(window, lParam);
    case WM_MOUSEACTIVATE:
      return MA_ACTIVATE;
    case WM_NCACTIVATE:
      return TRUE;
    case WM_ACTIVATE:
      // The high word is nonzero for a minimized window, which is activated without getting the
      // focus.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(window);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      if (!(pos->flags & kNoClientMove)) {
        RECT c = ClientRectOnDesktop(*w);
        POINT p{c.left, c.top};
        // WM_MOVE carries a child's position relative to its parent's client area, and a top-level
        // window's on the desktop.
        if (w->style & WS_CHILD) ScreenToClient(w->parent, &p);
        Send(window, WM_MOVE, 0, MAKELPARAM(p.x, p.y));
      }
      if (!(pos->flags & kNoClientSize)) {
        // The handler of WM_MOVE may have destroyed the window, so the pointer is fetched anew
        // before it is used.
        if (!(w = LookupWindow(window))) return 0;
        RECT client;
        GetClientRect(window, &client);
        Send(window, WM_SIZE, w->minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
             MAKELPARAM(client.right, client.bottom));
      }
      return 0;
    }
    case WM_SETTEXT:
      w->title = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      if (w->native) vx::backend::Current().SetWindowTitle(w->native, w->title);
      return TRUE;
    case WM_GETTEXT:
      return CopyText(*w, wParam, lParam);
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->title.size());
    case WM_PAINT:
      w->needsPaint = false;
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CONTEXTMENU:
      // The request climbs from child to parent until a procedure handles it or a top-level window
      // is reached.
      if ((w->style & WS_CHILD) && w->parent) return Send(w->parent, message, wParam, lParam);
      return 0;
    default:
      return 0;
  }
}
