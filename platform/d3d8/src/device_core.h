// The part of a device that does not draw: argument checks, state, resources,
// the swap chain's surfaces, the window, presentation, the cursor and the
// lost-device rules. A device type derives from it and draws (ClearTargets,
// DrawPrimitives, ShowFrame).
#pragma once

#include <backend/backend.h>
#include <d3d8/d3d8.h>
#include <d3d8/live_objects.h>

#include <cstdint>
#include <vector>

#include "device_provider.h"
#include "device_state.h"
#include "resources.h"

namespace vx::d3d8 {

// A draw call after its checks: every vertex and index it reads is in range.
struct DrawRequest {
  D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
  UINT primitiveCount = 0;
  const std::uint8_t* vertices = nullptr;  // vertex 0 of the stream
  UINT stride = 0;
  UINT firstVertex = 0;  // the vertices the call may use: [firstVertex, firstVertex + vertexCount)
  UINT vertexCount = 0;
  const std::uint8_t* indices = nullptr;  // at the first index; null for a non-indexed draw
  bool indices32 = false;
  UINT baseVertex = 0;  // added to every index
};

class DeviceCore : public IDirect3DDevice8, public RefCounted {
 public:
  DeviceCore(const DeviceCreation& creation);
  // Builds the swap chain for `params` and enters the window (full screen
  // when asked). Called once, right after construction.
  HRESULT Init(D3DPRESENT_PARAMETERS* params);

  // IVxUnknown
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  // IDirect3DDevice8
  HRESULT TestCooperativeLevel() override;
  HRESULT GetDirect3D(IDirect3D8** direct3d) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow,
                  const RGNDATA* dirty) override;
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** surface) override;
  HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface8* image) override;
  void SetCursorPosition(int x, int y, DWORD flags) override;
  BOOL ShowCursor(BOOL show) override;
  HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                             IDirect3DSurface8** surface) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture8** texture) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** buffer) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;
  HRESULT SetVertexShader(DWORD fvf) override;
  HRESULT GetVertexShader(DWORD* fvf) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override;

  // For resources (see device_child.h).
  void NoteHeldDefault(int delta) { heldDefault_ += delta; }

 protected:
  ~DeviceCore() override;

  // What a device type does with the pixels.
  virtual HRESULT ClearTargets(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                               float z) = 0;
  virtual HRESULT DrawPrimitives(const DrawRequest& request) = 0;
  // Hands the back buffer to the backend window.
  virtual void ShowFrame(backend::NativeWindow window, bool waitForRefresh) = 0;
  // Hands a frame held in memory to the backend window, 16-bit formats
  // widened first. `changed`, when given, holds every pixel that may differ
  // from the frame this device presented last (to whichever window).
  void PresentFromMemory(backend::NativeWindow window, const SurfaceStorage& frame,
                         bool waitForRefresh, const backend::FrameRect* changed = nullptr);

  const DeviceState& State() const { return state_; }
  Surface* BackBuffer() const { return backBuffer_; }
  DepthSurface* DepthBuffer() const { return depth_; }

 private:
  enum class Cooperation { Operational, Lost, NotReset };

  HRESULT CheckParams(D3DPRESENT_PARAMETERS* params, UINT& width, UINT& height,
                      D3DFORMAT& format) const;
  HRESULT BuildSwapChain(const D3DPRESENT_PARAMETERS& params, UINT width, UINT height,
                         D3DFORMAT format);
  void EnterWindowMode(const D3DPRESENT_PARAMETERS& params, UINT width, UINT height,
                       D3DFORMAT format);
  void UnbindAll();
  void ReleaseSwapChain();
  Cooperation UpdateCooperation();
  backend::NativeWindow Native(HWND window) const;

  IDirect3D8* direct3d_;
  AdapterInfo adapter_;
  D3DDEVTYPE type_;
  HWND focusWindow_;
  DWORD behaviorFlags_;
  D3DCAPS8 caps_;

  D3DPRESENT_PARAMETERS params_{};
  HWND deviceWindow_ = nullptr;
  bool fullscreen_ = false;
  bool inScene_ = false;
  std::vector<std::uint32_t> staging_;  // 16-bit frames widened for the backend
  bool stagingHeld_ = false;            // staging_ holds the last frame presented
  // Where the last frame went, and the backend's id for it (0: none).
  backend::NativeWindow shownWindow_ = 0;
  std::uint64_t shownFrame_ = 0;
  Cooperation cooperation_ = Cooperation::Operational;
  std::uint32_t seenDeactivations_ = 0;

  Surface* backBuffer_ = nullptr;
  DepthSurface* depth_ = nullptr;
  DeviceState state_;
  int heldDefault_ = 0;

  bool cursorSet_ = false;
  bool cursorShown_ = false;
  std::vector<std::uint32_t> cursorPixels_;
};

}  // namespace vx::d3d8
