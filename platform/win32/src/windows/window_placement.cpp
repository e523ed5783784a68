// Showing, hiding, moving, sizing, minimising and restoring windows, and the
// window longs and texts.
#include <algorithm>
#include <cstring>

#include "internal.h"
#include "win32/native.h"

namespace vx::win32 {
namespace {

// Moves, sizes, shows, hides, minimises and restyles windows, keeping the stored record, the
// native window and the messages in step. ShowWindow, SetWindowPos and the full-screen switch lead
// to ChangeWindowPos, which announces the change, applies it, reports it and then settles
// activation. SetMinimized sends its own pair of position messages. Handlers may destroy the
// window, so its record is looked up again after a message before it is used.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(window, message, wParam, lParam);
}

void SetNativeVisible(const Window& w, bool visible) {
  if (w.native) backend::Current().SetWindowVisible(w.native, visible);
}

// Rectangles a window had before it went full screen.
std::vector<std::pair<HWND, RECT>>& SavedRects() {
  // The list lives outside the windowing state, so replacing that state does not empty it;
  // ForgetSavedRects does.
  static std::vector<std::pair<HWND, RECT>> saved;
  return saved;
}

}  // namespace

void ChangeWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                     UINT flags) {
  Window* w = LookupWindow(window);
  if (!w) return;
  const bool wasVisible = (w->style & WS_VISIBLE) != 0;
  // Only a real change counts: showing a visible window or hiding a hidden one sets neither flag,
  // so it causes no repaint and no native call.
  const bool show = (flags & SWP_SHOWWINDOW) && !wasVisible;
  const bool hide = (flags & SWP_HIDEWINDOW) && wasVisible;
  WINDOWPOS pos{window, insertAfter, x, y, width, height, flags};
  // Parts that are not to change are filled with the current values, so the procedure sees real
  // numbers and the rectangle can later be written as a whole.
  if (flags & SWP_NOMOVE) {
    pos.x = w->rect.left;
    pos.y = w->rect.top;
  }
  if (flags & SWP_NOSIZE) {
    pos.cx = w->rect.right - w->rect.left;
    pos.cy = w->rect.bottom - w->rect.top;
  }
  // The procedure may edit the position and size in pos, and those edits are used below. Changes
  // it makes to pos.flags have no effect, as the later tests read the flags argument.
  Send(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  if (!(w = LookupWindow(window))) return;

  RECT oldClient = ClientRectOnDesktop(*w);
  // With both flags set the rectangle stays as it is, whatever the procedure wrote into pos.
  if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
    w->rect = {pos.x, pos.y, pos.x + std::max(pos.cx, 0), pos.y + std::max(pos.cy, 0)};
  }
  // Of the insertAfter values, only the two topmost markers have an effect here, kept as a bit of
  // the extended style.
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
  }
  if (show) {
    w->style |= WS_VISIBLE;
    w->needsPaint = true;
  }
  if (hide) w->style &= ~WS_VISIBLE;
  RECT newClient = ClientRectOnDesktop(*w);
  // Bounds are passed on before visibility, so a window being shown does not appear at its old
  // place first.
  SyncNativeBounds(*w);
  if (show || hide) SetNativeVisible(*w, show);

  // The two flags are worked out from the client rectangles, not from the request. A window moved
  // from 10, 10 to 50, 10 at the same size gets kNoClientSize but not kNoClientMove.
  pos.flags = flags & ~(kNoClientMove | kNoClientSize);
  if (oldClient.left == newClient.left && oldClient.top == newClient.top)
    pos.flags |= kNoClientMove;
  if (oldClient.right - oldClient.left == newClient.right - newClient.left &&
      oldClient.bottom - oldClient.top == newClient.bottom - newClient.top) {
    pos.flags |= kNoClientSize;
  }
  Send(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if (!(w = LookupWindow(window))) return;

  // Unless SWP_NOACTIVATE is given, even a plain move activates a visible window that is not
  // minimised.
  if (hide) {
    PassActivationOn(window);
  } else if (!(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) && !w->minimized) {
    ActivateWindow(window);
  }
}

void SetMinimized(HWND window, bool minimized) {
  Window* w = LookupWindow(window);
  // A repeated request stops here, so it sends no messages and does not raise the deactivation
  // count.
  if (!w || (w->style & WS_CHILD) || w->minimized == minimized) return;
  w->minimized = minimized;
  if (minimized) {
    w->style |= WS_MINIMIZE;
    ++w->deactivations;
  } else {
    w->style &= ~WS_MINIMIZE;
    w->needsPaint = true;  // a restored window is drawn again
  }
  if (w->native) backend::Current().SetWindowMinimized(w->native, minimized);
  // The stored rectangle is unchanged, so restoring needs no saved copy. kNoClientSize is left out
  // because the client size does change: GetClientRect gives an empty one while minimised.
  WINDOWPOS pos{window,
                nullptr,
                w->rect.left,
                w->rect.top,
                w->rect.right - w->rect.left,
                w->rect.bottom - w->rect.top,
                SWP_NOZORDER | SWP_NOACTIVATE | kNoClientMove};
  Send(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  Send(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  if (minimized) {
    PassActivationOn(window);
  } else if (LookupWindow(window)) {
    ActivateWindow(window);
  }
}

bool SetWindowFullscreen(HWND window, bool fullscreen, int display,
                         const backend::DisplayMode& mode) {
  Window* w = LookupWindow(window);
  if (!w || !w->native || (w->style & WS_CHILD)) return false;
  // The native switch comes first; if it fails, neither the record nor the saved rectangles have
  // been touched.
  if (!backend::Current().SetWindowFullscreen(w->native, fullscreen, display, mode)) return false;
  auto& saved = SavedRects();
  auto it =
      std::find_if(saved.begin(), saved.end(), [window](auto& p) { return p.first == window; });
  if (fullscreen) {
    // The rectangle is saved only when none is held. A second call that merely changes the mode
    // must not overwrite the windowed rectangle with the full-screen one.
    if (it == saved.end()) saved.push_back({window, w->rect});
    auto displays = backend::Current().Displays();
    // A display number outside the list, including a negative one, places the window at 0, 0.
    int left = display >= 0 && static_cast<std::size_t>(display) < displays.size()
                   ? displays[display].x
                   : 0;
    int top = display >= 0 && static_cast<std::size_t>(display) < displays.size()
                  ? displays[display].y
                  : 0;
    ChangeWindowPos(window, nullptr, left, top, static_cast<int>(mode.width),
                    static_cast<int>(mode.height), SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (it != saved.end()) {
    // The entry is copied and erased before the move, because the messages sent by the move may
    // lead back into this list.
    RECT r = it->second;
    saved.erase(it);
    ChangeWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                    SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return true;
}

void ForgetSavedRects() {
  SavedRects().clear();
}

}  // namespace vx::win32

using namespace vx::win32;

BOOL ShowWindow(HWND window, int command) {
  Window* w = LookupWindow(window);
  if (!w) return FALSE;
  // Read before anything changes, as the return value tells whether the window was visible
  // earlier, not whether the call worked.
  const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  const UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  auto showIfHidden = [&](bool activate) {
    if (!LookupWindow(window) || (LookupWindow(window)->style & WS_VISIBLE)) return;
    Send(window, WM_SHOWWINDOW, TRUE, 0);
    // If the WM_SHOWWINDOW handler destroyed the window, ChangeWindowPos finds no record and
    // returns.
    ChangeWindowPos(window, nullptr, 0, 0, 0, 0,
                    keep | SWP_SHOWWINDOW | (activate ? 0 : SWP_NOACTIVATE));
  };
  switch (command) {
    case SW_HIDE:
      if (wasVisible) {
        Send(window, WM_SHOWWINDOW, FALSE, 0);
        ChangeWindowPos(window, nullptr, 0, 0, 0, 0, keep | SWP_HIDEWINDOW | SWP_NOACTIVATE);
      }
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      // A hidden window is made visible without activation before it is minimised, so it does not
      // take the focus on its way down.
      showIfHidden(false);
      SetMinimized(window, true);
      break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
      showIfHidden(false);
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWMAXIMIZED:
      showIfHidden(true);
      SetMinimized(window, false);
      // SetMinimized returns early for a window that was not minimised, so activation is asked for
      // here as well.
      ActivateWindow(window);
      break;
    default:  // SW_SHOW and anything else
      showIfHidden(true);
      ActivateWindow(window);
      break;
  }
  return wasVisible;
}

BOOL UpdateWindow(HWND window) {
  Window* w = LookupWindow(window);
  if (!w) return FALSE;
  if (w->needsPaint && (w->style & WS_VISIBLE)) {
    // Cleared before the message is sent, so a repaint that becomes due while WM_PAINT is handled
    // is not lost.
    w->needsPaint = false;
    Send(window, WM_PAINT, 0, 0);
  }
  return TRUE;
}

BOOL IsWindowVisible(HWND window) {
  const Window* w = LookupWindow(window);
  // A child counts as visible only if each window up to its top-level ancestor has WS_VISIBLE. A
  // parent that no longer exists ends the loop with FALSE.
  while (w && (w->style & WS_VISIBLE)) {
    if (!(w->style & WS_CHILD)) return TRUE;
    w = LookupWindow(w->parent);
  }
  return FALSE;
}

BOOL IsIconic(HWND window) {
  const Window* w = LookupWindow(window);
  return w && w->minimized ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  if (!LookupWindow(window)) return FALSE;
  ChangeWindowPos(window, insertAfter, x, y, width, height,
                  flags & ~(kNoClientMove | kNoClientSize));
  return TRUE;
}

LONG GetWindowLongA(HWND window, int index) {
  const Window* w = LookupWindow(window);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE:
      return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG>(w->exStyle);
    case GWL_USERDATA:
      return w->userData;
    case GWL_ID:
      // The menu field doubles as the control identifier of a child; a top-level window has none
      // and gives 0.
      return (w->style & WS_CHILD) ? static_cast<LONG>(reinterpret_cast<ULONG_PTR>(w->menu)) : 0;
    default:
      return 0;
  }
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  Window* w = LookupWindow(window);
  if (!w) return 0;
  LONG previous = GetWindowLongA(window, index);
  switch (index) {
    case GWL_STYLE: {
      // The procedure may alter styleNew while WM_STYLECHANGING is handled, and the altered value
      // is the one stored.
      STYLESTRUCT change{w->style, static_cast<DWORD>(value)};
      Send(window, WM_STYLECHANGING, static_cast<WPARAM>(GWL_STYLE),
           reinterpret_cast<LPARAM>(&change));
      if (!(w = LookupWindow(window))) return previous;
      // Minimised state stays with the window, not with the caller's bits.
      DWORD style = (change.styleNew & ~WS_MINIMIZE) | (w->style & WS_MINIMIZE);
      bool wasVisible = (w->style & WS_VISIBLE) != 0;
      w->style = style;
      bool visible = (style & WS_VISIBLE) != 0;
      if (visible && !wasVisible) w->needsPaint = true;
      // A new style can change the insets and so the client area: going from WS_BORDER to
      // WS_THICKFRAME widens the frame from 1 to 4, and the native window has to follow.
      SyncNativeBounds(*w);
      if (visible != wasVisible) SetNativeVisible(*w, visible);
      // WM_STYLECHANGED reports the style as stored, with the minimised bit already corrected.
      change.styleNew = style;
      Send(window, WM_STYLECHANGED, static_cast<WPARAM>(GWL_STYLE),
           reinterpret_cast<LPARAM>(&change));
      return previous;
    }
    case GWL_EXSTYLE:
      w->exStyle = static_cast<DWORD>(value);
      return previous;
    case GWL_USERDATA:
      w->userData = value;
      return previous;
    default:
      return 0;
  }
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  if (!LookupWindow(window)) return FALSE;
  // The text goes through the window procedure, which can therefore handle it in its own way; a
  // null text is sent as an empty string.
  return static_cast<BOOL>(Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
  // A negative size must be refused before the cast, since as an unsigned WPARAM it would become a
  // huge buffer length.
  if (!LookupWindow(window) || !buffer || size <= 0) return 0;
  return static_cast<int>(
      Send(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}
