// Moving the reference device's buffers onto 2 MB pages: only whole large
// pages inside a buffer are asked for, the memory keeps what it holds even
// while it is written during the move, and frames drawn before, during and
// after the move (it starts after the third) are the same picture.
#include "../../platform/d3d8/ref/large_pages.h"

#include <backend/headless.h>
#include <d3d8/d3d8.h>
#include <gtest/gtest.h>
#include <win32/native.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "device_harness.h"
#include "draw_helpers.h"

namespace vx::d3d8test {
namespace {

using d3d8::ref::kLargePage;
using d3d8::ref::LargePageMover;
using d3d8::ref::LargePagesWithin;

TEST(LargePages, OnlyWholePagesInsideTheRange) {
  constexpr std::uintptr_t k = kLargePage;
  struct Case {
    std::uintptr_t start;
    std::size_t bytes;
    std::uintptr_t begin, end;  // begin == end: none
  };
  const Case cases[] = {
      {16 * k, k, 16 * k, 17 * k},           // exactly one page
      {16 * k, 3 * k - 1, 16 * k, 18 * k},   // the ragged end is left out
      {16 * k + 64, 3 * k, 17 * k, 19 * k},  // so is the ragged start
      {16 * k + 64, 2 * k - 128, 0, 0},      // touches two pages, holds neither
      {16 * k + 64, k / 2, 0, 0},            // smaller than a page
      {UINTPTR_MAX - k, 2 * k, 0, 0},        // would wrap around
  };
  for (const Case& c : cases) {
    const auto span = LargePagesWithin(reinterpret_cast<const void*>(c.start), c.bytes);
    EXPECT_EQ(span.end - span.begin, c.end - c.begin) << std::hex << c.start << " + " << c.bytes;
    if (c.begin != c.end) {
      EXPECT_EQ(span.begin, c.begin) << std::hex << c.start;
    }
  }
  EXPECT_EQ(LargePagesWithin(nullptr, 8 * k).end, 0u);
}

// Whether the kernel moves it or not, memory written during the move holds
// the writer's last values, and the rest what it held before.
TEST(LargePages, TheMemoryKeepsItsContentsWhileWritten) {
  const std::size_t count = 3 * kLargePage / 4;
  std::vector<std::uint32_t> memory(count);
  for (std::size_t i = 0; i < count; ++i) memory[i] = static_cast<std::uint32_t>(i * 2654435761u);
  const std::size_t half = count / 2;
  std::atomic<bool> moved{false};
  std::uint32_t round = 0;
  std::thread writer([&] {
    // The second half is rewritten until the move has ended, and once more.
    do {
      ++round;
      for (std::size_t i = half; i < count; ++i) memory[i] = static_cast<std::uint32_t>(i) ^ round;
    } while (!moved.load());
  });
  {
    LargePageMover mover;
    mover.Start({{memory.data(), count * 4}});
    mover.Wait();
    moved = true;
  }
  writer.join();
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < half; ++i)
    wrong += memory[i] != static_cast<std::uint32_t>(i * 2654435761u);
  for (std::size_t i = half; i < count; ++i)
    wrong += memory[i] != (static_cast<std::uint32_t>(i) ^ round);
  EXPECT_EQ(wrong, 0u);
}

// A back buffer and depth buffer of several large pages each, with a scene
// whose picture depends on both: every present must show it, before, while
// and after the device moves them.
TEST(LargePages, FramesStayTheSameAcrossTheMove) {
  constexpr UINT kW = 1024, kH = 1024;
  testsupport::DeviceHarness h;
  testsupport::DeviceSpec size;
  size.width = kW;
  size.height = kH;
  ASSERT_EQ(h.Open(size), D3D_OK);
  IDirect3DDevice8* d = h.device;
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  constexpr std::uint32_t kNear = 0xFF00FF00, kFar = 0xFFFF0000, kBack = 0xFF0000FF;
  // The near square is drawn first; the far one shows only outside it.
  const auto nearSquare = Rect(100, 100, 700, 700, 0.25f, kNear);
  const auto farSquare = Rect(400, 300, 1000, 900, 0.75f, kFar);
  std::vector<std::uint32_t> want(std::size_t{kW} * kH, kBack);
  for (UINT y = 0; y < kH; ++y) {
    for (UINT x = 0; x < kW; ++x) {
      if (x >= 100 && x < 700 && y >= 100 && y < 700) {
        want[y * kW + x] = kNear;
      } else if (x >= 400 && x < 1000 && y >= 300 && y < 900) {
        want[y * kW + x] = kFar;
      }
    }
  }
  for (int frame = 1; frame <= 12; ++frame) {
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBack, 1.0f, 0), D3D_OK);
    ASSERT_EQ(Draw(d, kTlFvf, D3DPT_TRIANGLELIST, nearSquare, 2), D3D_OK);
    ASSERT_EQ(Draw(d, kTlFvf, D3DPT_TRIANGLELIST, farSquare, 2), D3D_OK);
    ASSERT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const auto* w = backend::Headless().Window(win32::NativeWindowOf(h.window));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->frame.pixels.size(), want.size());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      wrong += (w->frame.pixels[i] & 0xFFFFFF) != (want[i] & 0xFFFFFF);
    }
    ASSERT_EQ(wrong, 0u) << "frame " << frame;
  }
}

}  // namespace
}  // namespace vx::d3d8test
