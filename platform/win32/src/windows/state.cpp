// The process's windowing state and the checked lookups into it.
#include "state.h"

#include <chrono>

namespace vx::win32 {

// The single state is built on first use and shared by all callers, who change it through the
// reference.
WindowingState& State() {
  static WindowingState state;
  return state;
}

Window* LookupWindow(HWND window) {
  return State().windows.Get(HandleValue(window));
}

Menu* LookupMenu(HMENU menu) {
  return State().menus.Get(HandleValue(menu));
}

AcceleratorTable* LookupAccelerators(HACCEL table) {
  return State().accelerators.Get(HandleValue(table));
}

Icon* LookupIcon(HICON icon) {
  return State().icons.Get(HandleValue(icon));
}

GdiObject* LookupGdiObject(HGDIOBJ object) {
  return State().gdiObjects.Get(HandleValue(object));
}

DeviceContext* LookupDeviceContext(HDC dc) {
  return State().deviceContexts.Get(HandleValue(dc));
}

// The procedure belongs to the class, so windows of one class share it. A stale handle gives null,
// which SendMessageA answers with 0.
WNDPROC ProcedureOf(HWND window) {
  Window* w = LookupWindow(window);
  return w && w->windowClass ? w->windowClass->proc : nullptr;
}

DWORD MessageTime() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // Keeps the low 32 bits, so the time wraps to 0 about every 49.7 days.
  return static_cast<DWORD>(ms);
}

}  // namespace vx::win32
