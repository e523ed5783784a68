// Test seams of the windowing state.
#include "backend/headless.h"
#include "internal.h"
#include "win32/window_testing.h"

namespace vx::win32::testing {

// Counts the live windowing objects and puts the shared windowing state back to empty. Shared
// accelerator tables, shared icons and stock GDI objects are left out of the counts, while
// windows, menus and device contexts are counted whole.
WindowingCounts LiveWindowingObjects() {
  WindowingState& s = State();
  WindowingCounts counts;
  counts.windows = s.windows.Count();
  counts.menus = s.menus.Count();
  for (std::uint32_t h : s.accelerators.Handles()) {
    if (!s.accelerators.Get(h)->shared) ++counts.acceleratorTables;
  }
  for (std::uint32_t h : s.icons.Handles()) {
    if (!s.icons.Get(h)->shared) ++counts.icons;
  }
  for (std::uint32_t h : s.gdiObjects.Handles()) {
    if (!s.gdiObjects.Get(h)->stock) ++counts.gdiObjects;
  }
  counts.deviceContexts = s.deviceContexts.Count();
  return counts;
}

void ResetWindowing() {
  WindowingState& s = State();
  backend::Backend& b = backend::Current();
  // Native windows are destroyed first, because replacing the state drops the only record of them
  // used here. No window procedure is called.
  for (std::uint32_t h : s.windows.Handles()) {
    if (backend::NativeWindow native = s.windows.Get(h)->native) b.DestroyNativeWindow(native);
  }
  s = WindowingState{};
  ForgetSavedRects();
  if (&b == &backend::Headless()) backend::Headless().Reset();
}

std::size_t QueuedMessages() {
  return State().queue.size();
}

}  // namespace vx::win32::testing
