// Device enumeration over scripted adapters: the size filter, duplicates,
// the sort order and the default mode, behaviour flags by capability, depth
// formats, the windowed start choice, packed adapters, capacities.
#include <d3d8/live_objects.h>
#include <framework/render_app.h>
#include <framework/testing.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_direct3d.h"

namespace {

using namespace vx::fake;

// Runs the framework's device enumeration against fake adapters described in a script, then checks
// both the entries left in the application and the questions it asked, which the script logs as
// text. A test fills in the script, optionally sets a minimum or a scene's answer, and enumerates.
// The application keeps packed adapters, each with its devices and their modes, plus the choice to
// start with. This class lets a test stand in for the scene's decision to accept a device; with no
// function set, the base class decides.
class EnumeratingApp : public CRenderApp {
 public:
  std::function<HRESULT(const D3DCAPS8&, DWORD, D3DFORMAT)> accept;
  HRESULT AcceptDevice(const D3DCAPS8& caps, DWORD flags, D3DFORMAT format) override {
    return accept ? accept(caps, flags, format) : CRenderApp::AcceptDevice(caps, flags, format);
  }
};

class EnumerationTest : public ::testing::Test {
 protected:
  void SetUp() override { vx::framework::testing::ResetFrameworkState(); }
  void TearDown() override { vx::framework::testing::ResetFrameworkState(); }

  // The interface exists only for the duration of the call. The entries are stored in the
  // application, so tests can read them after it has been released, and the pointer is cleared so
  // that nothing uses it later.
  HRESULT Enumerate(EnumeratingApp& app) {
    app.direct3d = CreateFakeDirect3D(script);
    const HRESULT hr = app.EnumerateDevices();
    app.direct3d->Release();
    app.direct3d = nullptr;
    return hr;
  }
  // "WxH/format" for every mode of a device entry.
  static std::vector<std::string> Modes(const DeviceEntry& device) {
    std::vector<std::string> out;
    for (UINT i = 0; i < device.modeCount; ++i) {
      const ModeEntry& m = device.modes[i];
      // The format appears as its decimal number: 20 is R8G8B8, 22 is X8R8G8B8, 23 is R5G6B5 and
      // 25 is A1R5G5B5.
      out.push_back(std::to_string(m.width) + "x" + std::to_string(m.height) + "/" +
                    std::to_string(m.format));
    }
    return out;
  }
  int CallsStartingWith(const std::string& prefix) const {
    int n = 0;
    // rfind from position 0 can match only at the very start, so this tests for a prefix without
    // searching the rest of the call.
    for (const std::string& c : script.calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  FakeScript script;
};

TEST_F(EnumerationTest, ModesAreFilteredByDistinctSizeAndFormatAndSorted) {
  FakeAdapter adapter = OrdinaryAdapter();
  // Nine modes go in and five come out. The two 1024x768 entries differ only in refresh rate and
  // count as one; 639x480 is too narrow, 800x399 too low and 320x200 both, while 640x400 lies just
  // on the limit and stays.
  adapter.modes = {Mode(1024, 768, D3DFMT_X8R8G8B8, 60), Mode(1024, 768, D3DFMT_X8R8G8B8, 75),
                   Mode(640, 400, D3DFMT_R5G6B5),        Mode(639, 480, D3DFMT_R5G6B5),
                   Mode(800, 399, D3DFMT_R5G6B5),        Mode(800, 600, D3DFMT_R5G6B5),
                   Mode(640, 480, D3DFMT_X8R8G8B8),      Mode(640, 480, D3DFMT_R5G6B5, 85),
                   Mode(320, 200, D3DFMT_X8R8G8B8)};
  script.adapters = {adapter};
  EnumeratingApp app;
  ASSERT_EQ(Enumerate(app), S_OK);
  ASSERT_EQ(app.adapterCount, 1u);
  ASSERT_EQ(app.adapters[0].deviceCount, 2u);
  // The order is by format first, with the higher number in front, then by width and then by
  // height. That is why 640x480 in format 22 comes after 800x600 in format 23.
  const std::vector<std::string> expected = {"640x400/23", "640x480/23", "800x600/23", "640x480/22",
                                             "1024x768/22"};
  EXPECT_EQ(Modes(app.adapters[0].devices[0]), expected);
  EXPECT_EQ(Modes(app.adapters[0].devices[1]), expected);
}

// Sorting comes first and decides the ties. In the second case format 20 sorts after 22 and wins
// as the last 640x480 mode. In the third both formats are 16-bit, and 25, sorted before 24, is
// taken because the first such mode ends the search. In the fourth no mode has the size, so the
// choice is index 0, which sorting has given to 800x600.
TEST_F(EnumerationTest, DefaultModeIsThe16Bit640By480OneElseTheLast640By480ElseTheFirst) {
  struct Case {
    std::vector<D3DDISPLAYMODE> modes;
    std::set<D3DFORMAT> formats;
    std::string expected;
  } cases[] = {
      {{Mode(640, 480, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_R5G6B5)},
       {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5},
       "640x480/23"},
      {{Mode(640, 480, D3DFMT_X8R8G8B8), Mode(640, 480, D3DFMT_R8G8B8)},
       {D3DFMT_X8R8G8B8, D3DFMT_R8G8B8},
       "640x480/20"},
      {{Mode(640, 480, D3DFMT_X1R5G5B5), Mode(640, 480, D3DFMT_A1R5G5B5)},
       {D3DFMT_X8R8G8B8, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5},
       "640x480/25"},
      {{Mode(1024, 768, D3DFMT_X8R8G8B8), Mode(800, 600, D3DFMT_X8R8G8B8)},
       {D3DFMT_X8R8G8B8},
       "800x600/22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    FakeAdapter adapter = OrdinaryAdapter();
    adapter.modes = c.modes;
    adapter.hal = Capable(c.formats);
    adapter.ref = Capable(c.formats);
    script.adapters = {adapter};
    EnumeratingApp app;
    ASSERT_EQ(Enumerate(app), S_OK);
    const DeviceEntry& hal = app.adapters[0].devices[0];
    // The index is checked before it is used on the list below.
    ASSERT_LT(hal.currentMode, hal.modeCount);
    EXPECT_EQ(Modes(hal)[hal.currentMode], c.expected);
  }
}

// The numbers are Direct3D creation flags: 32 is software, 64 hardware and 128 mixed vertex
// processing, and 80 is hardware plus 16 for a pure device. With hardware transform the offers go
// 80 if pure, then 64, 128 and 32, and stop at the first one accepted. Without it only 32 is
// offered. The fifth row shows the descent: 80 and 64 are refused, so 128 is stored.
TEST_F(EnumerationTest, BehaviorFlagsFollowTheCapabilitiesAndTheScenesAnswer) {
  constexpr DWORD tl = D3DDEVCAPS_HWTRANSFORMANDLIGHT, pure = D3DDEVCAPS_PUREDEVICE;
  struct Case {
    DWORD devCaps;
    std::vector<DWORD> refused;
    DWORD expected;  // 0: the format is not accepted, the device keeps no mode
    std::vector<DWORD> offered;
  } cases[] = {
      {0, {}, 32, {32}},
      {pure, {}, 32, {32}},  // a pure device without hardware T&L is not offered
      {tl, {}, 64, {64}},
      {tl | pure, {}, 80, {80}},
      {tl | pure, {80, 64}, 128, {80, 64, 128}},
      {tl, {64, 128}, 32, {64, 128, 32}},
      {0, {32}, 0, {32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "DevCaps " << std::hex << c.devCaps << " expects " << c.expected);
    FakeAdapter adapter = OrdinaryAdapter();
    adapter.hal = Capable({D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}, c.devCaps);
    // With a reference device the scene would be asked about that one as well, and its offers
    // would mix with those recorded here.
    adapter.ref = FakeDeviceType{};  // no reference device
    script.adapters = {adapter};
    EnumeratingApp app;
    std::vector<DWORD> offered;
    app.accept = [&](const D3DCAPS8& caps, DWORD flags, D3DFORMAT format) -> HRESULT {
      EXPECT_EQ(caps.DevCaps, c.devCaps);
      // The adapter takes two formats and the scene is asked for each, so one is recorded to keep
      // a single sequence.
      if (format == D3DFMT_X8R8G8B8) offered.push_back(flags);
      for (DWORD r : c.refused) {
        if (r == flags) return E_FAIL;
      }
      return S_OK;
    };
    const HRESULT hr = Enumerate(app);
    EXPECT_EQ(offered, c.offered);
    // With the single offer refused for both formats no mode remains, so there is no device entry
    // to look at.
    if (c.expected == 0) {
      EXPECT_EQ(hr, NoUsableDevice);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    const DeviceEntry& hal = app.adapters[0].devices[0];
    // The refusals depend on the flags and not on the format, so the modes share one answer.
    for (UINT i = 0; i < hal.modeCount; ++i) EXPECT_EQ(hal.modes[i].behaviorFlags, c.expected);
  }
}

TEST_F(EnumerationTest, WithoutADepthBufferNoDepthFormatIsLookedFor) {
  script.adapters = {OrdinaryAdapter()};
  // Depth buffering is left at the application's default here, unlike in the tests that set
  // useDepthBuffer.
  EnumeratingApp app;
  ASSERT_EQ(Enumerate(app), S_OK);
  const DeviceEntry& hal = app.adapters[0].devices[0];
  for (UINT i = 0; i < hal.modeCount; ++i) {
    EXPECT_EQ(hal.modes[i].depthStencilFormat, D3DFMT_UNKNOWN);
  }
  EXPECT_EQ(CallsStartingWith("CheckDeviceFormat"), 0);
  EXPECT_EQ(CallsStartingWith("CheckDepthStencilMatch"), 0);
  // The type test is a full-screen one with the format as display and back buffer.
  EXPECT_EQ(script.calls.at(1), "CheckDeviceType(0,HAL,22,22,0)");
}

// The tried list shows both the order and the stop at the first format available. Formats below
// either minimum are skipped without a question: with 16 depth bits and 1 stencil bit, D16 has no
// stencil and D15S1 has too little depth, so the first one asked about is D24S8. At 33 depth bits
// nothing qualifies and no question is asked.
TEST_F(EnumerationTest, DepthFormatsAreTriedInOrderWithinTheScenesMinimums) {
  struct Case {
    UINT depthBits, stencilBits;
    std::set<D3DFORMAT> available;
    D3DFORMAT expected;  // D3DFMT_UNKNOWN: none found
    std::vector<D3DFORMAT> tried;
  } cases[] = {
      {16, 0, {D3DFMT_D16, D3DFMT_D32}, D3DFMT_D16, {D3DFMT_D16}},
      {16,
       0,
       {D3DFMT_D32},
       D3DFMT_D32,
       {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}},
      {15, 0, {D3DFMT_D24S8}, D3DFMT_D24S8, {D3DFMT_D16, D3DFMT_D15S1, D3DFMT_D24X8, D3DFMT_D24S8}},
      {16, 1, {D3DFMT_D16, D3DFMT_D24X4S4}, D3DFMT_D24X4S4, {D3DFMT_D24S8, D3DFMT_D24X4S4}},
      {24, 8, {D3DFMT_D16, D3DFMT_D32}, D3DFMT_UNKNOWN, {D3DFMT_D24S8}},
      {32, 0, {D3DFMT_D24X8, D3DFMT_D32}, D3DFMT_D32, {D3DFMT_D32}},
      {33, 0, {D3DFMT_D32}, D3DFMT_UNKNOWN, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << c.depthBits << " stencil " << c.stencilBits);
    FakeAdapter adapter = OrdinaryAdapter();
    adapter.hal.depthFormats = c.available;
    script.adapters = {adapter};
    // The script is shared by the rows, so the calls of the row before would otherwise be counted
    // in this one.
    script.calls.clear();
    EnumeratingApp app;
    app.minDepthBits = c.depthBits;
    app.minStencilBits = c.stencilBits;
    app.direct3d = CreateFakeDirect3D(script);
    D3DFORMAT found = D3DFMT_UNKNOWN;
    // The choice is called directly and not through an enumeration, so this test creates and
    // releases the Direct3D object itself.
    const BOOL picked = app.PickDepthStencilFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, &found);
    app.direct3d->Release();
    app.direct3d = nullptr;
    EXPECT_EQ(picked != 0, c.expected != D3DFMT_UNKNOWN);
    // When nothing fits, the output keeps the value it was given above.
    EXPECT_EQ(found, c.expected);
    std::vector<D3DFORMAT> tried;
    for (const std::string& call : script.calls) {
      // The logged arguments are the adapter, device type, display format 23, usage 2 for
      // depth-stencil and resource type 1 for a surface. This prefix is 31 characters long, so the
      // rest of the call starts with the depth format's number, and stoul stops at the character
      // after it.
      if (call.rfind("CheckDeviceFormat(0,HAL,23,2,1,", 0) == 0) {
        tried.push_back(static_cast<D3DFORMAT>(std::stoul(call.substr(31))));
      }
    }
    EXPECT_EQ(tried, c.tried);
  }
}

// A depth format has to pass two questions, whether it exists and whether it goes with the render
// target. Here the second fails for 16-bit colour, so those modes are dropped, while the 32-bit
// ones get D16, the first format in the order.
TEST_F(EnumerationTest, TheMatchCheckPairsTheAdapterFormatWithItselfAsRenderTarget) {
  FakeAdapter adapter = OrdinaryAdapter();
  adapter.hal.depthMismatchWith = {D3DFMT_R5G6B5};  // no depth buffer goes with 16-bit
  script.adapters = {adapter};
  EnumeratingApp app;
  app.useDepthBuffer = 1;
  ASSERT_EQ(Enumerate(app), S_OK);
  const DeviceEntry& hal = app.adapters[0].devices[0];
  const std::vector<std::string> expected = {"640x480/22", "800x600/22", "1024x768/22"};
  EXPECT_EQ(Modes(hal), expected);
  for (UINT i = 0; i < hal.modeCount; ++i) EXPECT_EQ(hal.modes[i].depthStencilFormat, D3DFMT_D16);
  EXPECT_TRUE(hal.windowed);
  // A failed match does not end the search; the next format that the adapter offers is tried
  // before the colour format is given up.
  EXPECT_EQ(CallsStartingWith("CheckDepthStencilMatch(0,HAL,23,23,"), 2);  // D16, D24S8
}

TEST_F(EnumerationTest, ADesktopFormatWithoutDepthBufferMakesNoDeviceWindowed) {
  FakeAdapter adapter = OrdinaryAdapter();
  adapter.hal.depthMismatchWith = {D3DFMT_X8R8G8B8};
  // The reference device gets the same restriction, otherwise it could still be chosen for
  // windowed rendering and the result would be S_OK.
  adapter.ref.depthMismatchWith = {D3DFMT_X8R8G8B8};
  script.adapters = {adapter};
  EnumeratingApp app;
  app.useDepthBuffer = 1;
  // The adapter stays listed although the call fails, so a failure code here does not mean that
  // the lists are empty.
  EXPECT_EQ(Enumerate(app), DesktopModeUnsupported);
  // The 16-bit modes are still there, only windowed rendering is not.
  ASSERT_EQ(app.adapterCount, 1u);
  EXPECT_EQ(app.adapters[0].devices[0].modeCount, 2u);
  EXPECT_FALSE(app.adapters[0].devices[0].windowed);
}

// Adapters are searched in order and, within each, its devices in order. In the second case
// hardware cannot render in a window, so device 1 of adapter 0 is taken even though the second
// adapter's hardware could. The second adapter's turn comes only when both devices of the first
// cannot.
TEST_F(EnumerationTest, TheStartChoiceIsTheFirstDeviceThatCanRenderWindowed) {
  struct Case {
    const char* name;
    bool halWindows, refWindows, secondAdapterWindows;
    HRESULT result;
    UINT adapter, device;
  } cases[] = {
      {"hardware first", true, true, true, S_OK, 0, 0},
      {"reference when the hardware cannot", false, true, true, S_OK, 0, 1},
      {"second adapter", false, false, true, S_OK, 1, 0},
      {"none", false, false, false, DesktopModeUnsupported, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAdapter first = OrdinaryAdapter();
    first.hal.caps.Caps2 = c.halWindows ? D3DCAPS2_CANRENDERWINDOWED : 0;
    first.ref.caps.Caps2 = c.refWindows ? D3DCAPS2_CANRENDERWINDOWED : 0;
    FakeAdapter second = OrdinaryAdapter();
    second.hal.caps.Caps2 = c.secondAdapterWindows ? D3DCAPS2_CANRENDERWINDOWED : 0;
    // The second adapter's reference device is kept out, so its hardware is the one possible
    // choice there.
    second.ref.caps.Caps2 = 0;
    script.adapters = {first, second};
    EnumeratingApp app;
    EXPECT_EQ(Enumerate(app), c.result);
    EXPECT_EQ(app.adapterCount, 2u);
    // With no windowed device there is no start choice to compare, though both adapters have been
    // listed.
    if (c.result != S_OK) continue;
    EXPECT_EQ(app.currentAdapter, c.adapter);
    EXPECT_EQ(app.adapters[c.adapter].currentDevice, c.device);
    EXPECT_TRUE(app.windowed);
  }
}

TEST_F(EnumerationTest, ADesktopFormatNoDeviceTakesGivesDesktopModeUnsupported) {
  FakeAdapter adapter = OrdinaryAdapter();
  // A palette format is not among those the devices accept, so neither can draw on this desktop.
  adapter.desktop = Mode(1024, 768, D3DFMT_P8);
  script.adapters = {adapter};
  EnumeratingApp app;
  EXPECT_EQ(Enumerate(app), DesktopModeUnsupported);
  EXPECT_EQ(app.adapterCount, 1u);  // full-screen modes exist all the same
}

TEST_F(EnumerationTest, NoAdapterOrNoWorkingDeviceGivesNoUsableDevice) {
  // The script has no adapters at this point. The second half has two, but their device types
  // support nothing, and the outcome is the same.
  EnumeratingApp none;
  EXPECT_EQ(Enumerate(none), NoUsableDevice);
  FakeAdapter dead = OrdinaryAdapter();
  dead.hal = FakeDeviceType{};
  dead.ref = FakeDeviceType{};
  script.adapters = {dead, dead};
  EnumeratingApp app;
  EXPECT_EQ(Enumerate(app), NoUsableDevice);
  EXPECT_EQ(app.adapterCount, 0u);
}

// Adapters 0 and 2 have no working device and leave no gap: ordinals 1 and 3 are stored at indexes
// 0 and 1. Code that goes back to Direct3D therefore needs the ordinal kept in the caps and not
// the index. The devices are packed too, so the reference device of the last adapter sits at index
// 0.
TEST_F(EnumerationTest, AdaptersArePackedAndKeepTheirOrdinals) {
  FakeAdapter dead = OrdinaryAdapter();
  dead.hal = FakeDeviceType{};
  dead.ref = FakeDeviceType{};
  FakeAdapter onlyReference = OrdinaryAdapter();
  onlyReference.hal = FakeDeviceType{};
  script.adapters = {dead, OrdinaryAdapter(), dead, onlyReference};
  EnumeratingApp app;
  ASSERT_EQ(Enumerate(app), S_OK);
  ASSERT_EQ(app.adapterCount, 2u);
  EXPECT_EQ(app.adapters[0].deviceCount, 2u);
  EXPECT_EQ(app.adapters[0].devices[0].deviceType, D3DDEVTYPE_HAL);
  EXPECT_EQ(app.adapters[0].devices[0].caps.AdapterOrdinal, 1u);
  EXPECT_EQ(app.adapters[0].devices[1].deviceType, D3DDEVTYPE_REF);
  ASSERT_EQ(app.adapters[1].deviceCount, 1u);
  EXPECT_EQ(app.adapters[1].devices[0].deviceType, D3DDEVTYPE_REF);
  EXPECT_EQ(app.adapters[1].devices[0].caps.AdapterOrdinal, 3u);
  EXPECT_EQ(app.currentAdapter, 0u);
}

TEST_F(EnumerationTest, WhatExceedsTheCapacitiesIsIgnored) {
  // 12 adapters; 130 distinct sizes; 25 formats, all accepted.
  std::set<D3DFORMAT> formats;
  FakeAdapter big;
  big.desktop = Mode(1024, 768, D3DFMT_X8R8G8B8);
  // The widths run from 640 to 769, all in the desktop's format, so these modes alone overrun the
  // mode list before the other 25 formats are reached.
  for (UINT i = 0; i < 130; ++i) big.modes.push_back(Mode(640 + i, 480, D3DFMT_X8R8G8B8));
  for (UINT f = 0; f < 25; ++f) {
    const auto format = static_cast<D3DFORMAT>(200 + f);
    formats.insert(format);
    big.modes.push_back(Mode(2000, 2000, format));
  }
  formats.insert(D3DFMT_X8R8G8B8);
  big.hal = Capable(formats);
  big.ref = Capable(formats);
  // Twelve equal adapters are more than the list holds. The calls below show adapter 9 being asked
  // and adapter 10 not.
  script.adapters.assign(12, big);
  EnumeratingApp app;
  ASSERT_EQ(Enumerate(app), S_OK);
  EXPECT_EQ(app.adapterCount, MaxAdapters);
  // No adapter was skipped here, so index and ordinal agree.
  for (UINT a = 0; a < app.adapterCount; ++a) {
    const DeviceEntry& hal = app.adapters[a].devices[0];
    EXPECT_EQ(hal.modeCount, 100u);  // the first 100 distinct modes met
    EXPECT_EQ(hal.caps.AdapterOrdinal, a);
  }
  // The desktop format and the first 19 others met; here the mode list was
  // full before any other format came.
  EXPECT_EQ(CallsStartingWith("CheckDeviceType(0,HAL,"), 1);
  EXPECT_EQ(CallsStartingWith("CheckDeviceType(9,REF,"), 1);
  EXPECT_EQ(CallsStartingWith("CheckDeviceType(10,"), 0);
}

// The limit of twenty includes the desktop's format, although none of the listed modes uses it.
// That leaves 19 places for formats 200 to 218, and the modes in 219 to 224 are dropped.
TEST_F(EnumerationTest, DistinctFormatsStopAtTwentyWithTheDesktopFormatFirst) {
  std::set<D3DFORMAT> formats = {D3DFMT_X8R8G8B8};
  FakeAdapter adapter;
  adapter.desktop = Mode(1024, 768, D3DFMT_X8R8G8B8);
  for (UINT f = 0; f < 25; ++f) {
    const auto format = static_cast<D3DFORMAT>(200 + f);
    formats.insert(format);
    adapter.modes.push_back(Mode(800, 600, format));
  }
  adapter.hal = Capable(formats);
  // Without a reference device, the type tests counted below belong to the hardware device.
  adapter.ref = FakeDeviceType{};
  script.adapters = {adapter};
  EnumeratingApp app;
  ASSERT_EQ(Enumerate(app), S_OK);
  EXPECT_EQ(app.adapters[0].devices[0].modeCount, 19u);  // formats 200..218
  EXPECT_EQ(script.calls.at(1), "CheckDeviceType(0,HAL,22,22,0)");
  // Each distinct format is tested once: the desktop's and the 19 others.
  EXPECT_EQ(CallsStartingWith("CheckDeviceType(0,HAL,"), 20);
  // The modes have the same size, so the format alone sorts them and the highest number kept comes
  // first.
  EXPECT_EQ(app.adapters[0].devices[0].modes[0].format, static_cast<D3DFORMAT>(218));
}

}  // namespace
