// Device calls other than drawing: default states, textures and their
// levels, buffers, presentation to the backend, the cursor, argument checks.
#include <backend/headless.h>
#include <d3d8/d3d8.h>
#include <d3d8/live_objects.h>
#include <d3d8/pixel_memory.h>
#include <gtest/gtest.h>
#include <win32/native.h>

#include <cstring>
#include <functional>
#include <memory>

#include "device_harness.h"
#include "draw_helpers.h"

namespace vx::d3d8test {
namespace {

using testsupport::DeviceHarness;
using testsupport::DeviceSpec;

// Each test runs on a freshly opened device and must release whatever it creates. The live object
// count is compared only after the harness has closed, so references still held by the device do
// not count as leaks, but a forgotten `Release` in a test body does.
class DeviceTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so tests may use `h.device` without
  // checking it.
  void SetUp() override { ASSERT_EQ(h.Open(spec), D3D_OK); }
  void TearDown() override {
    h.Close();
    EXPECT_EQ(LiveObjectCount(), before);
  }
  // Taken while the fixture is constructed, before `SetUp` opens the device, so the baseline
  // includes nothing the device makes.
  long before = LiveObjectCount();
  DeviceSpec spec;
  DeviceHarness h;
};

TEST_F(DeviceTest, StatesStartAtThePlatformDefaults) {
  struct Default {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  const Default renderDefaults[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE},  // the harness asks for a depth buffer
      {D3DRS_ZWRITEENABLE, TRUE},
      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
      {D3DRS_CULLMODE, D3DCULL_CCW},
      {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
      {D3DRS_LIGHTING, TRUE},
      {D3DRS_DITHERENABLE, FALSE},
      {D3DRS_SPECULARENABLE, FALSE},
      {D3DRS_AMBIENT, 0},
      {D3DRS_COLORVERTEX, TRUE},
      {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
      {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
      {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
      {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_DESTBLEND, D3DBLEND_ZERO},
      {D3DRS_ALPHABLENDENABLE, FALSE},
  };
  for (const Default& d : renderDefaults) {
    // The filler value differs from the defaults in the table, so a getter that returns D3D_OK
    // without writing its result still fails.
    DWORD value = 0xDEADBEEF;
    ASSERT_EQ(h.device->GetRenderState(d.state, &value), D3D_OK);
    EXPECT_EQ(value, d.value) << "render state " << d.state;
  }
  struct StageDefault {
    D3DTEXTURESTAGESTATETYPE state;
    DWORD stage0, stage1;
  };
  // Only the colour operation, the alpha operation and the coordinate index differ between the two
  // stages. Stage 1 starts disabled, and each stage starts with the texture coordinate set of its
  // own number.
  const StageDefault stageDefaults[] = {
      {D3DTSS_COLOROP, D3DTOP_MODULATE, D3DTOP_DISABLE},
      {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1, D3DTOP_DISABLE},
      {D3DTSS_COLORARG1, D3DTA_TEXTURE, D3DTA_TEXTURE},
      {D3DTSS_COLORARG2, D3DTA_CURRENT, D3DTA_CURRENT},
      {D3DTSS_ALPHAARG1, D3DTA_TEXTURE, D3DTA_TEXTURE},
      {D3DTSS_ALPHAARG2, D3DTA_CURRENT, D3DTA_CURRENT},
      {D3DTSS_TEXCOORDINDEX, 0, 1},
      {D3DTSS_ADDRESSU, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
      {D3DTSS_ADDRESSV, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
      {D3DTSS_MAGFILTER, D3DTEXF_POINT, D3DTEXF_POINT},
      {D3DTSS_MINFILTER, D3DTEXF_POINT, D3DTEXF_POINT},
      {D3DTSS_MIPFILTER, D3DTEXF_NONE, D3DTEXF_NONE},
      {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE, D3DTTFF_DISABLE},
  };
  for (const StageDefault& d : stageDefaults) {
    DWORD v0 = 0xDEADBEEF, v1 = 0xDEADBEEF;
    ASSERT_EQ(h.device->GetTextureStageState(0, d.state, &v0), D3D_OK);
    ASSERT_EQ(h.device->GetTextureStageState(1, d.state, &v1), D3D_OK);
    EXPECT_EQ(v0, d.stage0) << "stage state " << d.state;
    EXPECT_EQ(v1, d.stage1) << "stage state " << d.state;
  }
  D3DVIEWPORT8 vp{};
  ASSERT_EQ(h.device->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.Width, spec.width);
  EXPECT_EQ(vp.MaxZ, 1.0f);
}

// Stands outside the fixture because the depth format must be changed before the device is opened.
TEST(DeviceDefaults, NoDepthBufferMeansDepthOff) {
  DeviceHarness h;
  DeviceSpec spec;
  spec.depthFormat = D3DFMT_UNKNOWN;
  ASSERT_EQ(h.Open(spec), D3D_OK);
  // Starts as D3DZB_TRUE, so the check passes only if the getter really writes the value.
  DWORD z = 1;
  h.device->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, static_cast<DWORD>(D3DZB_FALSE));
  // A made-up non-null pointer that is never followed. It shows that the failing call clears its
  // output instead of leaving the caller's old value there.
  IDirect3DSurface8* depth = reinterpret_cast<IDirect3DSurface8*>(1);
  EXPECT_EQ(h.device->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
  EXPECT_EQ(depth, nullptr);
  EXPECT_EQ(h.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0), D3DERR_INVALIDCALL);
}

// Bad arguments must be reported through the return value. The valid calls further down then show
// that matrices and materials can be read back as they were set.
TEST_F(DeviceTest, StateSettersCheckTheirArguments) {
  IDirect3DDevice8* d = h.device;
  EXPECT_EQ(d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(4096), 0), D3DERR_INVALIDCALL);
  // Stages run from 0 to 7, so 8 is the first one past the end, here and for `SetTexture`.
  EXPECT_EQ(d->SetTextureStageState(8, D3DTSS_COLOROP, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->SetTexture(8, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(5), nullptr), D3DERR_INVALIDCALL);
  // One pixel wider than the back buffer and otherwise valid, so the width alone is the reason for
  // the refusal.
  D3DVIEWPORT8 tooBig{0, 0, spec.width + 1, spec.height, 0, 1};
  EXPECT_EQ(d->SetViewport(&tooBig), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->SetVertexShader(D3DFVF_NORMAL), D3DERR_INVALIDCALL);  // no position
  D3DMATRIX m = Identity();
  m._41 = 3;
  ASSERT_EQ(d->SetTransform(D3DTS_TEXTURE1, &m), D3D_OK);
  // Zeroed first, so the 3 can only come from the device.
  D3DMATRIX back{};
  ASSERT_EQ(d->GetTransform(D3DTS_TEXTURE1, &back), D3D_OK);
  EXPECT_EQ(back._41, 3.0f);
  D3DMATERIAL8 mat{};
  mat.Power = 7;
  ASSERT_EQ(d->SetMaterial(&mat), D3D_OK);
  D3DMATERIAL8 got{};
  ASSERT_EQ(d->GetMaterial(&got), D3D_OK);
  EXPECT_EQ(got.Power, 7.0f);
  // Scenes do not nest. The refused second `BeginScene` leaves the first one open, which is why
  // the next `EndScene` still succeeds and only the one after it fails.
  EXPECT_EQ(d->BeginScene(), D3D_OK);
  EXPECT_EQ(d->BeginScene(), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->EndScene(), D3D_OK);
  EXPECT_EQ(d->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(DeviceTest, TextureLevelsPoolsAndLocks) {
  IDirect3DDevice8* d = h.device;
  IDirect3DTexture8* t = nullptr;
  // A level count of 0 asks for the full chain. The longer side halves through 64, 32, 16, 8, 4, 2
  // and 1, which makes seven levels, while the shorter side stays at 1 once it gets there.
  ASSERT_EQ(d->CreateTexture(64, 16, 0, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &t), D3D_OK);
  EXPECT_EQ(t->GetLevelCount(), 7u);  // 64x16 down to 1x1
  D3DSURFACE_DESC desc{};
  // Each side is shifted right by the level number: 64 >> 2 is 16 and 16 >> 2 is 4.
  ASSERT_EQ(t->GetLevelDesc(2, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 16u);
  EXPECT_EQ(desc.Height, 4u);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
  EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
  EXPECT_EQ(t->GetLevelDesc(7, &desc), D3DERR_INVALIDCALL);

  D3DLOCKED_RECT locked{};
  ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // 64 pixels of 2 bytes need 128 bytes. The pitch may be larger, so code that walks rows must
  // step by the pitch and not by the width.
  EXPECT_GE(locked.Pitch, 128);
  EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
  EXPECT_EQ(t->UnlockRect(0), D3D_OK);
  EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);
  // The right edge lies one pixel past the 64 columns. Level 0 is unlocked at this point, so the
  // rectangle is what gets refused.
  RECT outside{0, 0, 65, 1};
  EXPECT_EQ(t->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);

  // A level surface locks the same memory.
  IDirect3DSurface8* level = nullptr;
  // The returned surface carries a reference of its own, which has to be released as well as the
  // texture's.
  ASSERT_EQ(t->GetSurfaceLevel(1, &level), D3D_OK);
  ASSERT_EQ(level->LockRect(&locked, nullptr, 0), D3D_OK);
  // The lock state belongs to the level, whichever interface took the lock, so the texture cannot
  // lock level 1 again until the surface lets go.
  EXPECT_EQ(t->LockRect(1, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  level->UnlockRect();
  level->Release();
  t->Release();

  ASSERT_EQ(d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t), D3D_OK);
  EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // video memory
  t->Release();
  ASSERT_EQ(d->CreateTexture(8, 8, 2, 0, D3DFMT_A4R4G4B4, D3DPOOL_SYSTEMMEM, &t), D3D_OK);
  t->Release();

  // An 8x8 texture has four levels: 8, 4, 2 and 1. `t` still holds the address of the texture just
  // released, so the null check after this call shows that a failed creation clears the pointer.
  EXPECT_EQ(d->CreateTexture(8, 8, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t),
            D3DERR_INVALIDCALL);  // more levels than 8x8 has
  EXPECT_EQ(t, nullptr);
  EXPECT_EQ(d->CreateTexture(0, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->CreateTexture(8192, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(d->CreateTexture(8, 8, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
}

// Pixels made elsewhere become a level's only where a lock could have
// written them, and then read back as if written through one.
TEST_F(DeviceTest, ALevelTakesPixelsOfItsExactSizeWhereALockCouldWriteThem) {
  IDirect3DDevice8* d = h.device;
  IDirect3DTexture8* managed = nullptr;
  IDirect3DTexture8* video = nullptr;
  // Level 0 is 4x2 pixels of 4 bytes, 32 bytes in all, and level 1 is 2x1, 8 bytes. These are the
  // sizes the table below relies on.
  ASSERT_EQ(d->CreateTexture(4, 2, 2, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &managed), D3D_OK);
  ASSERT_EQ(d->CreateTexture(4, 2, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &video), D3D_OK);
  // Within the 32 bytes used here the pattern has no zero and no repeated value, so memory that
  // was never filled, or was filled in the wrong order, does not match it.
  auto pixels = [](std::size_t bytes) {
    d3d8::PixelMemory m = d3d8::PixelMemory::Allocate(bytes, false);
    for (std::size_t i = 0; i < bytes; ++i) m.data()[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return m;
  };
  D3DLOCKED_RECT locked{};
  struct Case {
    const char* what;
    IDirect3DTexture8* texture;
    UINT level;
    std::size_t bytes;
    bool lockedFirst;
    bool taken;
  };
  // The refused rows come first and the same textures are used throughout, so a refusal that left
  // a level unusable would show in the last two rows.
  const Case cases[] = {
      {"no texture", nullptr, 0, 32, false, false},
      {"no such level", managed, 2, 32, false, false},
      {"a size that is not the level's", managed, 0, 28, false, false},
      {"a level that is locked", managed, 0, 32, true, false},
      {"video memory, which no lock reaches", video, 0, 32, false, false},
      {"the second level", managed, 1, 8, false, true},
      {"the first level", managed, 0, 32, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d3d8::PixelMemory m = pixels(c.bytes);
    if (c.lockedFirst) {
      ASSERT_EQ(c.texture->LockRect(c.level, &locked, nullptr, 0), D3D_OK);
    }
    EXPECT_EQ(d3d8::AdoptTextureLevel(c.texture, c.level, m, true), c.taken);
    // Ownership moves only on success: the caller's memory is then empty. After a refusal the
    // caller still holds it.
    EXPECT_EQ(m.empty(), c.taken);
    // The last row uses this same level and would be refused if the lock were left in place.
    if (c.lockedFirst) c.texture->UnlockRect(c.level);
    if (!c.taken) continue;
    ASSERT_EQ(c.texture->LockRect(c.level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // `m` has been given away by now, so the pattern is built again for the comparison.
    const d3d8::PixelMemory expected = pixels(c.bytes);
    // One comparison covers all rows because the exact size leaves no room for padding between
    // them.
    EXPECT_EQ(std::memcmp(locked.pBits, expected.data(), c.bytes), 0);
    c.texture->UnlockRect(c.level);
  }
  managed->Release();
  video->Release();
}

// Lower levels still being made elsewhere: a draw that samples level 0 alone
// does not wait for them; any other use of the levels finishes them first,
// once, and then sees them as made.
TEST_F(DeviceTest, LevelsMadeLaterAreFinishedBeforeAnythingElseUsesThem) {
  constexpr std::uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
  // Reports to the test through references, because the object may already be destroyed when the
  // counts are checked. Both variables must outlive the texture, which is why the loop below
  // releases it before they go out of scope.
  struct Pending final : d3d8::PendingTextureLevels {
    Pending(int& finished, bool& gone) : finished(finished), gone(gone) {}
    ~Pending() override { gone = true; }
    // Fills level 1 with green and level 2 with blue. The locks it takes are themselves uses of
    // the unfinished levels, so the texture must not start finishing again from inside this call:
    // that would recurse or push the count past 1.
    void Finish(IDirect3DTexture8* texture) override {
      ++finished;
      const std::uint32_t colors[] = {kGreen, kBlue};
      for (UINT l = 1; l <= 2; ++l) {
        D3DLOCKED_RECT locked{};  // the texture's own locks, from inside
        ASSERT_EQ(texture->LockRect(l, &locked, nullptr, 0), D3D_OK);
        // 8 >> 1 is 4 for level 1 and 8 >> 2 is 2 for level 2.
        const UINT side = 8u >> l;
        // `Pitch` is in bytes and is divided by 4 to step in whole pixels.
        for (UINT y = 0; y < side; ++y)
          for (UINT x = 0; x < side; ++x)
            static_cast<std::uint32_t*>(locked.pBits)[y * locked.Pitch / 4 + x] = colors[l - 1];
        texture->UnlockRect(l);
      }
    }
    int& finished;
    bool& gone;
  };
  IDirect3DDevice8* d = h.device;
  // The top byte is masked off so that only colour is compared, which is also why the expected
  // values in the table are masked.
  auto corner = [&] { return h.ReadBackBuffer()[0] & 0xFFFFFF; };
  // Clears to black first, so an old result cannot pass for a new one, and takes the colour from
  // the texture alone, so the white vertices have no influence.
  auto drawQuad = [&](DWORD mipFilter) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_MIPFILTER, mipFilter);
    // Eight texels across two pixels are four texels per pixel, and log2 of 4 is 2. With
    // mip-mapping on, the blue level is therefore the one sampled.
    Draw(d, kTlFvf, D3DPT_TRIANGLELIST, Rect(0, 0, 2, 2, 0, 0xFFFFFFFF), 2);  // a quarter: level 2
  };
  struct Case {
    const char* what;
    std::function<std::uint32_t(IDirect3DTexture8*)> use;  // returns what it saw
    int finishes;
    std::uint32_t seen;
  };
  const Case cases[] = {
      {"a draw of level 0 alone",
       [&](IDirect3DTexture8*) {
         // Without a mip filter the sampler stays on level 0 even at this reduction, so red is
         // drawn and nothing needs finishing.
         drawQuad(D3DTEXF_NONE);
         return corner();
       },
       0, kRed & 0xFFFFFF},
      {"a mip-mapped draw",
       [&](IDirect3DTexture8*) {
         drawQuad(D3DTEXF_POINT);
         drawQuad(D3DTEXF_POINT);  // finished once only
         return corner();
       },
       1, kBlue & 0xFFFFFF},
      {"a lock of a lower level",
       [&](IDirect3DTexture8* t) {
         D3DLOCKED_RECT locked{};
         EXPECT_EQ(t->LockRect(1, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
         const std::uint32_t c = *static_cast<const std::uint32_t*>(locked.pBits);
         t->UnlockRect(1);
         return c & 0xFFFFFF;
       },
       1, kGreen & 0xFFFFFF},
      {"a lock of level 0, which the filling may still read",
       [&](IDirect3DTexture8* t) {
         // `Finish` writes only levels 1 and 2, so level 0 stays red. The finish count is what
         // shows that this lock waited for the others, since its caller could change pixels they
         // are made from.
         D3DLOCKED_RECT locked{};
         EXPECT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
         const std::uint32_t c = *static_cast<const std::uint32_t*>(locked.pBits);
         t->UnlockRect(0);
         return c & 0xFFFFFF;
       },
       1, kRed & 0xFFFFFF},
      {"a lock through the level's surface",
       [&](IDirect3DTexture8* t) {
         // Fetching the surface and locking it together finish the levels once. The last level is
         // read here, so it must be filled before the lock returns.
         IDirect3DSurface8* s = nullptr;
         EXPECT_EQ(t->GetSurfaceLevel(2, &s), D3D_OK);
         D3DLOCKED_RECT locked{};
         EXPECT_EQ(s->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
         const std::uint32_t c = *static_cast<const std::uint32_t*>(locked.pBits);
         s->UnlockRect();
         s->Release();
         return c & 0xFFFFFF;
       },
       1, kBlue & 0xFFFFFF},
      {"the size of a level alone",
       [&](IDirect3DTexture8* t) {
         // A size comes from the description and needs no pixels: 8 >> 2 is 2, with nothing
         // finished.
         D3DSURFACE_DESC desc{};
         EXPECT_EQ(t->GetLevelDesc(2, &desc), D3D_OK);
         return std::uint32_t{desc.Width};
       },
       0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lower levels start as zeros, so green or blue seen later can only have been written by
    // `Finish`.
    IDirect3DTexture8* t =
        MakeTexture(d, 8, 8,
                    {std::vector<std::uint32_t>(64, kRed), std::vector<std::uint32_t>(16),
                     std::vector<std::uint32_t>(4)});
    ASSERT_NE(t, nullptr);
    int finished = 0;
    bool gone = false;
    std::unique_ptr<d3d8::PendingTextureLevels> pending = std::make_unique<Pending>(finished, gone);
    // Accepting the pending work takes it out of the caller's pointer. From here on the texture
    // decides when it is run and destroyed.
    ASSERT_TRUE(d3d8::DeferTextureLevels(t, pending));
    EXPECT_EQ(pending, nullptr);
    d->SetTexture(0, t);
    EXPECT_EQ(c.use(t), c.seen);
    EXPECT_EQ(finished, c.finishes);
    EXPECT_EQ(gone, c.finishes > 0);  // a finished one is let go at once
    // A bound texture is also referenced by the device. Unbinding it first makes the `Release`
    // below the last one, which is what destroys work that was never finished.
    d->SetTexture(0, nullptr);
    t->Release();
    EXPECT_TRUE(gone);  // an unfinished one goes with the texture
  }
}

TEST_F(DeviceTest, BuffersLockWithinBounds) {
  IDirect3DVertexBuffer8* vb = nullptr;
  // The draws below count on these 96 bytes holding three vertices and no fourth.
  ASSERT_EQ(h.device->CreateVertexBuffer(96, 0, kTlFvf, D3DPOOL_DEFAULT, &vb), D3D_OK);
  D3DVERTEXBUFFER_DESC vd{};
  ASSERT_EQ(vb->GetDesc(&vd), D3D_OK);
  EXPECT_EQ(vd.Size, 96u);
  EXPECT_EQ(vd.FVF, kTlFvf);
  BYTE* p = nullptr;
  // 90 + 8 is 98, two bytes past the end, although the offset itself lies inside the buffer.
  EXPECT_EQ(vb->Lock(90, 8, &p, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), D3D_OK);  // 0: the whole buffer
  std::memset(p, 0, 96);
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);

  IDirect3DIndexBuffer8* ib = nullptr;
  // A size near the top of 32 bits must be reported as out of memory, not as a bad argument, and
  // must leave the pointer null.
  EXPECT_EQ(h.device->CreateIndexBuffer(0xFFFFFFF0u, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(ib, nullptr);
  EXPECT_EQ(h.device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib),
            D3DERR_INVALIDCALL);
  ASSERT_EQ(h.device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  ASSERT_EQ(ib->Lock(0, 12, &p, 0), D3D_OK);
  // Six 16-bit indices fill the 12 bytes exactly. The first triangle is valid and only the second
  // holds the stray index.
  const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 40000};  // the last points past the buffer
  std::memcpy(p, indices, 12);
  ib->Unlock();

  // A draw reading past its buffers is refused; an index outside the
  // declared range skips its triangle instead of being followed.
  h.device->SetVertexShader(kTlFvf);
  h.device->SetStreamSource(0, vb, sizeof(TlVertex));
  h.device->SetIndices(ib, 0);
  ASSERT_EQ(h.device->BeginScene(), D3D_OK);
  // Starting at vertex 1, a triangle needs vertices 1 to 3, and the buffer ends at vertex 2.
  EXPECT_EQ(h.device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
  // Declares four vertices where three exist. The declared range is checked against the buffer
  // before any index matters.
  EXPECT_EQ(h.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3DERR_INVALIDCALL);
  // Two triangles from index 3 need indices 3 to 8, but the last one is 5.
  EXPECT_EQ(h.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 3, 2), D3DERR_INVALIDCALL);
  // Uses exactly the six indices and declares vertices 0 to 2. The 40000 falls outside that range,
  // yet the call as a whole succeeds.
  EXPECT_EQ(h.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 2), D3D_OK);
  // A count whose vertex total wraps around 32 bits is refused, not shortened.
  EXPECT_EQ(h.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 0x55555556),
            D3DERR_INVALIDCALL);
  // 0x55555556 times 3 is 0x100000002, which would wrap to 2 and seem to fit in three vertices.
  EXPECT_EQ(h.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0x55555556), D3DERR_INVALIDCALL);
  EXPECT_EQ(h.device->EndScene(), D3D_OK);
  // Vertices 0 to 2 are in bounds, so the closed scene is the only reason for this refusal.
  EXPECT_EQ(h.device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // no scene
  // Both buffers are still bound. The test gives up its own references here, and the device's must
  // go when the harness closes or the fixture's count will not match.
  vb->Release();
  ib->Release();
}

// A 16-bit back buffer has to be widened for the backend. Full red is 31 in five bits and must
// arrive as 0xFF, not as 0xF8 from a plain shift.
TEST(DevicePresent, FramesReachTheBackendAsXrgb) {
  DeviceHarness h;
  DeviceSpec spec;
  spec.width = 4;
  spec.height = 2;
  spec.backBufferFormat = D3DFMT_R5G6B5;
  ASSERT_EQ(h.Open(spec), D3D_OK);
  ASSERT_EQ(h.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0), D3D_OK);
  // Left, top, right and bottom, with the last two exclusive: columns 2 and 3 of both rows turn
  // blue. Pixel 0 stays red, and pixel 7, the last of row 1, is blue.
  D3DRECT right{2, 0, 4, 2};
  ASSERT_EQ(h.device->Clear(1, &right, D3DCLEAR_TARGET, 0xFF0000FF, 1, 0), D3D_OK);
  ASSERT_EQ(h.device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // The device presents to the shared headless backend, so the frame is found there under the
  // native handle of the harness's window.
  const auto* w = backend::Headless().Window(win32::NativeWindowOf(h.window));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->frame.width, 4u);
  ASSERT_EQ(w->frame.pixels.size(), 8u);
  EXPECT_EQ(w->frame.pixels[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(w->frame.pixels[7] & 0xFFFFFF, 0x0000FFu);
  // One `Present` gives one frame; the two clears before it send nothing.
  EXPECT_EQ(w->frame.count, 1u);
}

TEST_F(DeviceTest, CursorImageAndVisibilityGoToTheWindow) {
  IDirect3DDevice8* d = h.device;
  IDirect3DSurface8* image = nullptr;
  ASSERT_EQ(d->CreateImageSurface(4, 2, D3DFMT_A8R8G8B8, &image), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(image->LockRect(&locked, nullptr, 0), D3D_OK);
  for (int y = 0; y < 2; ++y) {
    auto* row =
        reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
    // Each pixel is opaque and carries its own index, so a row read from the wrong place shows up
    // as a wrong number.
    for (int x = 0; x < 4; ++x) row[x] = 0xFF000000u | static_cast<std::uint32_t>(y * 4 + x);
  }
  image->UnlockRect();
  // The image is 4 pixels wide, so column 4 is the first one outside it.
  EXPECT_EQ(d->SetCursorProperties(4, 0, image), D3DERR_INVALIDCALL);  // hot spot outside
  ASSERT_EQ(d->SetCursorProperties(1, 1, image), D3D_OK);
  // The checks below run after this release, so the window's cursor must not depend on the
  // surface.
  image->Release();

  const auto* w = backend::Headless().Window(win32::NativeWindowOf(h.window));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->colorCursor.width, 4);
  EXPECT_EQ(w->colorCursor.hotX, 1);
  EXPECT_EQ(w->colorCursor.hotY, 1);
  ASSERT_EQ(w->colorCursor.argb.size(), 8u);
  // Index 5 is x 1 of row 1, since 1 * 4 + 1 is 5. It matches only if the rows were packed without
  // any padding from the pitch.
  EXPECT_EQ(w->colorCursor.argb[5], 0xFF000005u);
  // The return value is the previous visibility, not the new one. Setting an image does not show
  // the cursor, so the first call reports FALSE and the second TRUE.
  EXPECT_EQ(d->ShowCursor(TRUE), FALSE);
  EXPECT_TRUE(w->colorCursorVisible);
  EXPECT_EQ(d->ShowCursor(FALSE), TRUE);
  EXPECT_FALSE(w->colorCursorVisible);
}

}  // namespace
}  // namespace vx::d3d8test
