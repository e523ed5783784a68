// The windowing state of the process: window classes, windows, the message
// queue, activation and keyboard state, and the user and GDI objects.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/backend.h"
#include "handle_table.h"
#include "win32/gdi.h"
#include "win32/windows.h"

namespace vx::win32 {

struct WindowClass {
  std::string name;
  ATOM atom = 0;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
};

struct Window {
  HWND self = nullptr;
  WindowClass* windowClass = nullptr;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect{};  // outer rectangle; desktop coordinates, or the parent's client ones for a child
  HWND parent = nullptr;
  HMENU menu = nullptr;  // for a child: its control identifier
  HINSTANCE instance = nullptr;
  LONG userData = 0;
  backend::NativeWindow native = 0;
  bool minimized = false;
  bool destroying = false;
  bool needsPaint = false;
  std::uint32_t deactivations = 0;
};

struct MenuItem {
  std::string text;
  UINT id = 0;
  UINT flags = 0;  // MF_SEPARATOR, MF_POPUP
  HMENU popup = nullptr;
};

struct Menu {
  std::vector<MenuItem> items;
};

struct AcceleratorTable {
  std::vector<ACCEL> entries;
  bool shared = false;  // loaded from resources: lives as long as the process
};

// A 1-bit or 32-bit bitmap. Monochrome pixels are kept as 0x000000 / 0xFFFFFF.
struct Bitmap {
  int width = 0;
  int height = 0;
  int bitsPerPixel = 32;
  std::vector<std::uint32_t> pixels;  // rows top-down
  HDC selectedInto = nullptr;
};

struct GdiObject {
  enum class Kind { Bitmap, Brush } kind = Kind::Bitmap;
  bool stock = false;
  Bitmap bitmap;
  std::uint32_t brushColor = 0;
};

struct DeviceContext {
  bool memory = false;
  HWND window = nullptr;
  HGDIOBJ bitmap = nullptr;  // selected bitmap (memory contexts)
  HGDIOBJ brush = nullptr;
};

// A cursor or an icon: for a monochrome cursor the mask holds the AND mask
// above the colour (width x 2*height); a colour icon has both images.
struct Icon {
  bool isIcon = true;
  bool shared = false;  // system and resource images: never destroyed
  int hotX = 0;
  int hotY = 0;
  Bitmap mask;
  bool hasColor = false;
  Bitmap color;
  backend::SystemCursorShape shape = backend::SystemCursorShape::Other;
};

struct WindowingState {
  std::vector<std::unique_ptr<WindowClass>> classes;
  HandleTable<Window> windows{HandleKind::Window};
  HandleTable<Menu> menus{HandleKind::Menu};
  HandleTable<AcceleratorTable> accelerators{HandleKind::Accelerators};
  HandleTable<Icon> icons{HandleKind::Icon};
  HandleTable<GdiObject> gdiObjects{HandleKind::GdiObject};
  HandleTable<DeviceContext> deviceContexts{HandleKind::DeviceContext};

  // Shared objects loaded once: system cursors and icons by id, resources by
  // (module, kind, id).
  std::map<std::string, std::uint32_t> sharedObjects;
  std::vector<std::uint32_t> stockObjects;  // by stock index; [6] the default bitmap

  std::deque<MSG> queue;
  bool quitPosted = false;
  int quitCode = 0;

  HWND activeWindow = nullptr;
  HWND focusWindow = nullptr;
  bool appActive = false;
  HCURSOR cursor = nullptr;
  bool shiftDown = false;
  bool controlDown = false;
  bool altDown = false;
  bool altAlone = false;  // Alt went down and nothing else since: its release opens the menu
  bool f10Alone = false;  // likewise for F10
  unsigned buttons = 0;   // 1 left, 2 right, 4 middle
};

WindowingState& State();

// Lookups that refuse stale or foreign handles.
Window* LookupWindow(HWND window);
Menu* LookupMenu(HMENU menu);
AcceleratorTable* LookupAccelerators(HACCEL table);
Icon* LookupIcon(HICON icon);
GdiObject* LookupGdiObject(HGDIOBJ object);
DeviceContext* LookupDeviceContext(HDC dc);

// The procedure a window's messages go to.
WNDPROC ProcedureOf(HWND window);

// Milliseconds for MSG::time.
DWORD MessageTime();

}  // namespace vx::win32
