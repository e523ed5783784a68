// Menus and accelerator tables: built from the resource tables, kept as data
// (nothing is drawn), and the translation of accelerator keys into commands.
#include <algorithm>
#include <cstring>
#include <string>

#include "internal.h"

namespace vx::win32 {

// The menu is taken out of the table before its items are walked, so a pop-up handle that leads
// back to a menu already removed finds nothing and the recursion ends there. A null or stale
// handle is ignored in the same way.
void DestroyMenuTree(HMENU menu) {
  std::unique_ptr<Menu> m = State().menus.Remove(HandleValue(menu));
  if (!m) return;
  for (const MenuItem& item : m->items) {
    if (item.popup) DestroyMenuTree(item.popup);
  }
}

}  // namespace vx::win32

using namespace vx::win32;

namespace {

HMENU NewMenu() {
  return MakeHandle<HMENU>(State().menus.Add(std::make_unique<Menu>()));
}

// By position, only the items of this menu count. By command, the search goes depth first through
// the pop-ups and the first match wins. Separators and pop-ups are never matched by command, since
// their ids (0 and -1) are only fillers. The pointer is good only until the menu holding the item
// changes.
const MenuItem* ItemAt(HMENU menu, UINT item, UINT flags) {
  const Menu* m = LookupMenu(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
  for (const MenuItem& i : m->items) {
    if (!(i.flags & (MF_POPUP | MF_SEPARATOR)) && i.id == item) return &i;
    if (i.popup) {
      if (const MenuItem* inner = ItemAt(i.popup, item, flags)) return inner;
    }
  }
  return nullptr;
}

}  // namespace

// Builds a fresh two-level menu on each call: a bar whose items are all pop-ups, each holding
// plain items and separators.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
  const MenuResource* resource = FindMenuResource(instance, name);
  if (!resource) return nullptr;
  HMENU bar = NewMenu();
  if (!bar) return nullptr;
  for (const PopupResource& popup : resource->popups) {
    HMENU sub = NewMenu();
    // Pop-ups finished earlier already hang from the bar, so destroying the bar frees them too.
    if (!sub) {
      DestroyMenuTree(bar);
      return nullptr;
    }
    Menu* m = LookupMenu(sub);
    for (const MenuItemResource& item : popup.items) {
      // A resource item without text stands for a separator.
      m->items.push_back(item.text ? MenuItem{item.text, item.command, MF_STRING, nullptr}
                                   : MenuItem{"", 0, MF_SEPARATOR, nullptr});
    }
    LookupMenu(bar)->items.push_back(
        MenuItem{popup.text ? popup.text : "", static_cast<UINT>(-1), MF_POPUP, sub});
  }
  return bar;
}

HMENU GetMenu(HWND window) {
  const Window* w = LookupWindow(window);
  // A child window keeps its control identifier in this field, which must not be given out as a
  // menu handle.
  return w && !(w->style & WS_CHILD) ? w->menu : nullptr;
}

// A null menu takes the bar away. The menu that was set before is not destroyed.
BOOL SetMenu(HWND window, HMENU menu) {
  Window* w = LookupWindow(window);
  if (!w || (w->style & WS_CHILD) || (menu && !LookupMenu(menu))) return FALSE;
  w->menu = menu;
  // Gaining or losing a menu bar moves the client area, so this has to follow the assignment.
  SyncNativeBounds(*w);
  return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
  if (!LookupMenu(menu)) return FALSE;
  DestroyMenuTree(menu);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  const Menu* m = LookupMenu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

HMENU GetSubMenu(HMENU menu, int position) {
  const Menu* m = LookupMenu(menu);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return nullptr;
  return m->items[position].popup;
}

// Gives -1 for a pop-up as well as for a bad position; a separator gives its id, 0.
UINT GetMenuItemID(HMENU menu, int position) {
  const Menu* m = LookupMenu(menu);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size() ||
      m->items[position].popup) {
    return static_cast<UINT>(-1);
  }
  return m->items[position].id;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  const MenuItem* i = ItemAt(menu, item, flags);
  if (!i) return 0;
  if (!buffer || size <= 0) return static_cast<int>(i->text.size());
  // One byte is kept for the terminator: with size 5, "Options" is cut to "Opti" and 4 is
  // returned.
  std::size_t n = std::min<std::size_t>(i->text.size(), static_cast<std::size_t>(size) - 1);
  std::memcpy(buffer, i->text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
  const AcceleratorResource* resource = FindAcceleratorResource(instance, name);
  if (!resource) return nullptr;
  // One table per resource for the life of the program, as the platform does.
  std::string key = "accel:" + std::to_string(reinterpret_cast<std::uintptr_t>(resource));
  auto& shared = State().sharedObjects;
  // The remembered handle counts only while its table still exists; otherwise a new one is built
  // and replaces it.
  if (auto it = shared.find(key); it != shared.end() && State().accelerators.Get(it->second)) {
    return MakeHandle<HACCEL>(it->second);
  }
  auto table = std::make_unique<AcceleratorTable>();
  table->entries.assign(resource->entries.begin(), resource->entries.end());
  table->shared = true;
  std::uint32_t value = State().accelerators.Add(std::move(table));
  if (!value) return nullptr;
  shared[key] = value;
  return MakeHandle<HACCEL>(value);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  const AcceleratorTable* t = LookupAccelerators(table);
  if (!t) return FALSE;
  // A shared table stays, because other callers hold the same handle, yet the call still reports
  // success.
  if (!t->shared) State().accelerators.Remove(HandleValue(table));
  return TRUE;
}

int TranslateAcceleratorA(HWND window, HACCEL table, LPMSG msg) {
  const AcceleratorTable* t = LookupAccelerators(table);
  if (!t || !msg || !LookupWindow(window)) return 0;
  const bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  const bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!keyDown && !character) return 0;
  const WindowingState& s = State();
  // Bit 29 of lParam says whether Alt was held when the key message was made.
  const bool alt = (msg->lParam & (LPARAM{1} << 29)) != 0;
  for (const ACCEL& a : t->entries) {
    bool match;
    if (a.fVirt & FVIRTKEY) {
      // Modifiers must match exactly, held or not: with Ctrl+Shift+S down, an entry for Ctrl+S is
      // refused because Shift is down without FSHIFT.
      match = keyDown && a.key == msg->wParam && ((a.fVirt & FSHIFT) != 0) == s.shiftDown &&
              ((a.fVirt & FCONTROL) != 0) == s.controlDown && ((a.fVirt & FALT) != 0) == alt;
    } else {
      // Shift and Ctrl are not compared here, as they have already shaped the character itself.
      match = character && a.key == msg->wParam && ((a.fVirt & FALT) != 0) == alt;
    }
    if (match) {
      // The 1 in the high word marks the command as coming from an accelerator: command 40 is sent
      // as 0x00010028.
      SendMessageA(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
      return 1;
    }
  }
  return 0;
}
