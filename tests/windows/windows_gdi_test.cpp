// Cursor and icon bitmaps read through GDI, as the device cursor reads them,
// and the refusals that keep contexts and bitmaps consistent.
#include <vector>

#include "backend/headless.h"
#include "message_log.h"
#include "win32/gdi.h"
#include "win32/resources.h"

namespace vx::test {
namespace {

using Gdi = WindowTest;

// Reads a bitmap as 32-bit bottom-up rows through a memory context.
std::vector<std::uint32_t> ReadBottomUp(HBITMAP bitmap, int width, int height) {
  // The filler is no expected pixel value, so pixels that were not written show up in the checks.
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xDEADBEEF);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BITMAPINFO info{};
  // 40 is the size of the header in bytes. A positive height asks for bottom-up rows, so the first
  // row in the buffer is the lowest of the image.
  info.bmiHeader = {40, width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  EXPECT_EQ(GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS), height);
  // The bitmap must leave the context first, since a selected bitmap cannot be deleted and callers
  // delete it afterwards.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

TEST_F(Gdi, ArrowCursorIsAMonochromeMaskAboveItsColour) {
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);  // one shared cursor
  ICONINFO info{};
  // Each successful call hands over bitmaps of its own, which the test has to delete.
  ASSERT_TRUE(GetIconInfo(arrow, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 0u);
  EXPECT_EQ(info.yHotspot, 0u);
  // Without a colour bitmap the mask holds both halves, which is why a 32 by 32 cursor has a mask
  // 64 rows high.
  EXPECT_EQ(info.hbmColor, nullptr);
  ASSERT_NE(info.hbmMask, nullptr);

  BITMAP description{};
  EXPECT_EQ(GetObjectA(info.hbmMask, sizeof(BITMAP), &description),
            static_cast<int>(sizeof(BITMAP)));
  EXPECT_EQ(description.bmWidth, 32);
  EXPECT_EQ(description.bmHeight, 64);
  EXPECT_EQ(description.bmBitsPixel, 1);
  EXPECT_EQ(description.bmPlanes, 1);
  // The 24-byte description without the pointer at its end is served too.
  BITMAP shorter{};
  EXPECT_EQ(GetObjectA(info.hbmMask, 24, &shorter), 24);
  EXPECT_EQ(shorter.bmHeight, 64);
  // 20 bytes cannot hold the 24-byte description, and nothing is reported as copied.
  EXPECT_EQ(GetObjectA(info.hbmMask, 20, &shorter), 0);

  auto pixels = ReadBottomUp(info.hbmMask, 32, 64);
  // Image row k of a bottom-up read is buffer row 63 - k.
  auto at = [&](int x, int imageRow) { return pixels[(63 - imageRow) * 32 + x]; };
  // The AND mask is in rows 0 to 31 and the colour in rows 32 to 63. A black mask pixel makes the
  // colour replace the screen, while a white one with black colour leaves the screen as it is.
  struct Case {
    int x, y;
    std::uint32_t andMask, colour;
  };
  const Case cases[] = {
      {0, 0, 0x000000, 0x000000},   // the tip: opaque black
      {1, 2, 0x000000, 0xFFFFFF},   // inside: opaque white
      {31, 0, 0xFFFFFF, 0x000000},  // beside it: transparent
      {20, 31, 0xFFFFFF, 0x000000},
  };
  for (const Case& c : cases) {
    // For the point 1,2 the mask comes from buffer row 61, index 1953, and the colour from image
    // row 34, which is buffer row 29, index 929.
    EXPECT_EQ(at(c.x, c.y), c.andMask) << c.x << "," << c.y;
    EXPECT_EQ(at(c.x, 32 + c.y), c.colour) << c.x << "," << c.y;
  }
  EXPECT_EQ(win32::testing::LiveWindowingObjects().gdiObjects, 1u);  // the copy handed over
  EXPECT_TRUE(DeleteObject(info.hbmMask));
  // The shared cursor itself is not counted, so deleting the mask brings the total to zero.
  EXPECT_EQ(win32::testing::LiveWindowingObjects().Total(), 0u);
  // The handle is stale after the first deletion, and using it again fails without harm to the
  // count.
  EXPECT_FALSE(DeleteObject(info.hbmMask));
}

TEST_F(Gdi, SizeAllCursorIsCentredAndSymmetric) {
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(LoadCursorA(nullptr, IDC_SIZEALL), &info));
  EXPECT_EQ(info.xHotspot, 16u);
  EXPECT_EQ(info.yHotspot, 16u);
  auto pixels = ReadBottomUp(info.hbmMask, 32, 64);
  // A zero in the upper half, the AND mask, means that the cursor covers this pixel.
  auto opaque = [&](int x, int y) { return pixels[(63 - y) * 32 + x] == 0; };
  EXPECT_TRUE(opaque(16, 16));
  EXPECT_FALSE(opaque(2, 2));
  // Compares the arms pixel by pixel around the hotspot, from 7 to 25 on both axes. At d = 0 the
  // centre is compared with itself.
  for (int d = 0; d < 10; ++d) {
    EXPECT_EQ(opaque(16 + d, 16), opaque(16 - d, 16)) << d;
    EXPECT_EQ(opaque(16, 16 + d), opaque(16, 16 - d)) << d;
  }
  DeleteObject(info.hbmMask);
}

TEST_F(Gdi, ColourIconFromResourcesHasBothBitmaps) {
  std::vector<std::uint32_t> argb(32 * 32, 0);
  argb[0] = 0xFF123456;  // top-left opaque
  // The static image table keeps a pointer into this vector, so it must be static as well and be
  // filled before `images` is first initialised.
  static std::vector<std::uint32_t> keep;
  keep = argb;
  static const win32::IconImage images[] = {{32, 32, keep.data()}};
  static const win32::IconResource icons[] = {{101, images}};
  win32::ResourceTable table;
  table.icons = icons;
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(0x400000);
  // The table is a local variable, and it is unregistered again before the test returns.
  win32::RegisterResources(instance, &table);
  HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(101));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCEA(101)), nullptr);  // no module: system icons only
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  EXPECT_TRUE(info.fIcon);
  ASSERT_NE(info.hbmColor, nullptr);
  auto colour = ReadBottomUp(info.hbmColor, 32, 32);
  auto mask = ReadBottomUp(info.hbmMask, 32, 32);
  // Index 992 is the left pixel of the top row. Its alpha byte FF is gone from the colour, and the
  // mask holds its opacity as black.
  EXPECT_EQ(colour[31 * 32], 0x00123456u);  // top row is the last one read
  EXPECT_EQ(mask[31 * 32], 0u);
  // The next pixel had alpha 0, so the mask is white there.
  EXPECT_EQ(mask[31 * 32 + 1], 0x00FFFFFFu);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  // The icon is still loaded at this point but does not count as a live object; only the two
  // bitmaps did.
  EXPECT_EQ(win32::testing::LiveWindowingObjects().Total(), 0u);
  win32::RegisterResources(instance, nullptr);
  EXPECT_FALSE(GetIconInfo(icon, &info));  // its table is gone
}

TEST_F(Gdi, ContextsAndBitmapsRefuseWhatWouldBreakThem) {
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(LoadCursorA(nullptr, IDC_ARROW), &info));
  HBITMAP mask = info.hbmMask;
  HDC a = CreateCompatibleDC(nullptr);
  HDC b = CreateCompatibleDC(nullptr);
  // Keeps the context's former bitmap, which has to be selected again before the mask can be
  // deleted.
  HGDIOBJ old = SelectObject(a, mask);
  EXPECT_NE(old, nullptr);
  EXPECT_EQ(SelectObject(b, mask), nullptr);       // already in another context
  EXPECT_FALSE(DeleteObject(mask));                // still selected
  std::vector<std::uint32_t> row(32, 0xDEADBEEF);  // one scan line
  BITMAPINFO request{};
  // A request that fits the mask: 32 wide, 64 high, 32 bits. Each bad case below changes one thing
  // about it or about the call.
  request.bmiHeader = {40, 32, 64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    HDC dc;
    LONG width;
    WORD bits;
    UINT usage;
  };
  const Case bad[] = {{"stale context", reinterpret_cast<HDC>(mask), 32, 32, DIB_RGB_COLORS},
                      {"other width", a, 16, 32, DIB_RGB_COLORS},
                      {"other depth", a, 32, 24, DIB_RGB_COLORS},
                      {"palette use", a, 32, 32, 1}};
  for (const Case& c : bad) {
    // A copy per case, so that one case's change does not reach the next or the valid request.
    BITMAPINFO r = request;
    r.bmiHeader.biWidth = c.width;
    r.bmiHeader.biBitCount = c.bits;
    EXPECT_EQ(GetDIBits(c.dc, mask, 0, 1, row.data(), &r, c.usage), 0) << c.what;
  }
  // Asking for one scan line from the bottom gives the lowest image row.
  EXPECT_EQ(GetDIBits(a, mask, 0, 1, row.data(), &request, DIB_RGB_COLORS), 1);
  // The row still held its filler, so the zeros prove that the call wrote it.
  EXPECT_EQ(row, std::vector<std::uint32_t>(32, 0));  // colour half, bottom row: all black
  // Scan lines beyond the bitmap are not read.
  EXPECT_EQ(GetDIBits(a, mask, 63, 5, row.data(), &request, DIB_RGB_COLORS), 1);
  EXPECT_EQ(GetDIBits(a, mask, 64, 1, row.data(), &request, DIB_RGB_COLORS), 0);
  SelectObject(a, old);
  EXPECT_TRUE(DeleteDC(a));
  EXPECT_FALSE(DeleteDC(a));
  EXPECT_TRUE(DeleteDC(b));
  // The context was deleted on the line before, so there is nothing to release.
  EXPECT_FALSE(ReleaseDC(nullptr, b));
  EXPECT_TRUE(DeleteObject(mask));
  // Deleting a stock object reports success but has no effect, as the next line shows.
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects stay
  EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
  EXPECT_EQ(win32::testing::LiveWindowingObjects().Total(), 0u);
}

TEST_F(Gdi, ClassCursorFollowsSetCursorRules) {
  HCURSOR sizeAll = LoadCursorA(nullptr, IDC_SIZEALL);
  HWND window = CreateTestWindow(WS_POPUP | WS_VISIBLE);
  // The handle passes through a 32-bit LONG here and back through the unsigned type below, so its
  // value has to fit in 32 bits.
  SetClassLongA(window, GCL_HCURSOR, static_cast<LONG>(reinterpret_cast<LONG_PTR>(sizeAll)));
  EXPECT_EQ(reinterpret_cast<HCURSOR>(static_cast<ULONG_PTR>(GetClassLongA(window, GCL_HCURSOR))),
            sizeAll);
  // The test has created one window, so the first one in the list is the one it wants.
  const auto* native = backend::Headless().Window(backend::Headless().Windows().front());
  // Over the client area the default processing sets the class cursor and returns TRUE.
  EXPECT_TRUE(DefWindowProcA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
  EXPECT_EQ(GetCursor(), sizeAll);
  EXPECT_TRUE(native->systemCursorVisible);
  EXPECT_EQ(native->systemCursorShape, backend::SystemCursorShape::SizeAll);
  // SetCursor returns the cursor it replaces, and null hides the cursor on the native window.
  EXPECT_EQ(SetCursor(nullptr), sizeAll);
  EXPECT_FALSE(native->systemCursorVisible);
  EXPECT_EQ(SetCursor(reinterpret_cast<HCURSOR>(window)), nullptr);  // not a cursor: ignored
  // The refused call also returned null, so this separate check shows that the bad handle was not
  // taken over.
  EXPECT_EQ(GetCursor(), nullptr);
}

}  // namespace
}  // namespace vx::test
