// Program resources: the calls that find and load them, and the C++ tables a
// program registers at start for its own module (icons, menus, accelerator
// tables, dialog templates and raw data).
#pragma once

#include <cstdint>
#include <span>

#include "win32/keys.h"
#include "win32/types.h"

inline const LPCSTR RT_CURSOR = MAKEINTRESOURCEA(1);
inline const LPCSTR RT_BITMAP = MAKEINTRESOURCEA(2);
inline const LPCSTR RT_ICON = MAKEINTRESOURCEA(3);
inline const LPCSTR RT_MENU = MAKEINTRESOURCEA(4);
inline const LPCSTR RT_DIALOG = MAKEINTRESOURCEA(5);
inline const LPCSTR RT_STRING = MAKEINTRESOURCEA(6);
inline const LPCSTR RT_ACCELERATOR = MAKEINTRESOURCEA(9);
inline const LPCSTR RT_RCDATA = MAKEINTRESOURCEA(10);
inline const LPCSTR RT_GROUP_CURSOR = MAKEINTRESOURCEA(12);
inline const LPCSTR RT_GROUP_ICON = MAKEINTRESOURCEA(14);

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL loaded);

namespace vx::win32 {

// A resource name: a number, or a text compared without regard to case.
struct ResourceId {
  constexpr ResourceId(WORD n) : number(n) {}
  constexpr ResourceId(const char* text) : name(text) {}
  WORD number = 0;
  const char* name = nullptr;
};

// One image of an icon: ARGB pixels, rows top-down; alpha below 0x80 is
// transparent.
struct IconImage {
  int width = 0;
  int height = 0;
  const std::uint32_t* argb = nullptr;
};

struct IconResource {
  ResourceId id;
  std::span<const IconImage> images;  // LoadIconA takes the 32x32 one, else the first
};

struct MenuItemResource {
  const char* text = nullptr;  // nullptr: a separator
  UINT command = 0;
};

struct PopupResource {
  const char* text = nullptr;
  std::span<const MenuItemResource> items;
};

struct MenuResource {
  ResourceId id;
  std::span<const PopupResource> popups;
};

struct AcceleratorResource {
  ResourceId id;
  std::span<const ACCEL> entries;
};

// Dialog templates are defined by the dialogs; resources only carry them.
struct DialogTemplate;

struct DialogResource {
  ResourceId id;
  const DialogTemplate* dialog = nullptr;
};

struct DataResource {
  ResourceId type;  // e.g. "DATA", or RT_RCDATA's number
  ResourceId id;
  std::span<const std::uint8_t> bytes;
};

struct ResourceTable {
  std::span<const IconResource> icons;
  std::span<const MenuResource> menus;
  std::span<const AcceleratorResource> accelerators;
  std::span<const DialogResource> dialogs;
  std::span<const DataResource> data;
};

// Makes `table` the resources of `module` (it must outlive its registration;
// nullptr removes it). A null module handle in a lookup means the table that
// was registered first, the program's own.
void RegisterResources(HMODULE module, const ResourceTable* table);

// The dialog template registered under `name`, or nullptr.
const DialogTemplate* FindDialogTemplate(HMODULE module, LPCSTR name);

}  // namespace vx::win32
