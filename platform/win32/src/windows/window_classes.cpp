// Window classes: registration and the class longs.
#include <algorithm>
#include <cctype>

#include "internal.h"

namespace vx::win32 {

// Keeps the list of window classes in the shared state, finds them by name or atom, and reads or
// changes their cursor, icon and background through a window. Registration and removal both search
// with LookupClass, so names that differ only in case are the same class. Each window points at
// its class record, so a class cannot be removed while a window uses it.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

WindowClass* LookupClass(LPCSTR name) {
  if (!name) return nullptr;
  for (auto& c : State().classes) {
    // An integer passed in place of a name is compared as an atom and must not be read as text,
    // since it is no valid address.
    if (IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name))
                             : SameName(c->name, name)) {
      return c.get();
    }
  }
  return nullptr;
}

}  // namespace vx::win32

using namespace vx::win32;

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  if (!windowClass || !windowClass->lpszClassName || IS_INTRESOURCE(windowClass->lpszClassName) ||
      !windowClass->lpfnWndProc || windowClass->lpszClassName[0] == '\0') {
    return 0;
  }
  if (LookupClass(windowClass->lpszClassName)) return 0;  // already registered
  auto& classes = State().classes;
  ATOM atom = 0xC000;
  // The new atom is one above the highest still registered, or 0xC000 for an empty list. With
  // 0xC000 and 0xC004 present the next is 0xC005, so gaps are not filled.
  for (auto& c : classes) atom = std::max<ATOM>(atom, c->atom + 1);
  if (atom == 0xFFFF) return 0;
  auto c = std::make_unique<WindowClass>();
  c->name = windowClass->lpszClassName;
  c->atom = atom;
  c->style = windowClass->style;
  c->proc = windowClass->lpfnWndProc;
  c->instance = windowClass->hInstance;
  c->icon = windowClass->hIcon;
  c->cursor = windowClass->hCursor;
  c->background = windowClass->hbrBackground;
  classes.push_back(std::move(c));
  return atom;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE /*instance*/) {
  WindowClass* c = LookupClass(className);
  if (!c) return FALSE;
  for (std::uint32_t h : State().windows.Handles()) {
    if (State().windows.Get(h)->windowClass == c) return FALSE;  // still in use
  }
  std::erase_if(State().classes, [c](const auto& p) { return p.get() == c; });
  return TRUE;
}

DWORD GetClassLongA(HWND window, int index) {
  Window* w = LookupWindow(window);
  if (!w) return 0;
  const WindowClass& c = *w->windowClass;
  switch (index) {
    case GCL_HCURSOR:
      return HandleValue(c.cursor);
    case GCL_HICON:
      return HandleValue(c.icon);
    case GCL_HBRBACKGROUND:
      return HandleValue(c.background);
    default:
      return 0;
  }
}

DWORD SetClassLongA(HWND window, int index, LONG value) {
  Window* w = LookupWindow(window);
  if (!w) return 0;
  // This is a reference to the class record itself, so a change made through one window holds for
  // every window of the class.
  WindowClass& c = *w->windowClass;
  auto v = static_cast<std::uint32_t>(value);
  DWORD previous = 0;
  switch (index) {
    case GCL_HCURSOR:
      previous = HandleValue(c.cursor);
      c.cursor = MakeHandle<HCURSOR>(v);
      break;
    case GCL_HICON:
      previous = HandleValue(c.icon);
      c.icon = MakeHandle<HICON>(v);
      break;
    case GCL_HBRBACKGROUND:
      previous = HandleValue(c.background);
      c.background = MakeHandle<HBRUSH>(v);
      break;
    default:
      // An index outside the three cases changes nothing and gives 0, which is also what a handle
      // that was null before gives.
      return 0;
  }
  return previous;
}
