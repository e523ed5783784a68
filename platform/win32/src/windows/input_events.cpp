// Backend events become messages here, in the order the platform delivers
// them: input is posted to the queue, state changes are sent at once.
#include "internal.h"
#include "win32/native.h"

namespace vx::win32 {
namespace {

// HandleBackendEvent finds the window behind a native one, ignores it if it is unknown or being
// destroyed, and brings the shared key and button state up to date while building the message.
// That state is used again later: DefWindowProcA reads altAlone and f10Alone to open the menu, and
// TranslateMessage reads Shift and Ctrl to choose a character. Characters are not made from the
// event itself but only when the program hands a key-down message to TranslateMessage.
constexpr LPARAM kContextAlt = LPARAM{1} << 29;
constexpr LPARAM kPreviousDown = LPARAM{1} << 30;
constexpr LPARAM kTransition = LPARAM{1} << 31;

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  PostMessageA(window, message, wParam, lParam);
}

WPARAM ButtonFlags() {
  WindowingState& s = State();
  WPARAM flags = 0;
  if (s.shiftDown) flags |= MK_SHIFT;
  if (s.controlDown) flags |= MK_CONTROL;
  // The bits 1, 2 and 4 are those that ButtonBit assigns to the left, right and middle button.
  if (s.buttons & 1) flags |= MK_LBUTTON;
  if (s.buttons & 2) flags |= MK_RBUTTON;
  if (s.buttons & 4) flags |= MK_MBUTTON;
  return flags;
}

// Keyboard input goes to the window with the focus when it belongs to the
// window the event came from, else to that window.
HWND KeyTarget(HWND window) {
  HWND focus = GetFocus();
  // Climbs from the focus window through its parents. Without a focus, or when the chain does not
  // meet the event's window, that window gets the key itself.
  for (HWND w = focus; w; w = LookupWindow(w) ? LookupWindow(w)->parent : nullptr) {
    if (w == window) return focus;
  }
  return window;
}

void KeyEvent(HWND window, const backend::Event& e, bool down) {
  WindowingState& s = State();
  const UINT vk = e.virtualKey;
  if (down) {
    if (vk == VK_MENU) {
      // Repeats of a held Alt leave the flag alone, while any other key going down clears it, so
      // Alt+F4 does not also open the menu on release.
      if (!e.repeat) s.altAlone = true;
    } else {
      s.altAlone = false;
      s.f10Alone = vk == VK_F10 && !e.repeat;
    }
    if (vk == VK_SHIFT) s.shiftDown = true;
    if (vk == VK_CONTROL) s.controlDown = true;
    if (vk == VK_MENU) s.altDown = true;
  }
  const bool alt = s.altDown || e.altDown;
  // Alt makes a key a system key unless Ctrl is down too; F10 and Alt itself are system keys in
  // every case.
  const bool system = (alt && !s.controlDown) || vk == VK_F10 || vk == VK_MENU;
  // The low word is a repeat count of 1, and the virtual key fills bits 16 to 23, where Windows
  // has the scan code. A key of 0x41 gives 0x00410001, or 0x20410001 with Alt.
  LPARAM lParam = 1 | (static_cast<LPARAM>(vk & 0xFF) << 16);
  if (alt) lParam |= kContextAlt;
  if (down && e.repeat) lParam |= kPreviousDown;
  // A key going up was down before, so both bits are set.
  if (!down) lParam |= kPreviousDown | kTransition;
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  // Modifiers are cleared only after the message is worked out; otherwise the release of Alt would
  // lose its Alt bit.
  if (!down) {
    if (vk == VK_SHIFT) s.shiftDown = false;
    if (vk == VK_CONTROL) s.controlDown = false;
    if (vk == VK_MENU) s.altDown = false;
  }
  Post(KeyTarget(window), message, vk, lParam);
}

void MouseEvent(HWND window, const backend::Event& e, UINT message) {
  LRESULT hit = SendMessageA(window, WM_NCHITTEST, 0, [&] {
    POINT p{e.x, e.y};
    // Hit testing works in desktop coordinates, while the event and the posted message use client
    // ones.
    ClientToScreen(window, &p);
    return MAKELPARAM(p.x, p.y);
  }());
  SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
               MAKELPARAM(static_cast<int>(hit), static_cast<int>(message)));
  // The handlers of the two messages sent above may have destroyed the window.
  if (LookupWindow(window)) Post(window, message, ButtonFlags(), MAKELPARAM(e.x, e.y));
}

UINT ButtonMessage(backend::MouseButton button, bool down) {
  switch (button) {
    case backend::MouseButton::Right:
      return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case backend::MouseButton::Middle:
      return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default:
      return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
  }
}

unsigned ButtonBit(backend::MouseButton button) {
  switch (button) {
    case backend::MouseButton::Right:
      return 2;
    case backend::MouseButton::Middle:
      return 4;
    default:
      return 1;
  }
}

void Resized(HWND window, int clientWidth, int clientHeight) {
  Window* w = LookupWindow(window);
  if (!w) return;
  FrameInsets in = InsetsOf(w->style, w->menu != nullptr);
  // The backend reports the client area, but the window's size includes its frame: 640x480 with
  // insets of 4 at the left, right and bottom and 24 at the top becomes 648x508.
  ChangeWindowPos(window, nullptr, 0, 0, clientWidth + in.left + in.right,
                  clientHeight + in.top + in.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void HandleBackendEvent(const backend::Event& e) {
  HWND window = WindowOfNative(e.window);
  Window* w = LookupWindow(window);
  if (!w || w->destroying) return;
  WindowingState& s = State();
  switch (e.type) {
    case backend::EventType::KeyDown:
      KeyEvent(window, e, true);
      break;
    case backend::EventType::KeyUp:
      KeyEvent(window, e, false);
      break;
    case backend::EventType::MouseMove:
      MouseEvent(window, e, WM_MOUSEMOVE);
      break;
    case backend::EventType::ButtonDown:
      // A click while Alt is held counts as using it, so its release will not open the menu.
      s.altAlone = false;
      // Set before the message is built, so a button-down carries its own flag; a button-up clears
      // the bit first and does not.
      s.buttons |= ButtonBit(e.button);
      MouseEvent(window, e, ButtonMessage(e.button, true));
      break;
    case backend::EventType::ButtonUp:
      s.buttons &= ~ButtonBit(e.button);
      MouseEvent(window, e, ButtonMessage(e.button, false));
      break;
    case backend::EventType::FocusGained:
      // Hidden and minimized windows are not activated, even if the platform gives them the focus.
      if ((w->style & WS_VISIBLE) && !w->minimized) ActivateWindow(window);
      break;
    case backend::EventType::FocusLost:
      if (s.appActive) DeactivateProgram();
      break;
    case backend::EventType::Minimized:
      SetMinimized(window, true);
      break;
    case backend::EventType::Restored:
      SetMinimized(window, false);
      break;
    case backend::EventType::Resized:
      Resized(window, e.x, e.y);
      break;
    case backend::EventType::CloseRequested:
      // Closing is a request that passes through the program's own window procedure, which may
      // decline it.
      Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case backend::EventType::Exposed:
      w->needsPaint = true;
      break;
    default:  // characters come from TranslateMessage; None is a bare wake-up
      break;
  }
}

}  // namespace vx::win32

using namespace vx::win32;

namespace {

// The character a key gives on a US layout, 0 for none.
unsigned CharacterOf(UINT vk, bool shift, bool control) {
  // Indexed by the digit key: Shift with 2 gives '@' and Shift with 0 gives ')'.
  static const char kShiftedDigits[] = ")!@#$%^&*(";
  if (vk >= VK_A && vk <= VK_Z) {
    // Ctrl wins over Shift and gives the control codes, from 1 for A to 26 for Z.
    if (control) return vk - VK_A + 1;
    // Letter key codes equal the capital letters in ASCII, so only lower case needs converting:
    // 0x41 becomes 0x61.
    return shift ? vk : vk - VK_A + 'a';
  }
  // Ctrl with anything but a letter yields no character, not even for Enter or Space.
  if (control) return 0;
  if (vk >= VK_0 && vk <= VK_9) return shift ? kShiftedDigits[vk - VK_0] : vk;
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE:
      return ' ';
    case VK_RETURN:
      return '\r';
    case VK_ESCAPE:
      return 0x1B;
    case VK_BACK:
      return 0x08;
    case VK_TAB:
      return '\t';
    default:
      return 0;
  }
}

}  // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  const WindowingState& s = State();
  unsigned c = CharacterOf(static_cast<UINT>(msg->wParam), s.shiftDown, s.controlDown);
  if (c && LookupWindow(msg->hwnd)) {
    // The character is the next message read.
    UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // Put at the front, so the character is read before a key-up already waiting in the queue; it
    // keeps the key message's time, position and lParam.
    State().queue.push_front(MSG{msg->hwnd, message, c, msg->lParam, msg->time, msg->pt});
  }
  // TRUE means a key-down was seen, even when the key has no character.
  return TRUE;
}
