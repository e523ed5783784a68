// Activation and keyboard focus: which window of the program is active,
// whether the program is in the foreground, and the messages that announce it.
#include "internal.h"
#include "win32/native.h"

namespace vx::win32 {
namespace {

// Activation lives in the shared windowing state, which is changed before messages tell the
// windows, so a handler that asks who is active already gets the new answer. ActivateWindow moves
// activation, DeactivateProgram clears it together with the focus, and PassActivationOn picks a
// successor for a leaving window and calls one of the two. Handlers may destroy windows, so
// handles are looked up again between messages. ActivateWindow does not move the focus itself:
// DefWindowProcA does that through SetFocus when it handles WM_ACTIVATE.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(window, message, wParam, lParam);
}

// The low word holds the state and the high word whether the window is minimized; DefWindowProcA
// takes the focus only when that high word is zero.
WPARAM ActivateParam(WPARAM state, HWND window) {
  const Window* w = LookupWindow(window);
  return MAKEWPARAM(static_cast<int>(state), w && w->minimized ? 1 : 0);
}

// Returns a copy of the handles, so the loops that send messages keep a stable list even if a
// handler creates or destroys windows.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> all;
  for (std::uint32_t h : State().windows.Handles()) {
    if (!(State().windows.Get(h)->style & WS_CHILD)) all.push_back(MakeHandle<HWND>(h));
  }
  return all;
}

void CountDeactivation(HWND window) {
  if (Window* w = LookupWindow(window)) ++w->deactivations;
}

}  // namespace

void ActivateWindow(HWND window) {
  WindowingState& s = State();
  Window* w = LookupWindow(window);
  if (!w || (w->style & WS_CHILD) || w->destroying) return;
  if (s.appActive && s.activeWindow == window) return;

  // The state changes first: handlers of the messages below may activate,
  // hide or destroy windows themselves.
  HWND previous = s.appActive ? s.activeWindow : nullptr;
  bool programWasActive = s.appActive;
  s.activeWindow = window;
  s.appActive = true;
  if (w->native) backend::Current().RaiseAndFocus(w->native);

  if (previous && LookupWindow(previous)) {
    CountDeactivation(previous);
    Send(previous, WM_NCACTIVATE, FALSE, 0);
    Send(previous, WM_ACTIVATE, ActivateParam(WA_INACTIVE, previous),
         reinterpret_cast<LPARAM>(window));
  }
  // WM_ACTIVATEAPP goes out only when the program comes from the background, not when activation
  // moves between its own windows.
  if (!programWasActive) {
    for (HWND top : TopLevelWindows()) Send(top, WM_ACTIVATEAPP, TRUE, 0);
  }
  // A handler above may have activated another window or destroyed this one; announcing it now
  // would contradict the state.
  if (s.activeWindow != window || !LookupWindow(window)) return;
  Send(window, WM_NCACTIVATE, TRUE, 0);
  Send(window, WM_ACTIVATE, ActivateParam(WA_ACTIVE, window), reinterpret_cast<LPARAM>(previous));
}

void DeactivateProgram() {
  WindowingState& s = State();
  if (!s.appActive) return;
  HWND active = s.activeWindow;
  HWND focus = s.focusWindow;
  s.appActive = false;
  s.activeWindow = nullptr;
  s.focusWindow = nullptr;
  CountDeactivation(active);

  if (LookupWindow(active)) {
    Send(active, WM_NCACTIVATE, FALSE, 0);
    Send(active, WM_ACTIVATE, ActivateParam(WA_INACTIVE, active), 0);
  }
  for (HWND top : TopLevelWindows()) Send(top, WM_ACTIVATEAPP, FALSE, 0);
  if (LookupWindow(focus)) Send(focus, WM_KILLFOCUS, 0, 0);
}

void PassActivationOn(HWND leaving) {
  WindowingState& s = State();
  if (!s.appActive || s.activeWindow != leaving) return;
  HWND next = nullptr;
  const Window* w = LookupWindow(leaving);
  auto usable = [leaving](HWND h) {
    const Window* c = LookupWindow(h);
    return h != leaving && c && (c->style & WS_VISIBLE) && !c->minimized && !c->destroying &&
           !(c->style & WS_CHILD);
  };
  if (w && usable(w->parent)) next = w->parent;  // the owner first
  if (!next) {
    // There is no break, so the last usable window in slot order wins.
    for (HWND top : TopLevelWindows()) {
      if (usable(top)) next = top;
    }
  }
  if (next) {
    ActivateWindow(next);
  } else {
    DeactivateProgram();
  }
}

}  // namespace vx::win32

using namespace vx::win32;

HWND GetForegroundWindow() {
  return State().appActive ? State().activeWindow : nullptr;
}

BOOL SetForegroundWindow(HWND window) {
  if (!LookupWindow(window)) return FALSE;
  ActivateWindow(window);
  return TRUE;
}

HWND GetActiveWindow() {
  return State().appActive ? State().activeWindow : nullptr;
}

HWND SetActiveWindow(HWND window) {
  HWND previous = GetActiveWindow();
  if (!LookupWindow(window)) return nullptr;
  ActivateWindow(window);
  return previous;
}

HWND GetFocus() {
  return LookupWindow(State().focusWindow) ? State().focusWindow : nullptr;
}

HWND SetFocus(HWND window) {
  WindowingState& s = State();
  HWND previous = GetFocus();
  if (window && !LookupWindow(window)) return nullptr;
  if (previous == window) return previous;
  // Stored before WM_KILLFOCUS is sent: if that handler moves the focus elsewhere, the test below
  // fails and this window gets no WM_SETFOCUS.
  s.focusWindow = window;
  if (previous) SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  if (window && s.focusWindow == window) {
    SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  }
  return previous;
}
