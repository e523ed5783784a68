// GDI objects: bitmaps, stock brushes and device contexts, and reading a
// bitmap's pixels as a device-independent image.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "internal.h"

namespace vx::win32 {
namespace {

// Objects and device contexts sit in two handle tables, and a context refers to its bitmap and
// brush by handle. A bitmap in turn records the context it is selected into, and SelectObject,
// Deselect and DeleteObject must keep both sides in step. Stock objects are outside this
// bookkeeping, since many contexts use them at once. Pixels take one 32-bit word each, top row
// first, whatever depth a bitmap reports, so GetDIBits can copy whole rows without converting
// them.
constexpr int kStockBrushes = 6;
constexpr int kDefaultBitmap = kStockBrushes;  // the 1x1 bitmap of a new memory context

// Stock objects are made on first use and never deleted.
HGDIOBJ Stock(int index) {
  auto& stock = State().stockObjects;
  if (stock.empty()) {
    // The order follows the stock object numbers, from 0 for white to 5 for the hollow brush,
    // because GetStockObject uses the number as the index.
    static const std::uint32_t kBrushColours[kStockBrushes] = {0xFFFFFF, 0xC0C0C0, 0x808080,
                                                               0x404040, 0x000000, 0};
    for (int i = 0; i <= kDefaultBitmap; ++i) {
      auto object = std::make_unique<GdiObject>();
      object->stock = true;
      if (i < kStockBrushes) {
        object->kind = GdiObject::Kind::Brush;
        object->brushColor = kBrushColours[i];
      } else {
        object->bitmap = Bitmap{1, 1, 1, {0}, nullptr};
      }
      stock.push_back(State().gdiObjects.Add(std::move(object)));
    }
  }
  return MakeHandle<HGDIOBJ>(stock[index]);
}

HDC NewContext(bool memory, HWND window) {
  auto dc = std::make_unique<DeviceContext>();
  dc->memory = memory;
  dc->window = window;
  // Only a memory context starts with a bitmap, so the first SelectObject on it has a previous one
  // to return.
  dc->bitmap = memory ? Stock(kDefaultBitmap) : nullptr;
  dc->brush = Stock(WHITE_BRUSH);
  return MakeHandle<HDC>(State().deviceContexts.Add(std::move(dc)));
}

// Clears both sides of the link. A stock bitmap has no recorded context to clear, and a handle
// that no longer resolves is just dropped.
void Deselect(DeviceContext& dc) {
  if (GdiObject* b = LookupGdiObject(dc.bitmap)) {
    if (!b->stock) b->bitmap.selectedInto = nullptr;
  }
  dc.bitmap = nullptr;
}

}  // namespace

HBITMAP AddBitmap(Bitmap bitmap) {
  auto object = std::make_unique<GdiObject>();
  object->kind = GdiObject::Kind::Bitmap;
  object->bitmap = std::move(bitmap);
  // A copy of a selected bitmap must not inherit the selection, or DeleteObject would refuse it
  // although no context holds it.
  object->bitmap.selectedInto = nullptr;
  return MakeHandle<HBITMAP>(State().gdiObjects.Add(std::move(object)));
}

}  // namespace vx::win32

using namespace vx::win32;

HGDIOBJ GetStockObject(int object) {
  // The bound also keeps the internal default bitmap, stored right after the brushes, out of
  // callers' reach.
  if (object < 0 || object >= kStockBrushes) return nullptr;
  return Stock(object);
}

int GetObjectA(HANDLE object, int size, LPVOID buffer) {
  const GdiObject* o = LookupGdiObject(static_cast<HGDIOBJ>(object));
  if (!o || o->kind != GdiObject::Kind::Bitmap) return 0;
  const Bitmap& b = o->bitmap;
  BITMAP description{};
  description.bmType = 0;
  description.bmWidth = b.width;
  description.bmHeight = b.height;
  // One-bit rows are reported padded to 16 bits, not as they are stored here: a width of 17 gives
  // 4 bytes and a width of 1 gives 2.
  description.bmWidthBytes = b.bitsPerPixel == 1 ? ((b.width + 15) / 16) * 2 : b.width * 4;
  description.bmPlanes = 1;
  description.bmBitsPixel = static_cast<WORD>(b.bitsPerPixel);
  description.bmBits = nullptr;
  if (!buffer) return static_cast<int>(sizeof(BITMAP));
  // A caller may ask for the description without the pointer at its end.
  if (size < static_cast<int>(offsetof(BITMAP, bmBits))) return 0;
  // A larger size is cut to the structure, so nothing behind it is written.
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), sizeof(BITMAP));
  std::memcpy(buffer, &description, n);
  return static_cast<int>(n);
}

HDC GetDC(HWND window) {
  if (window && !LookupWindow(window)) return nullptr;
  return NewContext(false, window);
}

int ReleaseDC(HWND /*window*/, HDC dc) {
  const DeviceContext* d = LookupDeviceContext(dc);
  // Memory contexts are refused here and belong to DeleteDC, which in turn refuses those from
  // GetDC.
  if (!d || d->memory) return 0;
  State().deviceContexts.Remove(HandleValue(dc));
  return 1;
}

HDC CreateCompatibleDC(HDC dc) {
  if (dc && !LookupDeviceContext(dc)) return nullptr;
  return NewContext(true, nullptr);
}

BOOL DeleteDC(HDC dc) {
  DeviceContext* d = LookupDeviceContext(dc);
  if (!d || !d->memory) return FALSE;
  // Releases the bitmap, which outlives the context and can then be deleted or selected elsewhere.
  Deselect(*d);
  State().deviceContexts.Remove(HandleValue(dc));
  return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* d = LookupDeviceContext(dc);
  GdiObject* o = LookupGdiObject(object);
  if (!d || !o) return nullptr;
  if (o->kind == GdiObject::Kind::Brush) {
    HGDIOBJ previous = d->brush;
    // A brush records no context, so one brush can be selected into several at once.
    d->brush = object;
    return previous;
  }
  // A bitmap lives in one memory context at a time.
  if (!d->memory) return nullptr;
  // Selecting a bitmap again into the context that already holds it is allowed: Deselect clears
  // the link and the lines below restore it.
  if (!o->stock && o->bitmap.selectedInto && o->bitmap.selectedInto != dc) return nullptr;
  HGDIOBJ previous = d->bitmap;
  Deselect(*d);
  d->bitmap = object;
  if (!o->stock) o->bitmap.selectedInto = dc;
  return previous;
}

HGDIOBJ SelectObject(HDC dc, HBITMAP bitmap) {
  return SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap));
}

BOOL DeleteObject(HGDIOBJ object) {
  GdiObject* o = LookupGdiObject(object);
  if (!o) return FALSE;
  // Reports success but keeps the object, as the cached stock handles must stay valid.
  if (o->stock) return TRUE;
  if (o->kind == GdiObject::Kind::Bitmap && o->bitmap.selectedInto) return FALSE;
  State().gdiObjects.Remove(HandleValue(object));
  return TRUE;
}

BOOL DeleteObject(HBITMAP bitmap) {
  return DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap));
}

BOOL DeleteObject(HBRUSH brush) {
  return DeleteObject(reinterpret_cast<HGDIOBJ>(brush));
}

int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits, BITMAPINFO* info,
              UINT usage) {
  const GdiObject* o = LookupGdiObject(reinterpret_cast<HGDIOBJ>(bitmap));
  if (!LookupDeviceContext(dc) || !o || o->kind != GdiObject::Kind::Bitmap || !info ||
      usage != DIB_RGB_COLORS || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
    return 0;
  }
  const Bitmap& b = o->bitmap;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (!bits) {
    // Only the description is asked for.
    h.biWidth = b.width;
    h.biHeight = b.height;
    h.biPlanes = 1;
    // A depth set by the caller is kept, so the size below is computed for that depth.
    if (h.biBitCount == 0) h.biBitCount = static_cast<WORD>(b.bitsPerPixel);
    h.biCompression = BI_RGB;
    // Rows are padded to 32 bits: a 17x10 bitmap needs 4 bytes a row at one bit, 40 in all, and 68
    // a row at 32 bits, 680 in all.
    h.biSizeImage = static_cast<DWORD>(((b.width * h.biBitCount + 31) / 32) * 4 * b.height);
    return b.height;
  }
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biPlanes != 1 || h.biWidth != b.width ||
      h.biHeight == 0) {
    return 0;
  }
  const bool bottomUp = h.biHeight > 0;
  // Widened before the sign is changed, because the smallest 32-bit height has no positive
  // counterpart in 32 bits.
  const long long rows = bottomUp ? h.biHeight : -static_cast<long long>(h.biHeight);
  if (rows != b.height || startScan >= static_cast<UINT>(b.height)) return 0;
  // The check above keeps this subtraction from wrapping. With height 32, start 30 and 5 lines
  // asked for, 2 are copied.
  const UINT lines = std::min<UINT>(scanLines, static_cast<UINT>(b.height) - startScan);
  auto* out = static_cast<std::uint32_t*>(bits);
  for (UINT i = 0; i < lines; ++i) {
    // Scan lines count from the bottom of a bottom-up image.
    UINT scan = startScan + i;
    UINT sourceRow = bottomUp ? static_cast<UINT>(b.height) - 1 - scan : scan;
    // The target is counted from i, not from the scan line, so the first line asked for lands at
    // the start of the buffer.
    std::memcpy(out + static_cast<std::size_t>(i) * b.width,
                b.pixels.data() + static_cast<std::size_t>(sourceRow) * b.width,
                static_cast<std::size_t>(b.width) * 4);
  }
  return static_cast<int>(lines);
}
