// The hardware device: what it offers, that it can be turned off, and the
// paths the image tests do not reach: presentation to the backend, resets,
// back-buffer writes, texture updates, bad indices and the lifetimes of the
// OpenGL copies. Skipped where no OpenGL context can be made.
#include <backend/headless.h>
#include <d3d8/d3d8.h>
#include <d3d8/device_control.h>
#include <d3d8/live_objects.h>
#include <gtest/gtest.h>
#include <win32/native.h>

#include <cstdlib>
#include <cstring>

#include "device_harness.h"
#include "draw_helpers.h"

namespace vx::d3d8test {
namespace {

using testsupport::DeviceHarness;
using testsupport::DeviceSpec;

constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

void Flat(IDirect3DDevice8* d) {
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
}

class HalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!d3d8::HardwareDeviceAvailable()) GTEST_SKIP() << "no OpenGL here";
    spec.type = D3DDEVTYPE_HAL;
    spec.width = 8;
    spec.height = 4;
  }
  void TearDown() override {
    h.Close();
    EXPECT_EQ(LiveObjectCount(), before);
  }
  long before = LiveObjectCount();
  DeviceSpec spec;
  DeviceHarness h;
};

TEST_F(HalTest, OffersHardwareVertexProcessingAndThePureDevice) {
  ASSERT_EQ(h.Open(spec), D3D_OK);
  D3DCAPS8 caps{};
  ASSERT_EQ(h.d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_EQ(caps.DevCaps & (D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE),
            D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE);
  EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
  EXPECT_GE(caps.MaxTextureWidth, 256u);
  EXPECT_LE(caps.MaxTextureWidth, 16384u);
  EXPECT_EQ(h.d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE),
            D3D_OK);
  EXPECT_EQ(h.d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8,
                                          D3DFMT_D16),
            D3D_OK);
  IDirect3DTexture8* t = nullptr;
  EXPECT_EQ(h.device->CreateTexture(caps.MaxTextureWidth * 2, 1, 1, 0, D3DFMT_A8R8G8B8,
                                    D3DPOOL_MANAGED, &t),
            D3DERR_INVALIDCALL);
  h.Close();
  // The behaviour flags enumeration tries first on such a device.
  spec.behaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
  EXPECT_EQ(h.Open(spec), D3D_OK);
}

TEST_F(HalTest, TurnedOffByTheEnvironmentOrByCall) {
  setenv("VEXAREL_DEVICE", "ref", 1);
  EXPECT_FALSE(d3d8::HardwareDeviceAvailable());
  EXPECT_EQ(h.Open(spec), D3DERR_NOTAVAILABLE);
  d3d8::SetHardwareDeviceEnabled(true);  // a call outranks the environment
  EXPECT_EQ(h.Open(spec), D3D_OK);
  unsetenv("VEXAREL_DEVICE");
  d3d8::SetHardwareDeviceEnabled(false);
  EXPECT_EQ(h.Open(spec), D3DERR_NOTAVAILABLE);
  D3DCAPS8 caps{};
  EXPECT_EQ(h.d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3DERR_NOTAVAILABLE);
  d3d8::ResetHardwareDeviceChoice();
  EXPECT_EQ(h.Open(spec), D3D_OK);
}

TEST_F(HalTest, PresentHandsTheFrameToTheBackend) {
  ASSERT_EQ(h.Open(spec), D3D_OK);
  Flat(h.device);
  h.device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1, 0);
  ASSERT_EQ(Draw(h.device, kTlFvf, D3DPT_TRIANGLELIST, Rect(0, 0, 4, 4, 0, kRed), 2), D3D_OK);
  ASSERT_EQ(h.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const backend::HeadlessWindow* w = backend::Headless().Window(win32::NativeWindowOf(h.window));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->frame.width, 8u);
  ASSERT_EQ(w->frame.height, 4u);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(w->frame.pixels[y * 8 + x] & 0xFFFFFF, (x < 4 ? kRed : kBlue) & 0xFFFFFF)
          << x << "," << y;
    }
  }
}

TEST_F(HalTest, ResetRebuildsTheFrameAtTheNewSize) {
  ASSERT_EQ(h.Open(spec), D3D_OK);
  IDirect3DTexture8* held = nullptr;
  ASSERT_EQ(h.device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &held), D3D_OK);
  D3DPRESENT_PARAMETERS p = h.params;
  p.BackBufferWidth = 16;
  p.BackBufferHeight = 2;
  EXPECT_EQ(h.device->Reset(&p), D3DERR_INVALIDCALL);  // the default pool must go first
  held->Release();
  ASSERT_EQ(h.device->Reset(&p), D3D_OK);
  Flat(h.device);
  h.device->Clear(0, nullptr, D3DCLEAR_TARGET, kGreen, 1, 0);
  ASSERT_EQ(Draw(h.device, kTlFvf, D3DPT_TRIANGLELIST, Rect(15, 0, 16, 2, 0, kRed), 2), D3D_OK);
  const auto pixels = h.ReadBackBuffer();
  ASSERT_EQ(pixels.size(), 32u);
  EXPECT_EQ(pixels[0], kGreen);
  EXPECT_EQ(pixels[15], kRed);
  EXPECT_EQ(pixels[31], kRed);
}

TEST_F(HalTest, WritesIntoTheBackBufferReachTheFrame) {
  ASSERT_EQ(h.Open(spec), D3D_OK);
  h.device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1, 0);
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(h.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
  std::uint32_t first;
  std::memcpy(&first, locked.pBits, 4);
  EXPECT_EQ(first & 0xFFFFFF, kBlue & 0xFFFFFF);  // the lock sees what was drawn
  const std::uint32_t green = kGreen;
  std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + locked.Pitch + 4, &green, 4);
  back->UnlockRect();
  back->Release();
  // A draw after the write keeps it.
  Flat(h.device);
  ASSERT_EQ(Draw(h.device, kTlFvf, D3DPT_TRIANGLELIST, Rect(4, 0, 8, 4, 0, kRed), 2), D3D_OK);
  ASSERT_EQ(h.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  const backend::HeadlessWindow* w = backend::Headless().Window(win32::NativeWindowOf(h.window));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->frame.pixels[0] & 0xFFFFFF, kBlue & 0xFFFFFF);
  EXPECT_EQ(w->frame.pixels[9] & 0xFFFFFF, kGreen & 0xFFFFFF);
  EXPECT_EQ(w->frame.pixels[4] & 0xFFFFFF, kRed & 0xFFFFFF);
}

TEST_F(HalTest, ChangedTexturesAreSentAgainAndBoundOnesOutliveTheApplication) {
  ASSERT_EQ(h.Open(spec), D3D_OK);
  IDirect3DTexture8* t = MakeTexture(h.device, 1, 1, {{kRed}});
  ASSERT_NE(t, nullptr);
  h.device->SetTexture(0, t);
  h.device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  ASSERT_EQ(Draw(h.device, kTlFvf, D3DPT_TRIANGLELIST, Rect(0, 0, 8, 4, 0, 0xFFFFFFFF), 2), D3D_OK);
  EXPECT_EQ(h.ReadBackBuffer()[0], kRed);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
  std::memcpy(locked.pBits, &kGreen, 4);
  t->UnlockRect(0);
  ASSERT_EQ(Draw(h.device, kTlFvf, D3DPT_TRIANGLELIST, Rect(0, 0, 8, 4, 0, 0xFFFFFFFF), 2), D3D_OK);
  EXPECT_EQ(h.ReadBackBuffer()[0], kGreen);
  // Still bound when the application lets go of both: the device goes first
  // and the texture with its OpenGL copy after it.
  t->Release();
}

// Indices beyond the range a draw declares lose their triangle on both devices.
class IndexRangeTest : public ::testing::TestWithParam<D3DDEVTYPE> {};

TEST_P(IndexRangeTest, TrianglesWithIndicesOutsideTheRangeAreSkipped) {
  if (GetParam() == D3DDEVTYPE_HAL && !d3d8::HardwareDeviceAvailable()) GTEST_SKIP();
  const long before = LiveObjectCount();
  {
    DeviceHarness h;
    DeviceSpec spec;
    spec.type = GetParam();
    spec.width = 8;
    spec.height = 4;
    ASSERT_EQ(h.Open(spec), D3D_OK);
    IDirect3DDevice8* d = h.device;
    Flat(d);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    std::vector<TlVertex> v = Rect(0, 0, 4, 4, 0, kRed);
    for (auto x : Rect(4, 0, 8, 4, 0, kGreen)) v.push_back(x);
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(static_cast<UINT>(v.size() * sizeof(TlVertex)), 0, kTlFvf,
                                    D3DPOOL_MANAGED, &vb),
              D3D_OK);
    BYTE* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, v.data(), v.size() * sizeof(TlVertex));
    vb->Unlock();
    // Left quad whole; of the right quad, one triangle points at vertex 40.
    const std::uint16_t indices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 40};
    IDirect3DIndexBuffer8* ib = nullptr;
    ASSERT_EQ(d->CreateIndexBuffer(sizeof indices, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
              D3D_OK);
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();
    d->SetVertexShader(kTlFvf);
    d->SetStreamSource(0, vb, sizeof(TlVertex));
    d->SetIndices(ib, 0);
    d->BeginScene();
    EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 12, 0, 4), D3D_OK);
    d->EndScene();
    d->SetStreamSource(0, nullptr, 0);
    d->SetIndices(nullptr, 0);
    vb->Release();
    ib->Release();
    EXPECT_TRUE(MatchesMap(h.ReadBackBuffer(), 8, {"RRRRGGGG", "RRRR.GGG", "RRRR..GG", "RRRR...G"},
                           {{'.', 0xFF000000}, {'R', kRed}, {'G', kGreen}}, 0, false));
  }
  EXPECT_EQ(LiveObjectCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Devices, IndexRangeTest, ::testing::Values(D3DDEVTYPE_REF, D3DDEVTYPE_HAL),
                         [](const auto& info) {
                           return std::string(info.param == D3DDEVTYPE_REF ? "Ref" : "Hal");
                         });

}  // namespace
}  // namespace vx::d3d8test
