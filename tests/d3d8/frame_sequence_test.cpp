// Frames as a sequence of clears, draws, locks and presents, checked against
// a picture kept by hand: every presented frame must be the whole expected
// picture, however little of it changed since the frame before, and the back
// buffer must read back as that picture too. The target spans several 64x64
// blocks with ragged right and bottom edges, so clears that are only noted
// and written later, and presents of only what changed, are all exercised.
#include <backend/headless.h>
#include <d3d8/d3d8.h>
#include <gtest/gtest.h>
#include <win32/native.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "device_harness.h"
#include "draw_helpers.h"

namespace vx::d3d8test {
namespace {

using testsupport::DeviceHarness;
using testsupport::DeviceSpec;

// Plays scripted lists of steps on a device and on a Picture in memory side by side, and compares
// the two at each present and once more at the end. Cases builds the scripts, some by hand and
// some from seeded random numbers; RunSteps carries them out, and the parameterized test runs each
// script on both device types. The separate tests at the end check which rectangle a present
// copies and which pixels a cursor takes from the back buffer. The size gives a last block column
// 8 pixels wide (200 = 3 * 64 + 8) and a last row 22 high.
constexpr UINT kWidth = 200, kHeight = 150;
// The channels are 0 or 255, the ends of the range in 5 and 6 bits as well, so the 16-bit case can
// be compared without a tolerance.
constexpr std::uint32_t kBlack = 0xFF000000, kRed = 0xFFFF0000, kGreen = 0xFF00FF00,
                        kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// Fill, Poke and Viewport read rects[0], so their steps must carry a rectangle. ClearAll and
// Present leave rects empty, and Present and Viewport ignore color.
struct Step {
  enum Kind {
    ClearAll,    // Clear with no rectangles: the viewport, colour and depth
    ClearRects,  // Clear of `rects`, colour only
    Fill,        // a flat rectangle drawn over rects[0]
    Poke,        // rects[0] written through a lock of that rectangle
    Viewport,    // the viewport set to rects[0]
    Present,     // presented; the captured frame must be the picture
  } kind;
  std::uint32_t color = 0;
  std::vector<D3DRECT> rects = {};
};

// The name becomes part of a test name, so it must be unique and made of letters, digits and
// underscores.
struct SequenceCase {
  const char* name;
  D3DFORMAT format;
  std::vector<Step> steps;
};

// GoogleTest finds this overload by argument lookup and prints the name instead of the raw bytes
// of the case.
void PrintTo(const SequenceCase& c, std::ostream* os) {
  *os << c.name;
}

Step Present() {
  return {Step::Present};
}
Step ClearAll(std::uint32_t color) {
  return {Step::ClearAll, color};
}

// The picture as the steps leave it.
struct Picture {
  // Starts black, which matters where a script presents before it has covered the whole target:
  // the first viewport case clears only 10,7 to 150,120 and expects black around it.
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kWidth * kHeight, 0);
  D3DRECT viewport{0, 0, kWidth, kHeight};

  // Clips to the viewport, as the device does for clears and draws. Right and bottom edges are
  // exclusive, and a rectangle wholly outside paints nothing. With the full viewport, {-5, 140,
  // 30, 170} becomes x 0 to 29 and y 140 to 149.
  void Paint(D3DRECT r, std::uint32_t color) {
    r.x1 = std::max(r.x1, viewport.x1), r.y1 = std::max(r.y1, viewport.y1);
    r.x2 = std::min(r.x2, viewport.x2), r.y2 = std::min(r.y2, viewport.y2);
    for (LONG y = r.y1; y < r.y2; ++y) {
      for (LONG x = r.x1; x < r.x2; ++x) pixels[static_cast<std::size_t>(y) * kWidth + x] = color;
    }
  }
};

::testing::AssertionResult SamePicture(const std::vector<std::uint32_t>& got,
                                       const std::vector<std::uint32_t>& want) {
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << got.size() << " pixels, not " << want.size();
  }
  int wrong = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    // Alpha is masked out because the X8 and 16-bit formats carry none. The counter is only
    // touched on a mismatch, so first keeps the index of the earliest one.
    if ((got[i] & 0xFFFFFF) != (want[i] & 0xFFFFFF) && wrong++ == 0) first = i;
  }
  if (wrong == 0) return ::testing::AssertionSuccess();
  // The index is turned back into a position: 1205 is (5, 6), since 1205 = 6 * 200 + 5.
  return ::testing::AssertionFailure()
         << wrong << " pixels differ, the first at (" << first % kWidth << ", " << first / kWidth
         << "): " << std::hex << got[first] << " for " << want[first];
}

// Applies each step to the device first and then to the picture, so the two agree whenever a
// present is compared. It returns void because the ASSERT macros need that; a failed one leaves
// only this function, and the caller still goes on to read the back buffer.
void RunSteps(IDirect3DDevice8* d, HWND window, const SequenceCase& c, Picture& picture) {
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Passes the vertex colour through unchanged, so a fill lands as exactly s.color with no texture
  // involved.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  int presents = 0;
  for (const Step& s : c.steps) {
    switch (s.kind) {
      case Step::ClearAll:
        ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, s.color, 1.0f, 0),
                  D3D_OK);
        // A clear without rectangles covers the viewport, not the whole target, so the picture
        // paints just that.
        picture.Paint(picture.viewport, s.color);
        break;
      case Step::ClearRects:
        ASSERT_EQ(d->Clear(static_cast<DWORD>(s.rects.size()), s.rects.data(), D3DCLEAR_TARGET,
                           s.color, 1.0f, 0),
                  D3D_OK);
        for (const D3DRECT& r : s.rects) picture.Paint(r, s.color);
        break;
      case Step::Fill: {
        const D3DRECT& r = s.rects[0];
        // Pixel centres lie on whole coordinates in Direct3D 8 and the fill rule takes left and
        // top edges only. A rectangle from 20 to 120 therefore covers pixels 20 to 119, the same
        // half-open range that Paint uses.
        const auto v = Rect(static_cast<float>(r.x1), static_cast<float>(r.y1),
                            static_cast<float>(r.x2), static_cast<float>(r.y2), 0.5f, s.color);
        ASSERT_EQ(Draw(d, kTlFvf, D3DPT_TRIANGLELIST, v, 2), D3D_OK);
        picture.Paint(r, s.color);
        break;
      }
      case Step::Poke: {
        IDirect3DSurface8* back = nullptr;
        ASSERT_EQ(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
        const RECT r{s.rects[0].x1, s.rects[0].y1, s.rects[0].x2, s.rects[0].y2};
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(back->LockRect(&locked, &r, 0), D3D_OK);
        for (LONG y = 0; y < r.bottom - r.top; ++y) {
          // pBits points at the top left of the locked rectangle, so rows count from 0 and not
          // from r.top. The pixels are written as 32 bits each, so a script with a Poke needs a
          // 32-bit back buffer; the 16-bit case has none.
          auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                       y * locked.Pitch);
          std::fill_n(row, r.right - r.left, s.color);
        }
        back->UnlockRect();
        // GetBackBuffer added a reference, which has to be given back on each Poke.
        back->Release();
        // Holds the viewport in force, which may be only a part of the target, so it can be
        // restored after the unclipped paint.
        const D3DRECT whole = picture.viewport;
        picture.viewport = D3DRECT{0, 0, kWidth, kHeight};  // a lock ignores the viewport
        picture.Paint(s.rects[0], s.color);
        picture.viewport = whole;
        break;
      }
      case Step::Viewport: {
        const D3DRECT& r = s.rects[0];
        // The device takes a size where the step holds edges: {64, 64, 200, 150} becomes a
        // viewport 136 wide and 86 high.
        D3DVIEWPORT8 vp{static_cast<DWORD>(r.x1),
                        static_cast<DWORD>(r.y1),
                        static_cast<DWORD>(r.x2 - r.x1),
                        static_cast<DWORD>(r.y2 - r.y1),
                        0,
                        1};
        ASSERT_EQ(d->SetViewport(&vp), D3D_OK);
        picture.viewport = r;
        break;
      }
      // The picture is not reset here: later steps build on what was presented, so the back buffer
      // must keep its contents across a present.
      case Step::Present: {
        ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        ++presents;
        const auto* w = backend::Headless().Window(win32::NativeWindowOf(window));
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->frame.width, kWidth);
        // A mismatch does not stop the script, so later presents are still compared; the number
        // tells which one went wrong.
        EXPECT_TRUE(SamePicture(w->frame.pixels, picture.pixels)) << "present " << presents;
        break;
      }
    }
  }
}

std::vector<SequenceCase> Cases() {
  // left crosses the 64-pixel lines in both directions, right stays within the top row of blocks,
  // and corner reaches the ragged right and bottom edges.
  const D3DRECT left{20, 30, 120, 100}, right{70, 10, 190, 60}, corner{150, 100, 200, 150};
  std::vector<SequenceCase> cases = {
      {"AClearAfterADrawTakesItAway",
       D3DFMT_X8R8G8B8,
       {ClearAll(kRed),
        {Step::Fill, kGreen, {left}},
        Present(),
        ClearAll(kRed),
        Present(),
        {Step::Fill, kBlue, {right}},
        Present(),
        ClearAll(kRed),
        {Step::Fill, kBlue, {right}},
        Present()}},
      {"TheClearColourChanges",
       D3DFMT_X8R8G8B8,
       {ClearAll(kRed),
        Present(),
        ClearAll(kBlue),
        Present(),
        ClearAll(kRed),
        {Step::Fill, kGreen, {corner}},
        Present(),
        ClearAll(kBlue),
        Present(),
        ClearAll(kBlack),
        Present()}},
      {"PartialClearsMeetNotedOnes",
       D3DFMT_X8R8G8B8,
       {ClearAll(kRed),
        Present(),
        {Step::ClearRects, kGreen, {{10, 10, 90, 70}, {150, 5, 200, 150}, {-5, 140, 30, 170}}},
        Present(),
        ClearAll(kRed),
        Present(),
        {Step::Fill, kBlue, {left}},
        {Step::ClearRects, kWhite, {{60, 60, 61, 61}, {0, 0, kWidth, kHeight}}},
        Present(),
        {Step::ClearRects, kRed, {{0, 0, kWidth, kHeight}}},
        {Step::Fill, kGreen, {right}},
        Present()}},
      {"LocksSeeNotedClears",
       D3DFMT_X8R8G8B8,
       {ClearAll(kRed),
        {Step::Fill, kGreen, {left}},
        Present(),
        ClearAll(kBlue),
        {Step::Poke, kWhite, {{100, 70, 110, 75}}},
        Present(),
        ClearAll(kBlue),
        Present(),
        {Step::Poke, kGreen, {{0, 0, kWidth, kHeight}}},
        Present(),
        ClearAll(kBlue),
        Present()}},
      {"ViewportsOffAndOnTheGrid",
       D3DFMT_X8R8G8B8,
       {{Step::Viewport, 0, {{10, 7, 150, 120}}},
        ClearAll(kGreen),
        {Step::Fill, kBlue, {{0, 0, kWidth, kHeight}}},
        Present(),
        {Step::Viewport, 0, {{0, 0, kWidth, kHeight}}},
        ClearAll(kRed),
        Present(),
        {Step::Viewport, 0, {{64, 64, kWidth, kHeight}}},
        ClearAll(kGreen),
        {Step::Fill, kWhite, {{50, 50, 130, 140}}},
        Present(),
        {Step::Viewport, 0, {{0, 0, kWidth, kHeight}}},
        ClearAll(kRed),
        {Step::Fill, kBlue, {{3, 5, 60, 62}}},
        Present()}},
      {"SixteenBitFrames",
       D3DFMT_R5G6B5,
       {ClearAll(kRed),
        {Step::Fill, kGreen, {left}},
        Present(),
        ClearAll(kRed),
        Present(),
        {Step::ClearRects, kBlue, {{30, 40, 170, 90}}},
        Present(),
        ClearAll(kWhite),
        {Step::Fill, kBlack, {corner}},
        Present()}},
  };
  // A square moving over a cleared screen, as a screensaver draws.
  SequenceCase moving{"ASquareMovesFrameByFrame", D3DFMT_X8R8G8B8, {}};
  // Each square overlaps the one before, so a frame has to erase part of the old square and draw
  // the new one. The last, at i = 5, spans 150,88 to 200,138 and just touches the right edge.
  for (LONG i = 0; i < 6; ++i) {
    moving.steps.push_back(ClearAll(kBlack));
    const D3DRECT square{5 + 29 * i, 3 + 17 * i, 55 + 29 * i, 53 + 17 * i};
    moving.steps.push_back({Step::Fill, i % 2 ? kWhite : kGreen, {square}});
    moving.steps.push_back(Present());
  }
  cases.push_back(moving);
  // Steps drawn at random, so that blocks meet every step in every state:
  // noted, written, holding the colour of an earlier clear or another one.
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SequenceCase random{nullptr, D3DFMT_X8R8G8B8, {}};
    // The names are literals because SequenceCase keeps only a pointer; a string built here would
    // be gone before the tests run.
    random.name = seed == 1 ? "RandomSteps1" : seed == 2 ? "RandomSteps2" : "RandomSteps3";
    // A fixed seed gives the same script on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const std::uint32_t colors[] = {kBlack, kRed, kBlue, kWhite};
    auto color = [&] { return colors[pick(0, 3)]; };
    // Rectangles are at least one pixel in size and may start up to margin pixels outside the left
    // or top edge. They may also run past the right and bottom, since x can be 199 and the width
    // 200; this exercises clipping.
    auto rect = [&](int margin) {
      const int x = pick(-margin, kWidth - 1), y = pick(-margin, kHeight - 1);
      return D3DRECT{x, y, x + pick(1, kWidth), y + pick(1, kHeight)};
    };
    for (int i = 0; i < 60; ++i) {
      // Both bounds are inclusive, so there are ten outcomes: two clear all, one clears
      // rectangles, two fill, one pokes, one sets the viewport and the remaining three present.
      switch (pick(0, 9)) {
        case 0:
        case 1:
          random.steps.push_back(ClearAll(color()));
          break;
        case 2:
          random.steps.push_back({Step::ClearRects, color(), {rect(10), rect(10)}});
          break;
        case 3:
        case 4:
          random.steps.push_back({Step::Fill, color(), {rect(10)}});
          break;
        case 5: {
          // A lock must lie inside the surface, unlike a clear or a fill. Margin 0 keeps the start
          // inside and the minimum trims the far edges; as x is at most 199, the result is never
          // empty.
          D3DRECT r = rect(0);
          r.x2 = std::min<LONG>(r.x2, kWidth), r.y2 = std::min<LONG>(r.y2, kHeight);
          random.steps.push_back({Step::Poke, color(), {r}});
          break;
        }
        case 6: {
          // The whole target most of the time; else a part, on the block grid or off it.
          D3DRECT r{0, 0, kWidth, kHeight};
          if (pick(0, 1)) {
            // One time in three the left edge falls on a block line, 0, 64 or 128; otherwise it
            // may be any column.
            r.x1 = pick(0, 2) == 0 ? 64 * pick(0, 2) : pick(0, kWidth - 1);
            r.y1 = pick(0, 2) == 0 ? 64 * pick(0, 1) : pick(0, kHeight - 1);
            // Starting from x1 + 1 and y1 + 1 keeps the viewport from being empty, and the upper
            // bounds keep it inside the target.
            r.x2 = pick(r.x1 + 1, kWidth), r.y2 = pick(r.y1 + 1, kHeight);
          }
          random.steps.push_back({Step::Viewport, 0, {r}});
          break;
        }
        default:
          random.steps.push_back(Present());
          break;
      }
    }
    // Makes sure the steps after the last random present are compared as well.
    random.steps.push_back(Present());
    cases.push_back(random);
  }
  return cases;
}

class FrameSequenceTest : public ::testing::TestWithParam<std::tuple<D3DDEVTYPE, SequenceCase>> {};

TEST_P(FrameSequenceTest, EveryPresentShowsTheWholePicture) {
  const auto& [type, c] = GetParam();
  DeviceHarness h;
  DeviceSpec spec;
  spec.type = type;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.backBufferFormat = c.format;
  const HRESULT hr = h.Open(spec);
  // Only this code means the device type is missing and skips the case; any other failure to open
  // is an error.
  if (hr == D3DERR_NOTAVAILABLE) GTEST_SKIP() << "device type not available";
  ASSERT_EQ(hr, D3D_OK);
  Picture picture;
  RunSteps(h.device, h.window, c, picture);
  // The scripts all end with a present, so this also checks that the back buffer still holds the
  // picture after it.
  EXPECT_TRUE(SamePicture(h.ReadBackBuffer(), picture.pixels));
}

// Gives names such as Ref_RandomSteps1; the prefix keeps the two device types apart, as names
// within a suite must be unique.
std::string CaseName(const ::testing::TestParamInfo<FrameSequenceTest::ParamType>& info) {
  const D3DDEVTYPE type = std::get<0>(info.param);
  return std::string(type == D3DDEVTYPE_REF ? "Ref" : "Hal") + "_" + std::get<1>(info.param).name;
}

// Two device types times ten cases, six written out, one moving square and three random, make
// twenty tests.
INSTANTIATE_TEST_SUITE_P(Devices, FrameSequenceTest,
                         ::testing::Combine(::testing::Values(D3DDEVTYPE_REF, D3DDEVTYPE_HAL),
                                            ::testing::ValuesIn(Cases())),
                         CaseName);

// The reference device hands the present only what changed since its last
// frame: what was drawn, and what a clear took away (the headless backend
// records what it copied).
TEST(FrameSequence, TheReferenceDevicePresentsOnlyWhatChanged) {
  DeviceHarness h;
  DeviceSpec spec;
  spec.width = kWidth;
  spec.height = kHeight;
  ASSERT_EQ(h.Open(spec), D3D_OK);
  IDirect3DDevice8* d = h.device;
  // Culling is left at its default here, which the clockwise triangles from Rect pass.
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  const auto* w = backend::Headless().Window(win32::NativeWindowOf(h.window));
  ASSERT_NE(w, nullptr);
  // Clears, draws the fills in white, presents, and returns a copy of the rectangle that this
  // present recorded, so a later frame cannot change an earlier result.
  auto frame = [&](std::uint32_t clear, std::vector<D3DRECT> fills) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, clear, 1.0f, 0);
    for (const D3DRECT& r : fills) {
      Draw(d, kTlFvf, D3DPT_TRIANGLELIST,
           Rect(static_cast<float>(r.x1), static_cast<float>(r.y1), static_cast<float>(r.x2),
                static_cast<float>(r.y2), 0.5f, kWhite),
           2);
    }
    d->Present(nullptr, nullptr, nullptr, nullptr);
    return w->frame.copied;
  };
  // What was copied holds `r` and reaches at most a pixel past it (a
  // triangle's bounds may take in the pixel just past its edge).
  auto around = [](const backend::FrameRect& c, D3DRECT r) -> ::testing::AssertionResult {
    const bool holds =
        c.x0 <= static_cast<std::uint32_t>(r.x1) && c.y0 <= static_cast<std::uint32_t>(r.y1) &&
        c.x1 >= static_cast<std::uint32_t>(r.x2) && c.y1 >= static_cast<std::uint32_t>(r.y2);
    // The 1 is added to the copied edge instead of being taken from r.x1, because the values are
    // unsigned and 0 - 1 would wrap to a huge number.
    const bool close = c.x0 + 1 >= static_cast<std::uint32_t>(r.x1) &&
                       c.y0 + 1 >= static_cast<std::uint32_t>(r.y1) &&
                       c.x1 <= static_cast<std::uint32_t>(r.x2) + 1 &&
                       c.y1 <= static_cast<std::uint32_t>(r.y2) + 1;
    if (holds && close) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "copied " << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
  };
  const D3DRECT first{20, 30, 50, 40}, second{100, 60, 130, 90};
  // The first present has no earlier frame to build on, so the whole target is expected.
  EXPECT_TRUE(around(frame(kBlack, {first}), {0, 0, kWidth, kHeight}));
  // The pixels are the same as before, but drawing alone counts as a change.
  EXPECT_TRUE(around(frame(kBlack, {first}), first));  // drawn again
  // The copy must span the square that vanished and the one that appeared: 20,30 to 50,40 joined
  // with 100,60 to 130,90 gives 20,30 to 130,90.
  EXPECT_TRUE(around(frame(kBlack, {second}), {20, 30, 130, 90}));
  EXPECT_TRUE(around(frame(kBlack, {}), second));  // cleared away
  const backend::FrameRect none = frame(kBlack, {});
  // Clearing to the same colour with nothing drawn in either frame changes nothing, so the
  // rectangle must be empty in at least one direction.
  EXPECT_TRUE(none.x0 >= none.x1 || none.y0 >= none.y1);
  // A new clear colour alters each pixel, so the whole target is copied although nothing was
  // drawn.
  EXPECT_TRUE(around(frame(kRed, {}), {0, 0, kWidth, kHeight}));

  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  const RECT poke{5, 5, 8, 9};
  D3DLOCKED_RECT locked{};
  // Nothing is written through the lock, yet its rectangle is expected in the next present: taking
  // a writable lock is enough to count as a change.
  ASSERT_EQ(back->LockRect(&locked, &poke, 0), D3D_OK);
  back->UnlockRect();
  back->Release();
  d->Present(nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(around(w->frame.copied, {5, 5, 8, 9}));
}

// A cursor made from the back buffer reads its pixels, not what memory held
// before a clear that was only noted.
TEST(FrameSequence, ACursorFromTheBackBufferSeesItsClear) {
  // Both device types run in one test body, so a missing one is passed over with continue;
  // GTEST_SKIP would leave the test altogether.
  for (D3DDEVTYPE type : {D3DDEVTYPE_REF, D3DDEVTYPE_HAL}) {
    DeviceHarness h;
    DeviceSpec spec;
    spec.type = type;
    spec.width = 32;
    spec.height = 32;
    // A cursor surface has to be A8R8G8B8, and here the back buffer itself serves as that surface,
    // at 32 by 32.
    spec.backBufferFormat = D3DFMT_A8R8G8B8;
    const HRESULT hr = h.Open(spec);
    if (hr == D3DERR_NOTAVAILABLE) continue;
    ASSERT_EQ(hr, D3D_OK);
    IDirect3DSurface8* back = nullptr;
    ASSERT_EQ(h.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    // Nothing is drawn or presented between the clear and the cursor call. The second colour would
    // expose pixels left from the first, and the 0x80 alpha shows that alpha is carried over too.
    for (std::uint32_t color : {0x80FF0000u, 0xFF00FF00u}) {
      ASSERT_EQ(h.device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
      ASSERT_EQ(h.device->SetCursorProperties(3, 4, back), D3D_OK);
      const auto* w = backend::Headless().Window(win32::NativeWindowOf(h.window));
      ASSERT_NE(w, nullptr);
      ASSERT_EQ(w->colorCursor.argb.size(), 32u * 32u);
      EXPECT_EQ(std::count(w->colorCursor.argb.begin(), w->colorCursor.argb.end(), color), 32 * 32)
          << std::hex << color << (type == D3DDEVTYPE_REF ? " ref" : " hal");
    }
    // The surface is released before the harness goes out of scope at the end of this pass.
    back->Release();
  }
}

}  // namespace
}  // namespace vx::d3d8test
