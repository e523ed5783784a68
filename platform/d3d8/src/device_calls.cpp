// Device calls that check arguments and keep state: scenes, transforms,
// states, bindings, resource creation and the checks of every draw.
#include <algorithm>
#include <new>

#include "device_core.h"
#include "fault_injection.h"
#include "formats.h"
#include "vertex_format.h"

namespace vx::d3d8 {
namespace {

// Maps a transform type to its matrix inside `state`, or null for a type the device does not keep.
// SetTransform and GetTransform both go through it, so they accept the same types. Texture types
// index by their distance from D3DTS_TEXTURE0: D3DTS_TEXTURE3 gives textureTransforms[3].
D3DMATRIX* TransformSlot(DeviceState& state, D3DTRANSFORMSTATETYPE type) {
  switch (type) {
    case D3DTS_WORLD:
      return &state.world;
    case D3DTS_VIEW:
      return &state.view;
    case D3DTS_PROJECTION:
      return &state.projection;
    default:
      if (type >= D3DTS_TEXTURE0 && type <= D3DTS_TEXTURE7) {
        return &state.textureTransforms[type - D3DTS_TEXTURE0];
      }
      return nullptr;
  }
}

// Swaps the object in a binding slot; null empties it. The new object is bound before the old one
// is unbound. Setting the object already there does nothing, so each Bind made here is matched by
// one Unbind when the slot next changes through here.
template <class T>
void Rebind(T*& slot, T* object) {
  if (slot == object) return;
  if (object) object->Bind();
  if (slot) slot->Unbind();
  slot = object;
}

// Vertices a primitive list of `count` primitives reads; 0 for an unknown type
// or a count beyond what the device draws in one call.
UINT VerticesFor(D3DPRIMITIVETYPE type, UINT count, DWORD maxPrimitives) {
  // The cap is applied before the multiplications below, so they work on bounded counts only. Ten
  // primitives read 30 vertices as a triangle list, 12 as a strip or fan, and 11 as a line strip.
  if (count == 0 || count > maxPrimitives) return 0;
  switch (type) {
    case D3DPT_POINTLIST:
      return count;
    case D3DPT_LINELIST:
      return count * 2;
    case D3DPT_LINESTRIP:
      return count + 1;
    case D3DPT_TRIANGLELIST:
      return count * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
      return count + 2;
    default:
      return 0;
  }
}

}  // namespace

// Scenes do not nest: a second BeginScene without EndScene fails and leaves the first one open.
// The draw calls test inScene_; Clear and the state setters work outside a scene too.
HRESULT DeviceCore::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT DeviceCore::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

HRESULT DeviceCore::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) {
  (void)stencil;
  // A count without rectangles and unknown flag bits are both refused. Rectangles with a count of
  // 0 pass.
  if ((count > 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
    return D3DERR_INVALIDCALL;
  }
  // Must come before the stencil test below, which reads depth_ without checking it for null.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && StencilBits(depth_->Format()) == 0) return D3DERR_INVALIDCALL;
  if (cooperation_ != Cooperation::Operational) return D3D_OK;  // a lost device draws nothing
  // Depth outside 0 to 1 is not an error but is pulled to the nearer end: 1.5 clears to 1.0.
  return ClearTargets(count, rects, flags, color, std::clamp(z, 0.0f, 1.0f));
}

HRESULT DeviceCore::SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix) {
  D3DMATRIX* slot = TransformSlot(state_, type);
  if (!slot || !matrix) return D3DERR_INVALIDCALL;
  *slot = *matrix;
  return D3D_OK;
}

HRESULT DeviceCore::GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) {
  D3DMATRIX* slot = TransformSlot(state_, type);
  if (!slot || !matrix) return D3DERR_INVALIDCALL;
  *matrix = *slot;
  return D3D_OK;
}

HRESULT DeviceCore::SetViewport(const D3DVIEWPORT8* viewport) {
  if (!viewport || !backBuffer_) return D3DERR_INVALIDCALL;
  // Summed in 64 bits, since X and Width are 32-bit: X = 0xFFFFFFF0 with Width = 0x20 would wrap
  // to 0x10 and seem to fit. A right or bottom edge equal to the back buffer's size is allowed.
  const std::uint64_t right = std::uint64_t{viewport->X} + viewport->Width;
  const std::uint64_t bottom = std::uint64_t{viewport->Y} + viewport->Height;
  if (viewport->Width == 0 || viewport->Height == 0 || right > backBuffer_->Storage().Width() ||
      bottom > backBuffer_->Storage().Height() ||
      !(viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f) ||
      !(viewport->MaxZ >= 0.0f && viewport->MaxZ <= 1.0f)) {
    return D3DERR_INVALIDCALL;
  }
  state_.viewport = *viewport;
  return D3D_OK;
}

HRESULT DeviceCore::GetViewport(D3DVIEWPORT8* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = state_.viewport;
  return D3D_OK;
}

HRESULT DeviceCore::SetMaterial(const D3DMATERIAL8* material) {
  if (!material) return D3DERR_INVALIDCALL;
  state_.material = *material;
  return D3D_OK;
}

HRESULT DeviceCore::GetMaterial(D3DMATERIAL8* material) {
  if (!material) return D3DERR_INVALIDCALL;
  *material = state_.material;
  return D3D_OK;
}

// Only the index is checked; the value is stored as given. The cast to unsigned turns a negative
// type into a huge one, so a single comparison guards both ends of the array.
HRESULT DeviceCore::SetRenderState(D3DRENDERSTATETYPE type, DWORD value) {
  if (static_cast<DWORD>(type) >= VX_RENDERSTATE_COUNT) return D3DERR_INVALIDCALL;
  state_.renderStates[type] = value;
  return D3D_OK;
}

HRESULT DeviceCore::GetRenderState(D3DRENDERSTATETYPE type, DWORD* value) {
  if (static_cast<DWORD>(type) >= VX_RENDERSTATE_COUNT || !value) return D3DERR_INVALIDCALL;
  *value = state_.renderStates[type];
  return D3D_OK;
}

HRESULT DeviceCore::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
  if (stage >= VX_TEXTURE_STAGES) return D3DERR_INVALIDCALL;
  Texture* t = nullptr;
  if (texture) {
    // The cast yields null for an object that is not this implementation's Texture, and the owner
    // test turns away textures of another device. Either way the stage keeps what it had.
    t = dynamic_cast<Texture*>(texture);
    if (!t || t->Owner() != this) return D3DERR_INVALIDCALL;
  }
  Rebind(state_.textures[stage], t);
  return D3D_OK;
}

HRESULT DeviceCore::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
  if (stage >= VX_TEXTURE_STAGES || !texture) return D3DERR_INVALIDCALL;
  *texture = state_.textures[stage];
  // The caller gets a reference of its own and must release it. An empty stage gives null and
  // still succeeds.
  if (*texture) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT DeviceCore::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= VX_TEXTURE_STAGES || static_cast<DWORD>(type) >= VX_TEXTURESTAGESTATE_COUNT) {
    return D3DERR_INVALIDCALL;
  }
  state_.stageStates[stage][type] = value;
  return D3D_OK;
}

HRESULT DeviceCore::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (stage >= VX_TEXTURE_STAGES || static_cast<DWORD>(type) >= VX_TEXTURESTAGESTATE_COUNT ||
      !value) {
    return D3DERR_INVALIDCALL;
  }
  *value = state_.stageStates[stage][type];
  return D3D_OK;
}

// Takes vertex format codes only. The draws parse state_.fvf again without looking at `valid`, so
// they rely on this check.
HRESULT DeviceCore::SetVertexShader(DWORD fvf) {
  if (!VertexLayout::Parse(fvf).valid) return D3DERR_INVALIDCALL;
  state_.fvf = fvf;
  return D3D_OK;
}

HRESULT DeviceCore::GetVertexShader(DWORD* fvf) {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = state_.fvf;
  return D3D_OK;
}

// The stride is not compared with the vertex format here, because either may be set first; each
// draw compares them. Unbinding the buffer also resets the stride to 0.
HRESULT DeviceCore::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) {
  if (stream != 0) return D3DERR_INVALIDCALL;
  VertexBuffer* vb = nullptr;
  if (buffer) {
    vb = dynamic_cast<VertexBuffer*>(buffer);
    if (!vb || vb->Owner() != this) return D3DERR_INVALIDCALL;
  }
  Rebind(state_.stream, vb);
  state_.streamStride = vb ? stride : 0;
  return D3D_OK;
}

// The base index is stored with the buffer and takes effect in DrawIndexedPrimitive, which adds it
// to minIndex. It is kept even when `buffer` is null.
HRESULT DeviceCore::SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) {
  IndexBuffer* ib = nullptr;
  if (buffer) {
    ib = dynamic_cast<IndexBuffer*>(buffer);
    if (!ib || ib->Owner() != this) return D3DERR_INVALIDCALL;
  }
  Rebind(state_.indices, ib);
  state_.baseVertexIndex = baseVertexIndex;
  return D3D_OK;
}

HRESULT DeviceCore::CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                                       IDirect3DSurface8** surface) {
  // The result is nulled before the other checks, so a failure further down never leaves a stale
  // pointer with the caller. The other Create calls do the same.
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (BytesPerPixel(format) == 0 || width == 0 || height == 0) return D3DERR_INVALIDCALL;
  // Comes after the argument checks: a bad call reports D3DERR_INVALIDCALL even when a fault is
  // set to be injected.
  if (HRESULT hr = InjectedFault(testing::DeviceCall::CreateResource); FAILED(hr)) return hr;
  auto* s = new (std::nothrow) Surface(this, D3DPOOL_SYSTEMMEM, true);
  if (!s) return E_OUTOFMEMORY;
  HRESULT hr = s->Init(width, height, format, 0);
  if (FAILED(hr)) {
    // The half-made object is given up through its reference count, like any other COM object, and
    // `surface` stays null.
    s->Release();
    return hr;
  }
  *surface = s;
  return D3D_OK;
}

HRESULT DeviceCore::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // The comparison refuses pools past D3DPOOL_SYSTEMMEM, such as D3DPOOL_SCRATCH. D3DUSAGE_DYNAMIC
  // is the one usage bit allowed, so render target textures are refused. The level count is left
  // to Init.
  if (pool > D3DPOOL_SYSTEMMEM || (usage & ~(D3DUSAGE_DYNAMIC)) != 0 ||
      width > caps_.MaxTextureWidth || height > caps_.MaxTextureHeight) {
    return D3DERR_INVALIDCALL;
  }
  if (!IsTextureFormat(format)) return D3DERR_INVALIDCALL;
  if (HRESULT hr = InjectedFault(testing::DeviceCall::CreateResource); FAILED(hr)) return hr;
  auto* t = new (std::nothrow) Texture(this, pool);
  if (!t) return E_OUTOFMEMORY;
  HRESULT hr = t->Init(width, height, levels, usage, format);
  if (FAILED(hr)) {
    t->Release();
    return hr;
  }
  *texture = t;
  return D3D_OK;
}

HRESULT DeviceCore::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (pool > D3DPOOL_SYSTEMMEM || length == 0) return D3DERR_INVALIDCALL;
  // A format of 0 means the buffer is not tied to one, and any length above 0 will do. Otherwise
  // at least one whole vertex must fit.
  if (fvf != 0) {
    VertexLayout layout = VertexLayout::Parse(fvf);
    if (!layout.valid || length < layout.size) return D3DERR_INVALIDCALL;
  }
  if (HRESULT hr = InjectedFault(testing::DeviceCall::CreateResource); FAILED(hr)) return hr;
  auto* b = new (std::nothrow) VertexBuffer(this, pool, usage, fvf);
  if (!b) return E_OUTOFMEMORY;
  HRESULT hr = b->InitBytes(length);
  if (FAILED(hr)) {
    b->Release();
    return hr;
  }
  *buffer = b;
  return D3D_OK;
}

HRESULT DeviceCore::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  if (pool > D3DPOOL_SYSTEMMEM || length == 0 ||
      (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)) {
    return D3DERR_INVALIDCALL;
  }
  if (HRESULT hr = InjectedFault(testing::DeviceCall::CreateResource); FAILED(hr)) return hr;
  auto* b = new (std::nothrow) IndexBuffer(this, pool, usage, format);
  if (!b) return E_OUTOFMEMORY;
  HRESULT hr = b->InitBytes(length);
  if (FAILED(hr)) {
    b->Release();
    return hr;
  }
  *buffer = b;
  return D3D_OK;
}

HRESULT DeviceCore::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  // 0 stands for an unknown type, no primitives or too many, and is refused on the next line. From
  // there `used` is at least 1, so `end - 1` below cannot go under zero.
  const UINT used = VerticesFor(type, primitiveCount, caps_.MaxPrimitiveCount);
  if (!inScene_ || used == 0 || !state_.stream || state_.fvf == 0) return D3DERR_INVALIDCALL;
  const VertexLayout layout = VertexLayout::Parse(state_.fvf);
  const UINT stride = state_.streamStride;
  if (stride < layout.size) return D3DERR_INVALIDCALL;
  const std::uint64_t end = std::uint64_t{startVertex} + used;
  // The last vertex needs only its own bytes, not a full stride. Three vertices from 0 with stride
  // 32 and a 24-byte layout need 2 * 32 + 24 = 88 bytes, not 96.
  if ((end - 1) * stride + layout.size > state_.stream->Length()) return D3DERR_INVALIDCALL;
  // Tested after the arguments, so a wrong call fails on a lost device as well, while a correct
  // one succeeds without drawing.
  if (cooperation_ != Cooperation::Operational) return D3D_OK;
  DrawRequest request;
  request.type = type;
  request.primitiveCount = primitiveCount;
  // Points at the start of the buffer; startVertex is not added here but travels as firstVertex.
  request.vertices = state_.stream->Data();
  request.stride = stride;
  request.firstVertex = startVertex;
  request.vertexCount = used;
  return DrawPrimitives(request);
}

HRESULT DeviceCore::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                         UINT startIndex, UINT primitiveCount) {
  const UINT used = VerticesFor(type, primitiveCount, caps_.MaxPrimitiveCount);
  if (!inScene_ || used == 0 || numVertices == 0 || !state_.stream || !state_.indices ||
      state_.fvf == 0) {
    return D3DERR_INVALIDCALL;
  }
  const VertexLayout layout = VertexLayout::Parse(state_.fvf);
  const UINT stride = state_.streamStride;
  if (stride < layout.size) return D3DERR_INVALIDCALL;
  // The vertices the caller declares, base included: base 100, minIndex 4 and numVertices 8 give
  // 104 to 111. numVertices was found nonzero above, so `last` is never below `first`.
  const std::uint64_t first = std::uint64_t{state_.baseVertexIndex} + minIndex;
  const std::uint64_t last = first + numVertices - 1;
  if (last * stride + layout.size > state_.stream->Length()) return D3DERR_INVALIDCALL;
  const bool wide = state_.indices->Format() == D3DFMT_INDEX32;
  const std::uint64_t indexBytes = wide ? 4 : 2;
  // Here `used` counts indices, not vertices. Ten listed triangles from startIndex 6 with 16-bit
  // indices need (6 + 30) * 2 = 72 bytes.
  if ((std::uint64_t{startIndex} + used) * indexBytes > state_.indices->Length()) {
    return D3DERR_INVALIDCALL;
  }
  if (cooperation_ != Cooperation::Operational) return D3D_OK;
  DrawRequest request;
  request.type = type;
  request.primitiveCount = primitiveCount;
  request.vertices = state_.stream->Data();
  request.stride = stride;
  request.firstVertex = static_cast<UINT>(first);
  request.vertexCount = numVertices;
  // Unlike the vertex pointer, this one is already moved to the first index used, so startIndex is
  // not passed on. firstVertex contains the base, but the indices in the buffer do not, which is
  // why baseVertex goes along.
  request.indices = state_.indices->Data() + startIndex * indexBytes;
  request.indices32 = wide;
  request.baseVertex = state_.baseVertexIndex;
  return DrawPrimitives(request);
}

}  // namespace vx::d3d8
