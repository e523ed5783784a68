// Seams for tests of windows, messages and GDI objects: live object counts
// and a reset between tests.
#pragma once

#include <cstddef>

namespace vx::win32::testing {

// Objects the program made and has not destroyed. Shared images and tables
// (system cursors, icons and accelerator tables loaded from resources) and
// stock objects are not counted: they live as long as the program.
struct WindowingCounts {
  std::size_t windows = 0;
  std::size_t menus = 0;
  std::size_t acceleratorTables = 0;
  std::size_t icons = 0;
  std::size_t gdiObjects = 0;
  std::size_t deviceContexts = 0;
  std::size_t Total() const {
    return windows + menus + acceleratorTables + icons + gdiObjects + deviceContexts;
  }
};
WindowingCounts LiveWindowingObjects();

// Forgets every window (without messages), class, queued message, the quit
// request, activation, key state and every user and GDI object; resource
// registrations stay. When the headless backend is current it is reset too.
void ResetWindowing();

// Messages posted and not yet taken.
std::size_t QueuedMessages();

}  // namespace vx::win32::testing
