// The cursor over an SDL window as the X server shows it: the colour cursor
// with its pixels and hot spot, nothing when both cursors are hidden, and the
// system cursor back again in its shapes.
#include "sdl_fixture.h"

namespace vx::test {
namespace {

bool Blank(const XServer::Cursor& cursor) {
  for (std::uint32_t pixel : cursor.argb) {
    if ((pixel >> 24) != 0) return false;
  }
  return true;
}

TEST_F(SdlDisplayTest, CursorsOverTheWindow) {
  const backend::NativeWindow window = ShowWindow("vx cursor", 100, 100, 120, 90);
  ASSERT_EQ(Xdotool("mousemove 150 140"), 0);
  ASSERT_TRUE(
      WaitFor([](const backend::Event& e) { return e.type == backend::EventType::MouseMove; }));

  // Opaque pixels: the server keeps colour cursors premultiplied.
  std::vector<std::uint32_t> argb(12 * 10);
  for (std::size_t i = 0; i < argb.size(); ++i) {
    argb[i] = 0xFF000000 | static_cast<std::uint32_t>(i * 0x020301);
  }
  Backend().SetSystemCursorVisible(window, false);
  Backend().SetColorCursor(window, argb.data(), 12, 10, 3, 7);
  Backend().SetColorCursorVisible(window, true);
  std::optional<XServer::Cursor> cursor;
  EXPECT_TRUE(Eventually([&] {
    cursor = x_.CurrentCursor();
    return cursor && cursor->width == 12 && cursor->height == 10;
  }));
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->hotX, 3);
  EXPECT_EQ(cursor->hotY, 7);
  EXPECT_EQ(cursor->argb, argb);

  Backend().SetColorCursorVisible(window, false);
  EXPECT_TRUE(Eventually([&] {
    cursor = x_.CurrentCursor();
    return cursor && Blank(*cursor);
  })) << "the cursor is still visible with both cursors hidden";

  Backend().SetSystemCursorVisible(window, true);
  EXPECT_TRUE(Eventually([&] {
    cursor = x_.CurrentCursor();
    return cursor && !Blank(*cursor) && cursor->width != 12;
  })) << "the system arrow did not come back";

  // Another shape of the system cursor is another image.
  const XServer::Cursor arrow = *cursor;
  Backend().SetSystemCursorShape(window, backend::SystemCursorShape::SizeAll);
  EXPECT_TRUE(Eventually([&] {
    cursor = x_.CurrentCursor();
    return cursor && !Blank(*cursor) && cursor->argb != arrow.argb;
  })) << "the move cursor did not appear";
  Backend().SetSystemCursorShape(window, backend::SystemCursorShape::Arrow);
  EXPECT_TRUE(Eventually([&] {
    cursor = x_.CurrentCursor();
    return cursor && cursor->argb == arrow.argb;
  }));
}

}  // namespace
}  // namespace vx::test
