// Operations the windowing files share among themselves.
#pragma once

#include <string_view>

#include "backend/backend.h"
#include "state.h"
#include "win32/resources.h"

namespace vx::win32 {

// Frame, caption and menu bar around the client area, in pixels.
struct FrameInsets {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
FrameInsets InsetsOf(DWORD style, bool menu);

// The client area in desktop coordinates.
RECT ClientRectOnDesktop(const Window& window);
// Tells the backend where the window's client area now is.
void SyncNativeBounds(const Window& window);

// Set in WINDOWPOS::flags when the client area did not move / change size.
constexpr UINT kNoClientSize = 0x0800;
constexpr UINT kNoClientMove = 0x1000;

// Moves, sizes, shows or hides a window with the messages that go with it
// (the heart of SetWindowPos and ShowWindow).
void ChangeWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height,
                     UINT flags);

// Forgets the rectangles kept for windows that went full screen.
void ForgetSavedRects();

// Activation: makes `window` the active window (activating the program if it
// was not), or takes activation away from the program.
void ActivateWindow(HWND window);
void DeactivateProgram();
// A window that is going away or being hidden hands activation on to another
// visible top-level window of the program, or takes it from the program.
void PassActivationOn(HWND leaving);

// Minimises or restores a top-level window with the messages that go with it.
void SetMinimized(HWND window, bool minimized);

// Turns one backend event into messages (posted input, sent state changes).
void HandleBackendEvent(const backend::Event& event);

// Puts the current cursor on every window of the program.
void ApplyCursor();

// Destroys a menu and its pop-ups.
void DestroyMenuTree(HMENU menu);

// The system cursor shape a cursor handle stands for.
backend::SystemCursorShape ShapeOf(HCURSOR cursor);

// A registered class by name or atom, nullptr when none.
WindowClass* LookupClass(LPCSTR name);

// Case-insensitive comparison of ASCII names.
bool SameName(std::string_view a, std::string_view b);

// Resources of the registered tables.
enum class ResourceKind { Menu, Accelerators, Dialog, Icon, Data };
bool NameMatches(const ResourceId& id, LPCSTR name);
const ResourceTable* TableFor(HMODULE module);
const MenuResource* FindMenuResource(HMODULE module, LPCSTR name);
const AcceleratorResource* FindAcceleratorResource(HMODULE module, LPCSTR name);
const IconResource* FindIconResource(HMODULE module, LPCSTR name);
// Drops the objects loaded once from resources (tables changed, or a reset).
void ForgetSharedResources();

// Creates a GDI bitmap object (0 when no slot is free).
HBITMAP AddBitmap(Bitmap bitmap);

}  // namespace vx::win32
