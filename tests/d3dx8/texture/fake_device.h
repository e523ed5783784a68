// A small device for the texture tests: the capabilities and formats are
// chosen by the test, textures keep their levels in memory, and everything
// texture creation does not call fails.
#pragma once

#include <d3d8/d3d8.h>
#include <d3d8/live_objects.h>

#include <cstdint>
#include <set>
#include <vector>

namespace vx::d3dx::testing {

// Declares a device whose abilities and creation result are public fields for a test to set, and a
// texture whose stored levels are open to inspection. One object plays both the device and the
// IDirect3D8 behind it, so code that goes from one to the other meets the same caps and formats.
// The usual path is to read the caps, check a format, create a texture, then lock and unlock its
// levels. Afterwards the test looks at the recorded request, the lock count and the bytes.
struct FakeLevel {
  UINT width = 0;
  UINT height = 0;
  // Bytes from one row to the next; for a DXT format that is a row of 4x4 blocks.
  INT pitch = 0;
  // LockRect hands out a pointer into this vector, so resizing it during a lock would leave that
  // pointer dangling.
  std::vector<std::uint8_t> bytes;
};

// Keeps no link to the device that created it: GetDevice fails, and the texture's lifetime rests
// on its own reference count.
class FakeTexture final : public RefCounted, public IDirect3DTexture8 {
 public:
  // The level count is taken literally, so 0 would give a texture without levels. CreateTexture
  // turns 0 into the full chain before it gets here.
  FakeTexture(UINT width, UINT height, UINT levels, D3DFORMAT format, D3DPOOL pool);
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT GetDevice(IDirect3DDevice8**) override { return D3DERR_INVALIDCALL; }
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels.size()); }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT, IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  // The levels are laid out for this format at construction and Texel works out its offsets from
  // it, so changing it later would make Texel read the wrong bytes.
  D3DFORMAT format;
  D3DPOOL pool;
  std::vector<FakeLevel> levels;
  // Locks minus unlocks, counted over all levels together. It is back at 0 once as many unlocks as
  // locks have succeeded, which a test can check after the code under test returns.
  int locked = 0;

  // Pixel (x, y) of a level as stored (up to 4 bytes, little-endian).
  std::uint32_t Texel(UINT level, UINT x, UINT y) const;
};

// Both interfaces declare AddRef and Release, and the single override of each serves both. A
// reference taken through one interface therefore keeps the whole object alive for the other.
class FakeDevice final : public RefCounted, public IDirect3DDevice8, public IDirect3D8 {
 public:
  FakeDevice();

  // Filled in by the constructor and open to change by a test. Both GetDeviceCaps overloads copy
  // it out as it stands at the time of the call.
  D3DCAPS8 caps{};
  // CheckDeviceFormat and CreateTexture both look in this set, so adding a format makes it
  // reported and creatable at once.
  std::set<D3DFORMAT> formats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
  // Clearing this makes GetDirect3D fail, for testing code that cannot get from the device to its
  // IDirect3D8.
  bool withDirect3D = true;
  // CreateTexture returns a failure code set here before it checks its arguments, and makes no
  // texture. A success code changes nothing.
  HRESULT createResult = D3D_OK;
  // What the last CreateTexture was asked for.
  UINT lastWidth = 0, lastHeight = 0, lastLevels = 0;
  // This group is written before any check, so a refused request shows up too. lastLevels keeps
  // the raw argument, such as 0 for a full chain.
  D3DFORMAT lastFormat = D3DFMT_UNKNOWN;
  D3DPOOL lastPool = D3DPOOL_DEFAULT;

  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  // IDirect3DDevice8
  HRESULT TestCooperativeLevel() override { return D3D_OK; }
  HRESULT GetDirect3D(IDirect3D8** out) override;
  HRESULT GetDeviceCaps(D3DCAPS8* out) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS*) override { return D3DERR_INVALIDCALL; }
  HRESULT Present(const RECT*, const RECT*, HWND, const RGNDATA*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT GetBackBuffer(UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT GetDepthStencilSurface(IDirect3DSurface8**) override { return D3DERR_INVALIDCALL; }
  HRESULT SetCursorProperties(UINT, UINT, IDirect3DSurface8*) override {
    return D3DERR_INVALIDCALL;
  }
  void SetCursorPosition(int, int, DWORD) override {}
  BOOL ShowCursor(BOOL) override { return FALSE; }
  HRESULT CreateImageSurface(UINT, UINT, D3DFORMAT, IDirect3DSurface8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture8** texture) override;
  HRESULT CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer8**) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT BeginScene() override { return D3DERR_INVALIDCALL; }
  HRESULT EndScene() override { return D3DERR_INVALIDCALL; }
  HRESULT Clear(DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE, D3DMATRIX*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetViewport(const D3DVIEWPORT8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetViewport(D3DVIEWPORT8*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetMaterial(const D3DMATERIAL8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetMaterial(D3DMATERIAL8*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetRenderState(D3DRENDERSTATETYPE, DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetTexture(DWORD, IDirect3DBaseTexture8**) override { return D3DERR_INVALIDCALL; }
  HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT GetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT SetVertexShader(DWORD) override { return D3DERR_INVALIDCALL; }
  HRESULT GetVertexShader(DWORD*) override { return D3DERR_INVALIDCALL; }
  HRESULT SetStreamSource(UINT, IDirect3DVertexBuffer8*, UINT) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT SetIndices(IDirect3DIndexBuffer8*, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) override { return D3DERR_INVALIDCALL; }
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, UINT, UINT, UINT, UINT) override {
    return D3DERR_INVALIDCALL;
  }

  // IDirect3D8
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* mode) override {
    return GetDisplayMode(mode);
  }
  // No modes are listed, so EnumAdapterModes has no valid index and fails for whatever it is
  // given.
  UINT GetAdapterModeCount(UINT) override { return 0; }
  HRESULT EnumAdapterModes(UINT, UINT, D3DDISPLAYMODE*) override { return D3DERR_INVALIDCALL; }
  HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS8* out) override { return GetDeviceCaps(out); }
  HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, BOOL) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                       IDirect3DDevice8**) override {
    return D3DERR_INVALIDCALL;
  }
};

}  // namespace vx::d3dx::testing
