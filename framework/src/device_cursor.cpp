// Builds the device cursor from a cursor or icon: reads its mask and colour
// bitmaps through GDI and writes them into an A8R8G8B8 image surface.
#include "framework/device_cursor.h"

#include <win32/gdi.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace {

using Pixels = std::vector<std::uint32_t>;

// Everything the cursor's reading takes, handed back on every path.
struct CursorReading {
  ICONINFO info{};
  HDC screen = nullptr;
  HDC maskContext = nullptr;
  HDC colourContext = nullptr;
  IDirect3DSurface8* surface = nullptr;

  ~CursorReading() {
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (maskContext != nullptr) DeleteDC(maskContext);
    if (colourContext != nullptr) DeleteDC(colourContext);
    if (screen != nullptr) ReleaseDC(nullptr, screen);
    if (surface != nullptr) surface->Release();
  }
};

// Reads `rows` rows of `bitmap` as 32-bit pixels, bottom row first, through a
// fresh memory context kept in `context`. False when nothing could be read.
bool ReadBitmap(HDC screen, HDC& context, HBITMAP bitmap, LONG width, LONG rows, Pixels& pixels) {
  context = CreateCompatibleDC(screen);
  if (context == nullptr) return false;
  BITMAPINFO description{};
  description.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  description.bmiHeader.biWidth = width;
  description.bmiHeader.biHeight = rows;  // positive: bottom-up
  description.bmiHeader.biPlanes = 1;
  description.bmiHeader.biBitCount = 32;
  description.bmiHeader.biCompression = BI_RGB;
  const HGDIOBJ previous = SelectObject(context, bitmap);
  const int copied = GetDIBits(context, bitmap, 0, static_cast<UINT>(rows), pixels.data(),
                               &description, DIB_RGB_COLORS);
  SelectObject(context, previous);
  return copied > 0;
}

}  // namespace

HRESULT BuildDeviceCursor(IDirect3DDevice8* device, HCURSOR cursor) {
  CursorReading reading;
  if (!GetIconInfo(cursor, &reading.info)) {
    reading.info = ICONINFO{};  // nothing was handed over
    return E_FAIL;
  }

  BITMAP mask{};
  if (GetObjectA(reading.info.hbmMask, sizeof(mask), &mask) == 0) return E_FAIL;
  const bool colour = reading.info.hbmColor != nullptr;
  const LONG width = mask.bmWidth;
  const LONG maskRows = mask.bmHeight;
  // A monochrome cursor keeps its colour image below the mask in one bitmap.
  const LONG height = colour ? maskRows : maskRows / 2;
  if (width <= 0 || height <= 0) return E_FAIL;

  HRESULT hr = device->CreateImageSurface(static_cast<UINT>(width), static_cast<UINT>(height),
                                          D3DFMT_A8R8G8B8, &reading.surface);
  if (FAILED(hr)) return hr;

  Pixels maskPixels;
  Pixels colourPixels;
  try {
    maskPixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(maskRows));
    if (colour) colourPixels.resize(static_cast<std::size_t>(width) * height);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  reading.screen = GetDC(nullptr);
  if (!ReadBitmap(reading.screen, reading.maskContext, reading.info.hbmMask, width, maskRows,
                  maskPixels)) {
    return E_FAIL;
  }
  if (colour && !ReadBitmap(reading.screen, reading.colourContext, reading.info.hbmColor, width,
                            height, colourPixels)) {
    return E_FAIL;
  }

  D3DLOCKED_RECT locked{};
  hr = reading.surface->LockRect(&locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  // Image row k of a bitmap read bottom-up with R rows is buffer row R-1-k.
  auto pixelAt = [width](const Pixels& pixels, LONG rows, LONG imageRow, LONG x) {
    return pixels[static_cast<std::size_t>(rows - 1 - imageRow) * width + x];
  };
  for (LONG r = 0; r < height; ++r) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) +
                                                 static_cast<std::ptrdiff_t>(r) * locked.Pitch);
    for (LONG x = 0; x < width; ++x) {
      const std::uint32_t maskValue = pixelAt(maskPixels, maskRows, r, x);
      const std::uint32_t colourValue = colour ? pixelAt(colourPixels, height, r, x)
                                               : pixelAt(maskPixels, maskRows, height + r, x);
      row[x] = maskValue == 0 ? (colourValue | 0xFF000000u) : 0u;
    }
  }
  reading.surface->UnlockRect();

  hr = device->SetCursorProperties(reading.info.xHotspot, reading.info.yHotspot, reading.surface);
  return FAILED(hr) ? hr : S_OK;
}
