// The Direct3D object over the backend's displays: adapters, modes, device
// types, format checks and device creation.
#include <backend/headless.h>
#include <d3d8/d3d8.h>
#include <d3d8/device_control.h>
#include <d3d8/live_objects.h>
#include <gtest/gtest.h>
#include <win32/windows.h>

#include "device_harness.h"

namespace vx::d3d8test {
namespace {

// Checks what an IDirect3D8 object reports and refuses when the headless backend supplies the
// displays. A test may first describe displays with this helper and hand them to the backend, then
// calls Make and queries the object by adapter index. The fixture owns that object, while a
// DeviceHarness, where one is used, opens its own. Each test ends by releasing the object,
// resetting the backend and comparing the live-object count with the one taken at the start.
backend::DisplayInfo Display(std::uint32_t desktopFormat, std::vector<backend::DisplayMode> modes) {
  backend::DisplayInfo d;
  d.name = "test";
  d.desktop = {1024, 768, 60, desktopFormat};
  d.modes = std::move(modes);
  return d;
}

class Direct3DTest : public ::testing::Test {
 protected:
  // Locals of a test body are already destroyed here, so only the fixture's own object is left.
  // The count must follow the release, or that object itself would show up as a leak.
  void TearDown() override {
    if (d3d) d3d->Release();
    backend::Headless().Reset();
    EXPECT_EQ(LiveObjectCount(), before);
  }
  IDirect3D8* Make() {
    d3d = Direct3DCreate8(D3D_SDK_VERSION);
    return d3d;
  }
  // Taken as the fixture is constructed, before the test body makes anything, so objects already
  // alive do not count against this test.
  long before = LiveObjectCount();
  IDirect3D8* d3d = nullptr;
};

TEST_F(Direct3DTest, OnlyTheKnownVersionIsServed) {
  EXPECT_EQ(Direct3DCreate8(121), nullptr);
}

TEST_F(Direct3DTest, AdaptersAreTheDisplaysWithTheirModes) {
  // The two displays differ in desktop format and in mode count, so an answer taken from the wrong
  // adapter shows.
  backend::Headless().SetDisplays(
      {Display(D3DFMT_X8R8G8B8, {{640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 75, D3DFMT_R5G6B5}}),
       Display(D3DFMT_R5G6B5, {{800, 600, 60, D3DFMT_R5G6B5}})});
  ASSERT_NE(Make(), nullptr);
  ASSERT_EQ(d3d->GetAdapterCount(), 2u);
  D3DDISPLAYMODE mode{};
  // The current mode comes from the desktop, not from the mode list: display 1 lists only 800x600,
  // yet a width of 1024 is expected.
  ASSERT_EQ(d3d->GetAdapterDisplayMode(1, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1024u);
  EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
  ASSERT_EQ(d3d->GetAdapterModeCount(0), 2u);
  ASSERT_EQ(d3d->EnumAdapterModes(0, 1, &mode), D3D_OK);
  EXPECT_EQ(mode.RefreshRate, 75u);
  EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
  // Two modes and two adapters make 0 and 1 the valid indices, so 2 is the first one out of range
  // in both calls.
  EXPECT_EQ(d3d->EnumAdapterModes(0, 2, &mode), D3DERR_INVALIDCALL);
  EXPECT_EQ(d3d->GetAdapterDisplayMode(2, &mode), D3DERR_INVALIDCALL);
}

TEST_F(Direct3DTest, NoDisplayMeansNoAdapter) {
  backend::Headless().SetDisplays({});
  ASSERT_NE(Make(), nullptr);
  EXPECT_EQ(d3d->GetAdapterCount(), 0u);
}

TEST_F(Direct3DTest, ReferenceDeviceCapsAndFormats) {
  ASSERT_NE(Make(), nullptr);
  D3DCAPS8 caps{};
  ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3D_OK);
  EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_REF);
  EXPECT_EQ(caps.AdapterOrdinal, 0u);
  EXPECT_TRUE(caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
  EXPECT_FALSE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_GE(caps.MaxTextureWidth, 4096u);

  struct Check {
    DWORD usage;
    D3DRESOURCETYPE type;
    D3DFORMAT format;
    bool ok;
  };
  const Check checks[] = {
      {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_L8, true},
      {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, false},
      {0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, false},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, true},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8, true},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, true},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, true},
      {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1, false},
  };
  for (const Check& c : checks) {
    // A refused format must give exactly D3DERR_NOTAVAILABLE; another failure code would not pass.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, c.usage, c.type, c.format),
              c.ok ? D3D_OK : D3DERR_NOTAVAILABLE)
        << "format " << c.format;
  }
  // A 16-bit target may be paired with a 32-bit depth format; the sizes need not agree.
  EXPECT_EQ(
      d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_REF, D3DFMT_R5G6B5, D3DFMT_R5G6B5, D3DFMT_D24S8),
      D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, FALSE),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_R8G8B8, D3DFMT_R8G8B8, FALSE),
            D3DERR_NOTAVAILABLE);
}

TEST_F(Direct3DTest, HardwareDeviceIsAbsentWhenTurnedOff) {
  d3d8::SetHardwareDeviceEnabled(false);
  ASSERT_NE(Make(), nullptr);
  for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5}) {
    // A failing HRESULT has its top bit set and so is negative: any failure passes here, while
    // Open below is held to one code.
    EXPECT_LT(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, f, f, FALSE), 0);
  }
  D3DCAPS8 caps{};
  EXPECT_LT(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), 0);
  testsupport::DeviceHarness h;
  testsupport::DeviceSpec spec;
  spec.type = D3DDEVTYPE_HAL;
  EXPECT_EQ(h.Open(spec), D3DERR_NOTAVAILABLE);
  EXPECT_EQ(h.device, nullptr);
  // The switch is not part of the d3d object, so releasing that does not undo it; later tests need
  // the choice put back.
  d3d8::ResetHardwareDeviceChoice();
}

TEST_F(Direct3DTest, CreateDeviceRefusesWhatTheDeviceCannotDo) {
  testsupport::DeviceHarness h;
  testsupport::DeviceSpec spec;
  spec.behaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
  EXPECT_EQ(h.Open(spec), D3DERR_INVALIDCALL);
  spec.behaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
  EXPECT_EQ(h.Open(spec), D3DERR_INVALIDCALL);
  spec.behaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  // The same harness opens after two refusals, and the calls below use its d3d and window.
  ASSERT_EQ(h.Open(spec), D3D_OK);

  // Zeroing leaves Windowed at FALSE, so the first call asks for a full-screen device.
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = 333;  // no such full-screen mode
  p.BackBufferHeight = 200;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  IDirect3DDevice8* device = nullptr;
  EXPECT_EQ(h.d3d->CreateDevice(0, D3DDEVTYPE_REF, h.window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &p, &device),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
  p.Windowed = TRUE;
  EXPECT_EQ(h.d3d->CreateDevice(0, D3DDEVTYPE_REF, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                                &device),
            D3DERR_INVALIDCALL);       // no window at all
  p.BackBufferFormat = D3DFMT_R5G6B5;  // not the desktop's format
  EXPECT_EQ(h.d3d->CreateDevice(0, D3DDEVTYPE_REF, h.window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &p, &device),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device, nullptr);
}

}  // namespace
}  // namespace vx::d3d8test
