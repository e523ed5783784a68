// Reference counting and the lost-device rules, through the public API.
#include <backend/headless.h>
#include <d3d8/d3d8.h>
#include <d3d8/live_objects.h>
#include <gtest/gtest.h>
#include <win32/native.h>
#include <win32/windows.h>

#include "device_harness.h"

namespace vx::d3d8test {
namespace {

using testsupport::DeviceHarness;
using testsupport::DeviceSpec;

// The live-object count is taken before the device opens and compared again after it closes, so a
// reference leaked by any getter, binding or resource in between fails the test. Comparing with
// the starting value means the count need not begin at zero.
TEST(ReferenceCounting, EveryResourceKindReleasedLeavesNothingAlive) {
  const long before = LiveObjectCount();
  DeviceHarness h;
  ASSERT_EQ(h.Open(DeviceSpec{}), D3D_OK);
  IDirect3DDevice8* d = h.device;

  IDirect3DTexture8* texture = nullptr;
  // A level count of 0 asks for the full mip chain: 8x8, 4x4, 2x2 and 1x1, so levels 0 to 3 exist.
  ASSERT_EQ(d->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  IDirect3DSurface8* image = nullptr;
  ASSERT_EQ(d->CreateImageSurface(4, 4, D3DFMT_A8R8G8B8, &image), D3D_OK);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &vb), D3D_OK);
  IDirect3DIndexBuffer8* ib = nullptr;
  ASSERT_EQ(d->CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &ib), D3D_OK);

  // Getters hand out references of their own.
  IDirect3DSurface8* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
  EXPECT_EQ(texture->AddRef(), 3u);  // the creator's, the level's, this one
  // Gives back only the reference added by the check above, leaving the creator's and the level's.
  texture->Release();
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  IDirect3DSurface8* depth = nullptr;
  ASSERT_EQ(d->GetDepthStencilSurface(&depth), D3D_OK);
  IDirect3D8* d3d = nullptr;
  ASSERT_EQ(d->GetDirect3D(&d3d), D3D_OK);
  IDirect3DDevice8* owner = nullptr;
  ASSERT_EQ(vb->GetDevice(&owner), D3D_OK);
  EXPECT_EQ(owner, d);

  // Bindings keep resources alive after the application lets go.
  ASSERT_EQ(d->SetTexture(0, texture), D3D_OK);
  ASSERT_EQ(d->SetStreamSource(0, vb, 16), D3D_OK);
  ASSERT_EQ(d->SetIndices(ib, 0), D3D_OK);
  IDirect3DBaseTexture8* bound = nullptr;
  ASSERT_EQ(d->GetTexture(0, &bound), D3D_OK);
  EXPECT_EQ(bound, texture);
  // GetTexture added a reference for the caller. Left unreleased, it would outlive the binding and
  // show up in the final count.
  bound->Release();

  // From here each reference the application took is given up once. The texture, vertex buffer and
  // index buffer then live only through their bindings, so the local pointers must not be used
  // again.
  level->Release();
  texture->Release();
  vb->Release();
  ib->Release();
  image->Release();
  back->Release();
  depth->Release();
  owner->Release();
  d3d->Release();
  // Resources are gone from the application; the device still draws with them.
  bound = nullptr;
  ASSERT_EQ(d->GetTexture(0, &bound), D3D_OK);
  ASSERT_NE(bound, nullptr);
  D3DSURFACE_DESC desc{};
  // Level 3 of an 8 texel wide texture is 8 >> 3 = 1 wide. Reading it back shows that the bound
  // texture still has its whole chain.
  EXPECT_EQ(static_cast<IDirect3DTexture8*>(bound)->GetLevelDesc(3, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 1u);
  bound->Release();

  h.Close();  // the device goes with bindings in place
  EXPECT_EQ(LiveObjectCount(), before);
}

// The texture's reference is made the last one on the device, which must keep working until the
// texture goes and must then go with it.
TEST(ReferenceCounting, ResourcesKeepTheirDeviceAlive) {
  const long before = LiveObjectCount();
  DeviceHarness h;
  ASSERT_EQ(h.Open(DeviceSpec{}), D3D_OK);
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(h.device->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture),
            D3D_OK);
  EXPECT_GT(h.device->Release(), 0u);  // the texture still holds the device
  // The harness's reference was given up by the Release above, so the pointer is cleared to keep
  // it from being released a second time through h.
  h.device = nullptr;
  IDirect3DDevice8* device = nullptr;
  ASSERT_EQ(texture->GetDevice(&device), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  // Drops what GetDevice added, so the device is again held by the texture alone.
  device->Release();
  EXPECT_EQ(texture->Release(), 0u);
  h.Close();
  EXPECT_EQ(LiveObjectCount(), before);
}

// Full-screen device whose window loses the focus and gets it back.
class LostDevice : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so the tests can use h.device without
  // checking it.
  void SetUp() override {
    DeviceSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.windowed = false;
    ASSERT_EQ(h.Open(spec), D3D_OK);
  }

  // Queues the event, pumps it, then empties the thread's message queue before returning, so a
  // test can check the device on its very next line.
  void Send(backend::EventType type) {
    backend::Event e;
    e.type = type;
    e.window = win32::NativeWindowOf(h.window);
    backend::Headless().QueueEvent(e);
    win32::PumpBackendEvents();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }

  // gtest builds a new fixture for each test, so a device lost in one does not carry over to the
  // next. Its params are what the tests pass to Reset.
  DeviceHarness h;
};

// Walks the device through its states in order: working, lost while the focus is away, waiting for
// a reset once it is back, and working again after a successful Reset.
TEST_F(LostDevice, LostWhileAwayThenNeedsResetUntilDefaultPoolIsReleased) {
  IDirect3DDevice8* d = h.device;
  ASSERT_EQ(d->TestCooperativeLevel(), D3D_OK);
  const auto* window = backend::Headless().Window(win32::NativeWindowOf(h.window));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->fullscreen);
  EXPECT_EQ(window->fullscreenMode.width, 640u);

  IDirect3DVertexBuffer8* volatileBuffer = nullptr;
  // This buffer is what makes the later Reset fail; the managed texture beside it must not.
  ASSERT_EQ(d->CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &volatileBuffer), D3D_OK);
  IDirect3DTexture8* managed = nullptr;
  ASSERT_EQ(d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);

  Send(backend::EventType::FocusLost);
  EXPECT_EQ(d->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  // The default-pool buffer is alive here too, yet the answer is DEVICELOST and not INVALIDCALL:
  // being away is reported ahead of leftover resources.
  EXPECT_EQ(d->Reset(&h.params), D3DERR_DEVICELOST);
  // Drawing calls still succeed while lost, and change nothing.
  EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1, 0), D3D_OK);

  Send(backend::EventType::FocusGained);
  EXPECT_EQ(d->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // Present gives the same error as while the focus was away; TestCooperativeLevel is what tells
  // the two states apart.
  EXPECT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  EXPECT_EQ(d->Reset(&h.params), D3DERR_INVALIDCALL);  // a default-pool buffer is alive
  // A refused Reset leaves the state as it was, so the application can release the buffer and try
  // again.
  EXPECT_EQ(d->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

  volatileBuffer->Release();
  ASSERT_EQ(d->Reset(&h.params), D3D_OK);  // managed resources may stay
  EXPECT_EQ(d->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(d->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  managed->Release();
}

// No device call is made between the three events, so the loss has to be remembered and cannot be
// read from the window's present state.
TEST_F(LostDevice, MinimisingLosesTheDeviceEvenWhenAlreadyBack) {
  Send(backend::EventType::Minimized);
  Send(backend::EventType::Restored);
  Send(backend::EventType::FocusGained);
  // The loss happened between two checks: the device must still be reset.
  EXPECT_EQ(h.device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  ASSERT_EQ(h.device->Reset(&h.params), D3D_OK);
  EXPECT_EQ(h.device->TestCooperativeLevel(), D3D_OK);
}

TEST_F(LostDevice, ResetRestoresDefaultStateAndDropsBindings) {
  IDirect3DDevice8* d = h.device;
  // Lighting is on by default, so it is switched off to give Reset something to restore.
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(d->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  d->SetTexture(0, texture);
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(d->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  EXPECT_EQ(d->Reset(&h.params), D3DERR_INVALIDCALL);  // the old back buffer is held
  back->Release();
  ASSERT_EQ(d->Reset(&h.params), D3D_OK);
  DWORD lighting = 0;
  d->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
  // Starts out non-null, so the check below fails if GetTexture leaves the pointer unwritten.
  IDirect3DBaseTexture8* bound = texture;
  d->GetTexture(0, &bound);
  EXPECT_EQ(bound, nullptr);
  // A count of 0 proves that Reset released the stage's reference as well as clearing the binding.
  EXPECT_EQ(texture->Release(), 0u);
}

}  // namespace
}  // namespace vx::d3d8test

namespace vx::d3d8test {
namespace {

TEST(ResetMode, WindowedToFullScreenAndBack) {
  testsupport::DeviceHarness h;
  testsupport::DeviceSpec spec;
  spec.width = 640;
  spec.height = 480;
  ASSERT_EQ(h.Open(spec), D3D_OK);
  const auto native = win32::NativeWindowOf(h.window);
  ASSERT_FALSE(backend::Headless().Window(native)->fullscreen);

  // Works on a copy, so h.params keeps the values the device was opened with.
  D3DPRESENT_PARAMETERS p = h.params;
  p.Windowed = FALSE;
  ASSERT_EQ(h.device->Reset(&p), D3D_OK);
  // Looked up again after the Reset so that the checks read the window's present state.
  const auto* w = backend::Headless().Window(native);
  EXPECT_TRUE(w->fullscreen);
  EXPECT_EQ(w->fullscreenMode.width, 640u);
  EXPECT_EQ(w->fullscreenMode.format, static_cast<std::uint32_t>(D3DFMT_X8R8G8B8));
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(h.device->GetDisplayMode(&mode), D3D_OK);
  EXPECT_EQ(mode.Width, 640u);
  EXPECT_EQ(h.device->TestCooperativeLevel(), D3D_OK);  // the device took the foreground

  p.Windowed = TRUE;
  p.BackBufferWidth = p.BackBufferHeight = 0;  // the client area decides
  ASSERT_EQ(h.device->Reset(&p), D3D_OK);
  EXPECT_FALSE(backend::Headless().Window(native)->fullscreen);
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(h.device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  RECT client{};
  GetClientRect(h.window, &client);
  // Compared with the client area as it is now, not with 640, because the size passed to Reset was
  // zero.
  EXPECT_EQ(desc.Width, static_cast<UINT>(client.right - client.left));
  back->Release();
}

}  // namespace
}  // namespace vx::d3d8test
