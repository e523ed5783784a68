// A scripted Direct3D object for the framework's tests: adapters with chosen
// desktop modes, mode lists, capabilities and format answers for a hardware
// and a reference device type, and devices whose cooperative level, reset and
// creation can be made to fail. Every object counts as a live object.
#pragma once

#include <d3d8/d3d8.h>
#include <d3d8/live_objects.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vx::fake {

struct FakeDeviceType {
  D3DCAPS8 caps{};                        // DeviceType and AdapterOrdinal are filled in
  std::set<D3DFORMAT> displayFormats;     // formats that pass the full-screen type test
  std::set<D3DFORMAT> depthFormats;       // depth/stencil formats that pass both checks
  std::set<D3DFORMAT> depthMismatchWith;  // render-target formats that no depth format matches
  HRESULT createResult = D3D_OK;          // what CreateDevice answers
};

struct FakeAdapter {
  D3DDISPLAYMODE desktop{640, 480, 60, D3DFMT_X8R8G8B8};
  std::vector<D3DDISPLAYMODE> modes;
  FakeDeviceType hal;
  FakeDeviceType ref;
};

// What the devices do, and what they were asked; shared by the object and
// every device it creates, and kept after they are gone.
struct DeviceScript {
  std::deque<HRESULT> cooperativeLevels;  // popped per call; D3D_OK when empty
  HRESULT resetResult = D3D_OK;
  HRESULT imageSurfaceResult = D3D_OK;
  HRESULT cursorPropertiesResult = D3D_OK;

  std::vector<std::string> calls;  // CreateDevice, Reset, Present, ShowCursor, ...
  std::vector<D3DPRESENT_PARAMETERS> createParams;
  std::vector<D3DDEVTYPE> createTypes;
  std::vector<DWORD> createBehaviors;
  std::vector<UINT> createAdapters;
  std::vector<D3DPRESENT_PARAMETERS> resetParams;
  int presents = 0;
  int imageSurfacesCreated = 0;
  // The image and hot spot of the last SetCursorProperties, rows top-down.
  std::vector<std::uint32_t> cursorPixels;
  UINT cursorWidth = 0, cursorHeight = 0, cursorHotX = 0, cursorHotY = 0;
  bool cursorShown = false;
};

struct FakeScript {
  std::vector<FakeAdapter> adapters;
  HRESULT adapterDisplayModeResult = D3D_OK;
  int displayModeAnswersBeforeFailure = -1;  // fail every later call; -1: never
  std::vector<std::string> calls;            // the Direct3D object's calls, in order
  DeviceScript device;
};

// A surface in memory with a padded pitch, so that rows are found by pitch.
class FakeSurface final : public IDirect3DSurface8, public RefCounted {
 public:
  FakeSurface(UINT width, UINT height, D3DFORMAT format);
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  // Pixels of row `y`, `width` of them.
  const std::uint32_t* Row(UINT y) const;
  UINT width;
  UINT height;

 private:
  D3DFORMAT format_;
  UINT pitchPixels_;
  std::vector<std::uint32_t> pixels_;
};

// Makes the scripted object; the script must outlive it and its devices.
IDirect3D8* CreateFakeDirect3D(FakeScript& script);

// A device on its own (for the cursor tests), with the script's answers.
IDirect3DDevice8* CreateFakeDevice(DeviceScript& script, UINT backBufferWidth,
                                   UINT backBufferHeight);

// Shorthands for scripts.
D3DDISPLAYMODE Mode(UINT width, UINT height, D3DFORMAT format, UINT refresh = 60);
// A device type that accepts `formats` full screen, D16 and D24S8 depth
// buffers, and can render windowed, with the given DevCaps.
FakeDeviceType Capable(std::set<D3DFORMAT> formats, DWORD devCaps = 0, bool canWindow = true);
// An adapter whose hardware device takes its desktop format and R5G6B5, and
// whose reference device takes the same.
FakeAdapter OrdinaryAdapter();

}  // namespace vx::fake
