// Cursors and icons: the system's own, those of the program's resources, the
// current cursor, the pointer position, and handing an icon's bitmaps out.
#include <string>

#include "cursor_art.h"
#include "internal.h"
#include "win32/gdi.h"

namespace vx::win32 {
namespace {

// Images are made on demand by Shared, which remembers their handles in a map under prefixed keys;
// the prefix later decides what ForgetSharedResources drops. SetCursor records the current handle,
// and ApplyCursor passes its shape, or its absence, to the windows that have a native counterpart.
// GetIconInfo hands out copies of an icon's bitmaps, which the caller then owns and deletes.
constexpr WORD kArrowId = 32512;
constexpr WORD kSizeAllId = 32646;
// The same number as the arrow's: cursor and icon ids are separate sets, and the key prefixes keep
// their cached images apart.
constexpr WORD kApplicationIconId = 32512;

// Shared images are made once per key and live until a reset.
HICON Shared(const std::string& key, Icon (*draw)(const void*), const void* source) {
  auto& shared = State().sharedObjects;
  // A remembered handle counts only while the icon table still knows it; otherwise the image is
  // drawn again and the entry replaced.
  if (auto it = shared.find(key); it != shared.end() && State().icons.Get(it->second)) {
    return MakeHandle<HICON>(it->second);
  }
  auto icon = std::make_unique<Icon>(draw(source));
  icon->shared = true;
  std::uint32_t value = State().icons.Add(std::move(icon));
  // The icon table is full; nothing is entered in the map, so a later call can try again.
  if (!value) return nullptr;
  shared[key] = value;
  return MakeHandle<HICON>(value);
}

// Needs a resource that passed Usable, since an empty list would leave no image chosen. The first
// image is the fallback and a 32x32 one replaces it: of the sizes 16, 32 and 48, the 32 is taken.
Icon FromResource(const void* source) {
  const IconResource& r = *static_cast<const IconResource*>(source);
  const IconImage* chosen = nullptr;
  for (const IconImage& image : r.images) {
    if (!chosen || (image.width == 32 && image.height == 32)) chosen = &image;
  }
  return IconFromArgb(chosen->width, chosen->height, chosen->argb);
}

// One bad image refuses the whole resource, because FromResource does not check the image it
// picks.
bool Usable(const IconResource& r) {
  if (r.images.empty()) return false;
  for (const IconImage& image : r.images) {
    if (!image.argb || image.width <= 0 || image.height <= 0 || image.width > 256 ||
        image.height > 256) {
      return false;
    }
  }
  return true;
}

}  // namespace

backend::SystemCursorShape ShapeOf(HCURSOR cursor) {
  const Icon* icon = LookupIcon(cursor);
  return icon ? icon->shape : backend::SystemCursorShape::Other;
}

void ApplyCursor() {
  HCURSOR cursor = State().cursor;
  backend::Backend& b = backend::Current();
  for (std::uint32_t h : State().windows.Handles()) {
    const Window* w = State().windows.Get(h);
    if (!w->native) continue;
    // A null cursor hides the pointer, and the shape is then left alone.
    b.SetSystemCursorVisible(w->native, cursor != nullptr);
    if (cursor) b.SetSystemCursorShape(w->native, ShapeOf(cursor));
  }
}

void ForgetSharedResources() {
  auto& shared = State().sharedObjects;
  for (auto it = shared.begin(); it != shared.end();) {
    // Finding the prefix at position 0 means the key starts with it; system images have other
    // prefixes and stay.
    if (it->first.rfind("res:", 0) == 0 || it->first.rfind("accel:", 0) == 0) {
      // The map holds icon and accelerator handles alike. The kind bits in a handle make Remove do
      // nothing in the wrong table, so both can be tried.
      State().icons.Remove(it->second);
      State().accelerators.Remove(it->second);
      it = shared.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace vx::win32

using namespace vx::win32;

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance || !name || !IS_INTRESOURCE(name)) return nullptr;  // no cursor resources
  auto id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
  if (id == kArrowId) {
    return Shared(
        "cursor:arrow", [](const void*) { return DrawArrowCursor(); }, nullptr);
  }
  if (id == kSizeAllId) {
    return Shared(
        "cursor:sizeall", [](const void*) { return DrawSizeAllCursor(); }, nullptr);
  }
  return nullptr;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  if (!instance) {
    if (name == MAKEINTRESOURCEA(kApplicationIconId)) {
      return Shared(
          "icon:application", [](const void*) { return DrawApplicationIcon(); }, nullptr);
    }
    return nullptr;  // the program's own icons are asked for with its instance
  }
  const IconResource* r = FindIconResource(instance, name);
  if (!r || !Usable(*r)) return nullptr;
  // The key is the address of the resource record, so loading the same record again returns the
  // same handle.
  return Shared("res:" + std::to_string(reinterpret_cast<std::uintptr_t>(r)), FromResource, r);
}

BOOL DestroyIcon(HICON icon) {
  const Icon* i = LookupIcon(icon);
  if (!i) return FALSE;
  // A shared image survives but success is still reported, so its other users keep a valid handle.
  if (!i->shared) State().icons.Remove(HandleValue(icon));
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) {
  return DestroyIcon(cursor);
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = State().cursor;
  // A stale handle leaves the cursor unchanged, while null is accepted and means no pointer.
  if (cursor && !LookupIcon(cursor)) return previous;
  State().cursor = cursor;
  ApplyCursor();
  return previous;
}

HCURSOR GetCursor() {
  return LookupIcon(State().cursor) ? State().cursor : nullptr;
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  int x = 0, y = 0;
  vx::backend::Current().PointerPosition(x, y);
  *point = {x, y};
  return TRUE;
}

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  const Icon* i = LookupIcon(icon);
  if (!i || !info) return FALSE;
  HBITMAP mask = AddBitmap(i->mask);
  HBITMAP color = i->hasColor ? AddBitmap(LookupIcon(icon)->color) : nullptr;
  // Both bitmaps or neither: if one could not be made, the other is deleted, and info is left
  // unwritten.
  if (!mask || (i->hasColor && !color)) {
    if (mask) DeleteObject(mask);
    if (color) DeleteObject(color);
    return FALSE;
  }
  info->fIcon = i->isIcon ? TRUE : FALSE;
  info->xHotspot = static_cast<DWORD>(i->hotX);
  info->yHotspot = static_cast<DWORD>(i->hotY);
  info->hbmMask = mask;
  info->hbmColor = color;
  return TRUE;
}
