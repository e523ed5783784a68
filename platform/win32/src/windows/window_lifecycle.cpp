// Creating and destroying windows, and what the other stand-ins may ask
// about a window.
#include <algorithm>

#include "internal.h"
#include "win32/native.h"

namespace vx::win32 {
namespace {

// Creates and destroys windows and answers questions about their state. Creation stores the record
// first, so that messages can already reach the window, then settles its size, makes a native
// window for a top-level one and sends the creation messages. Destruction hides the window, takes
// down owned windows and children around WM_DESTROY, and ends in Forget, which releases the
// record. A window procedure may destroy the window during a message, so the code looks the handle
// up again before it goes on using the record.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
constexpr int kMinTrackWidth = 112;
constexpr int kMinTrackHeight = 27;

// The bounds of the first display, or a fallback when there is none.
RECT DesktopRect() {
  auto displays = backend::Current().Displays();
  if (displays.empty()) return {0, 0, 1280, 720};
  const auto& d = displays.front();
  return {d.x, d.y, d.x + static_cast<LONG>(d.desktop.width),
          d.y + static_cast<LONG>(d.desktop.height)};
}

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(window, message, wParam, lParam);
}

// Frees what the window holds and forgets it; no messages.
void Forget(HWND window) {
  WindowingState& s = State();
  // The record leaves the table before anything is released, so the handle is already dead for
  // later lookups and a second call returns at once.
  std::unique_ptr<Window> w = s.windows.Remove(HandleValue(window));
  if (!w) return;
  if (w->native) backend::Current().DestroyNativeWindow(w->native);
  // For a child the menu field holds the control's identifier, not a menu, so only a top-level
  // window has a menu to destroy.
  if (!(w->style & WS_CHILD) && w->menu) DestroyMenuTree(w->menu);
  // Messages still queued for the window are dropped, so that none is delivered to a handle that
  // no longer exists.
  std::erase_if(s.queue, [window](const MSG& m) { return m.hwnd == window; });
  if (s.activeWindow == window) {
    s.activeWindow = nullptr;
    s.appActive = false;
  }
  if (s.focusWindow == window) s.focusWindow = nullptr;
}

// Collects windows whose parent is this one: children when asked for, otherwise the top-level
// windows it owns. The result is a separate list of handles, so the caller can destroy windows
// while going through it.
std::vector<HWND> Related(HWND window, bool children) {
  std::vector<HWND> found;
  for (std::uint32_t h : State().windows.Handles()) {
    const Window* w = State().windows.Get(h);
    if (w->parent == window && ((w->style & WS_CHILD) != 0) == children) {
      found.push_back(MakeHandle<HWND>(h));
    }
  }
  return found;
}

}  // namespace

backend::NativeWindow NativeWindowOf(HWND window) {
  const Window* w = LookupWindow(window);
  return w ? w->native : 0;
}

HWND WindowOfNative(backend::NativeWindow native) {
  // Windows without a native window, such as children, store 0 here, so a search for 0 would
  // wrongly match one of them.
  if (!native) return nullptr;
  for (std::uint32_t h : State().windows.Handles()) {
    if (State().windows.Get(h)->native == native) return MakeHandle<HWND>(h);
  }
  return nullptr;
}

bool QueryWindowState(HWND window, WindowState& state) {
  const Window* w = LookupWindow(window);
  if (!w) return false;
  RECT c = ClientRectOnDesktop(*w);
  state.visible = (w->style & WS_VISIBLE) != 0;
  state.minimized = w->minimized;
  state.foreground = State().appActive && State().activeWindow == window;
  // ClientRectOnDesktop ignores the minimised state, so the size is set to zero here, as
  // GetClientRect does.
  state.clientWidth = w->minimized ? 0 : c.right - c.left;
  state.clientHeight = w->minimized ? 0 : c.bottom - c.top;
  state.deactivations = w->deactivations;
  return true;
}

}  // namespace vx::win32

using namespace vx::win32;

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  WindowClass* windowClass = LookupClass(className);
  if (!windowClass) return nullptr;
  const bool child = (style & WS_CHILD) != 0;
  // A child must have a live parent. For a top-level window the parent is an optional owner, but
  // if given it must exist too.
  if (child ? !LookupWindow(parent) : (parent && !LookupWindow(parent))) return nullptr;
  // A child's menu argument is its identifier and is therefore not looked up.
  if (!child && menu && !LookupMenu(menu)) return nullptr;
  // The default marker in x also replaces y, and the one in width also replaces height; y and
  // height are not tested for it themselves.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }

  auto created = std::make_unique<Window>();
  created->windowClass = windowClass;
  created->title = windowName ? windowName : "";
  created->style = style & ~WS_VISIBLE;  // shown below, with its messages
  created->exStyle = exStyle;
  created->parent = parent;
  created->menu = menu;
  created->instance = instance;
  std::uint32_t value = State().windows.Add(std::move(created));
  if (!value) return nullptr;
  HWND window = MakeHandle<HWND>(value);
  Window* w = LookupWindow(window);
  w->self = window;

  // The size limits, asked for before anything else.
  RECT desk = DesktopRect();
  FrameInsets in = InsetsOf(style, false);
  MINMAXINFO limits{};
  // The largest size is the desktop plus the frame, placed so that the frame lies outside it. On a
  // 1280 by 720 desktop with insets 4, 22, 4, 4 that is 1288 by 746 at -4, -22.
  limits.ptMaxSize = {desk.right - desk.left + in.left + in.right,
                      desk.bottom - desk.top + in.top + in.bottom};
  limits.ptMaxPosition = {-in.left, -in.top};
  limits.ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
  limits.ptMaxTrackSize = limits.ptMaxSize;
  Send(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  // Limits apply to windows with a sizing frame and to those that are neither popup nor child; a
  // fixed popup or child keeps the size it asked for. The inner max keeps the upper bound from
  // falling below the lower one, which std::clamp requires, even if the procedure set them that
  // way.
  if ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))) {
    width = std::clamp<int>(width, limits.ptMinTrackSize.x,
                            std::max(limits.ptMinTrackSize.x, limits.ptMaxTrackSize.x));
    height = std::clamp<int>(height, limits.ptMinTrackSize.y,
                             std::max(limits.ptMinTrackSize.y, limits.ptMaxTrackSize.y));
  }
  if (!(w = LookupWindow(window))) return nullptr;
  w->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
  // Only a top-level window gets a native window, sized to the client area. It is made before
  // WM_NCCREATE, so the procedure can already find it through NativeWindowOf.
  if (!child) {
    RECT c = ClientRectOnDesktop(*w);
    vx::backend::WindowDesc desc;
    desc.title = w->title;
    desc.x = c.left;
    desc.y = c.top;
    desc.width = c.right - c.left;
    desc.height = c.bottom - c.top;
    w->native = vx::backend::Current().CreateNativeWindow(desc);
  }

  // The members run height before width and y before x. The size is the one after the limits were
  // applied, and the position has the default marker already replaced.
  CREATESTRUCTA cs{param,
                   instance,
                   menu,
                   parent,
                   w->rect.bottom - w->rect.top,
                   w->rect.right - w->rect.left,
                   y,
                   x,
                   static_cast<LONG>(style),
                   windowName,
                   className,
                   exStyle};
  // A refusal here ends the window with WM_NCDESTROY alone. WM_DESTROY is not sent, because
  // WM_CREATE never was.
  if (!Send(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    Send(window, WM_NCDESTROY, 0, 0);
    Forget(window);
    return nullptr;
  }
  if (!LookupWindow(window)) return nullptr;
  RECT proposed = LookupWindow(window)->rect;
  // The procedure gets a copy, so what it writes into the rectangle does not alter the window.
  Send(window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
  // Unlike a refused WM_NCCREATE, -1 here takes the full DestroyWindow path with all its messages.
  if (Send(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(window);
    return nullptr;
  }
  if (!(w = LookupWindow(window))) return nullptr;

  RECT client;
  GetClientRect(window, &client);
  RECT origin = ClientRectOnDesktop(*w);
  POINT topLeft{origin.left, origin.top};
  // WM_MOVE gives a child's position relative to the parent's client area, and a top-level
  // window's in desktop coordinates.
  if (child) ScreenToClient(parent, &topLeft);
  Send(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  Send(window, WM_MOVE, 0, MAKELPARAM(topLeft.x, topLeft.y));
  // Showing comes last, so the procedure knows its size and position before it is told to appear.
  if ((style & WS_VISIBLE) && LookupWindow(window)) ShowWindow(window, SW_SHOW);
  return LookupWindow(window) ? window : nullptr;
}

BOOL DestroyWindow(HWND window) {
  Window* w = LookupWindow(window);
  if (!w || w->destroying) return FALSE;
  // The mark stops recursion: a procedure that calls DestroyWindow on the same window during these
  // messages gets FALSE.
  w->destroying = true;

  // Owned windows go before this one receives WM_DESTROY. Children go after it, so the procedure
  // can still reach its controls while handling that message.
  for (HWND owned : Related(window, false)) DestroyWindow(owned);
  if ((w = LookupWindow(window)) && (w->style & WS_VISIBLE)) {
    ChangeWindowPos(window, nullptr, 0, 0, 0, 0,
                    SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  } else {
    // ChangeWindowPos passes activation on when it hides a window, so a window that is not visible
    // needs the call made here.
    PassActivationOn(window);
  }
  Send(window, WM_DESTROY, 0, 0);
  for (HWND child : Related(window, true)) DestroyWindow(child);
  Send(window, WM_NCDESTROY, 0, 0);
  Forget(window);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  return LookupWindow(window) ? TRUE : FALSE;
}
