// Window and client rectangles, frame sizes and coordinate conversion.
#include <algorithm>

#include "internal.h"

namespace vx::win32 {
namespace {
// Sizes of the classic window decorations.
constexpr int kBorder = 1;
constexpr int kDialogFrame = 3;
constexpr int kSizingFrame = 4;
constexpr int kCaption = 18;
constexpr int kMenuBar = 19;
}  // namespace

// Takes one frame width, the thickest the style asks for, and adds caption and menu bar to the top
// only. A window with WS_CAPTION, WS_THICKFRAME and a menu gets 4 on three sides and 4 + 18 + 19 =
// 41 at the top.
FrameInsets InsetsOf(DWORD style, bool menu) {
  int frame = 0;
  if (style & WS_THICKFRAME) {
    frame = kSizingFrame;
  } else if (style & WS_DLGFRAME) {
    frame = kDialogFrame;
  } else if (style & WS_BORDER) {
    frame = kBorder;
  }
  FrameInsets insets{frame, frame, frame, frame};
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the whole mask is compared; a bare border
  // must not count as a caption.
  if ((style & WS_CAPTION) == WS_CAPTION) insets.top += kCaption;
  if (menu && !(style & WS_CHILD)) insets.top += kMenuBar;
  return insets;
}

// The window's outer rectangle in desktop coordinates.
static RECT RectOnDesktop(const Window& w) {
  RECT r = w.rect;
  // A child's rectangle is relative to its parent's client area. This function and
  // ClientRectOnDesktop call each other up the parent chain until a window without WS_CHILD is
  // reached.
  if (w.style & WS_CHILD) {
    if (const Window* parent = LookupWindow(w.parent)) {
      RECT origin = ClientRectOnDesktop(*parent);
      r.left += origin.left;
      r.right += origin.left;
      r.top += origin.top;
      r.bottom += origin.top;
    }
  }
  return r;
}

RECT ClientRectOnDesktop(const Window& w) {
  RECT r = RectOnDesktop(w);
  FrameInsets in = InsetsOf(w.style, w.menu != nullptr);
  r.left += in.left;
  r.top += in.top;
  // A window smaller than its decorations gets an empty client area, never one with negative width
  // or height.
  r.right = std::max(r.left, r.right - in.right);
  r.bottom = std::max(r.top, r.bottom - in.bottom);
  return r;
}

void SyncNativeBounds(const Window& w) {
  if (!w.native) return;
  // The native window covers the client area only; the frame, caption and menu bar exist just as
  // numbers here.
  RECT c = ClientRectOnDesktop(w);
  backend::Current().SetWindowBounds(w.native, c.left, c.top, c.right - c.left, c.bottom - c.top);
}

}  // namespace vx::win32

using namespace vx::win32;

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = {left, top, right, bottom};
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  if (!rect) return FALSE;
  // The reverse of the step in ClientRectOnDesktop, from client to outer rectangle. With
  // WS_CAPTION alone the frame is 3, so {0, 0, 640, 480} becomes {-3, -21, 643, 483}.
  FrameInsets in = InsetsOf(style, menu != FALSE);
  rect->left -= in.left;
  rect->top -= in.top;
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect) {
  Window* w = LookupWindow(window);
  if (!w || !rect) return FALSE;
  *rect = RectOnDesktop(*w);
  return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  Window* w = LookupWindow(window);
  if (!w || !rect) return FALSE;
  // The stored rectangle is kept while a window is minimised, so the empty client area has to be
  // reported as a special case.
  if (w->minimized) {
    *rect = {0, 0, 0, 0};
    return TRUE;
  }
  RECT c = ClientRectOnDesktop(*w);
  *rect = {0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
  Window* w = LookupWindow(window);
  if (!w || !point) return FALSE;
  RECT c = ClientRectOnDesktop(*w);
  point->x -= c.left;
  point->y -= c.top;
  return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
  Window* w = LookupWindow(window);
  if (!w || !point) return FALSE;
  RECT c = ClientRectOnDesktop(*w);
  point->x += c.left;
  point->y += c.top;
  return TRUE;
}
