// The reference device drawing the mirror's kind of frame at 1920x1080: a
// sphere of 16,128 triangles with per-vertex normals, sphere-mapped with a
// bilinear 256x256 texture, depth tested, no culling. Reports frames per
// second and megapixels per second, on one thread and on every core. Beside
// it, both devices with each frame presented to the headless backend (the
// hardware device's frames are done only once shown: read back there).
#include <benchmark/benchmark.h>
#include <d3d8/d3d8.h>
#include <d3d8/ref_control.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "device_harness.h"

namespace {

// Draws a textured sphere through Direct3D 8 and reports frame and pixel rates, either for drawing
// alone or with Present after each frame. Each benchmark owns one Scene: Open creates the device,
// uploads the geometry and sets all fixed state, and Frame then changes only the world matrix, so
// Open must have succeeded first. The field order of Vertex has to match kFvf, because the
// vertices are copied into the buffer as raw bytes.
struct Vertex {
  float x, y, z, nx, ny, nz;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL;
constexpr int kSlices = 64, kStacks = 126;  // 2 * 64 * 126 = 16,128 triangles
constexpr float kRadius = 60;

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

// Owns both buffers next to the device harness. Members are destroyed after the destructor's body
// has run, so the device is still there while the buffers are unbound and released.
struct Scene {
  vx::testsupport::DeviceHarness h;
  IDirect3DVertexBuffer8* vb = nullptr;
  IDirect3DIndexBuffer8* ib = nullptr;
  UINT vertices = 0, triangles = 0;

  bool Open(D3DDEVTYPE type = D3DDEVTYPE_REF) {
    vx::testsupport::DeviceSpec spec;
    spec.type = type;
    if (type == D3DDEVTYPE_HAL) {
      spec.behaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    }
    spec.width = 1920;
    spec.height = 1080;
    if (FAILED(h.Open(spec))) return false;
    IDirect3DDevice8* d = h.device;

    std::vector<Vertex> verts;
    for (int i = 0; i <= kStacks; ++i) {
      // Both loops include their end value, which repeats the first column at the full turn: 127 *
      // 65 = 8,255 vertices, few enough for 16-bit indices.
      const float phi = 3.14159265f * static_cast<float>(i) / kStacks;
      for (int j = 0; j <= kSlices; ++j) {
        const float theta = 2 * 3.14159265f * static_cast<float>(j) / kSlices;
        const float nx = std::sin(phi) * std::cos(theta), ny = std::cos(phi),
                    nz = std::sin(phi) * std::sin(theta);
        verts.push_back({kRadius * nx, kRadius * ny, kRadius * nz, nx, ny, nz});
      }
    }
    std::vector<std::uint16_t> indices;
    for (int i = 0; i < kStacks; ++i) {
      for (int j = 0; j < kSlices; ++j) {
        // Each row has kSlices + 1 vertices. For i = 1, j = 0 this gives a = 65 and b = 130, hence
        // the triangles 65, 130, 66 and 66, 130, 131.
        const auto a = static_cast<std::uint16_t>(i * (kSlices + 1) + j);
        const auto b = static_cast<std::uint16_t>(a + kSlices + 1);
        indices.insert(indices.end(),
                       {a, b, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1),
                        b, static_cast<std::uint16_t>(b + 1)});
      }
    }
    vertices = static_cast<UINT>(verts.size());
    triangles = static_cast<UINT>(indices.size() / 3);
    BYTE* p = nullptr;
    d->CreateVertexBuffer(static_cast<UINT>(verts.size() * sizeof(Vertex)), 0, kFvf,
                          D3DPOOL_DEFAULT, &vb);
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, verts.data(), verts.size() * sizeof(Vertex));
    vb->Unlock();
    d->CreateIndexBuffer(static_cast<UINT>(indices.size() * 2), 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                         &ib);
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices.data(), indices.size() * 2);
    ib->Unlock();

    IDirect3DTexture8* texture = nullptr;
    d->CreateTexture(256, 256, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture);
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 256; ++y) {
      // Rows are stepped by the pitch the lock returned, which may be larger than 256 * 4 bytes.
      auto* row =
          reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch);
      for (int x = 0; x < 256; ++x)
        row[x] = static_cast<std::uint32_t>((x << 16) | (y << 8) | (x ^ y));
    }
    texture->UnlockRect(0);
    d->SetTexture(0, texture);
    // The device keeps its own reference from SetTexture, so the texture lives on while bound.
    texture->Release();

    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
    D3DMATERIAL8 m{};
    m.Diffuse = m.Ambient = {1, 1, 1, 1};
    d->SetMaterial(&m);
    D3DMATRIX proj{};
    // A vertical field of view of 45 degrees: 1 / tan(22.5 degrees) is about 2.414, and the aspect
    // ratio brings the horizontal scale to about 1.358. The depth terms map z = 1 to 0 and z =
    // 9000 to 1 after the division by w.
    const float yScale = 1.0f / std::tan(0.7853982f / 2);
    proj._11 = yScale * 1080.0f / 1920.0f;
    proj._22 = yScale;
    proj._33 = 9000.0f / (9000.0f - 1.0f);
    proj._34 = 1;
    proj._43 = -9000.0f / (9000.0f - 1.0f);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    D3DMATRIX view = Identity();
    // Puts the sphere's centre 250 units ahead. With radius 60 it spans depths 190 to 310, well
    // between the clip planes.
    view._43 = 250;
    d->SetTransform(D3DTS_VIEW, &view);
    D3DMATRIX sphere = Identity();
    // Turns the normal into texture coordinates, u = 0.5 * x + 0.5 and v = 0.5 - 0.5 * y, so a
    // normal pointing straight up reads the top row.
    sphere._11 = 0.5f;
    sphere._22 = -0.5f;
    sphere._41 = 0.5f;
    sphere._42 = 0.5f;
    d->SetTransform(D3DTS_TEXTURE0, &sphere);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    // The vertices carry no texture coordinates; the camera-space normal takes their place and
    // goes through the matrix above.
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
    d->SetVertexShader(kFvf);
    d->SetStreamSource(0, vb, sizeof(Vertex));
    d->SetIndices(ib, 0);
    return true;
  }

  // Turns the sphere about the vertical axis by angle radians. Everything else is still set from
  // Open, and Present is left to the caller.
  void Frame(float angle) {
    IDirect3DDevice8* d = h.device;
    D3DMATRIX world = Identity();
    world._11 = std::cos(angle);
    world._13 = -std::sin(angle);
    world._31 = std::sin(angle);
    world._33 = std::cos(angle);
    d->SetTransform(D3DTS_WORLD, &world);
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0);
    d->BeginScene();
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertices, 0, triangles);
    d->EndScene();
  }

  // If opening failed there is no device and the buffers are still null, hence the tests. The
  // device lets go of the buffers before their last references are dropped.
  ~Scene() {
    if (h.device) {
      h.device->SetStreamSource(0, nullptr, 0);
      h.device->SetIndices(nullptr, 0);
    }
    if (vb) vb->Release();
    if (ib) ib->Release();
  }
};

void BM_SphereFrame(benchmark::State& state) {
  // Set before the device is opened. RefWorkerCount is read back for the counter, as the argument
  // 0 does not name a number of threads.
  vx::d3d8::SetRefWorkerCount(static_cast<unsigned>(state.range(0)));
  Scene scene;
  if (!scene.Open()) {
    state.SkipWithError("no device");
    return;
  }
  float angle = 0;
  for (auto _ : state) {
    scene.Frame(angle);
    angle += 0.01f;
  }
  state.counters["threads"] = vx::d3d8::RefWorkerCount();
  // kIsRate divides by the measured time, which UseRealTime makes wall-clock time, so work done on
  // other threads is not misjudged.
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // One frame is 2.0736 megapixels, so 10 frames per second show as about 20.7. The whole target
  // is counted, not just the pixels the sphere covers.
  state.counters["Mpix/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 1920.0 * 1080.0 / 1e6, benchmark::Counter::kIsRate);
  // The count outlives the scene, so it goes back to every core; BM_SpherePresented does not set
  // it.
  vx::d3d8::SetRefWorkerCount(0);
}
// 1: one thread; 0: every core.
BENCHMARK(BM_SphereFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames drawn and presented; range(0) is the device type (1 hardware, 2 reference).
void BM_SpherePresented(benchmark::State& state) {
  const auto type = static_cast<D3DDEVTYPE>(state.range(0));
  state.SetLabel(type == D3DDEVTYPE_HAL ? "hal" : "ref");
  Scene scene;
  if (!scene.Open(type)) {
    state.SkipWithError(type == D3DDEVTYPE_HAL ? "no OpenGL here" : "no device");
    return;
  }
  float angle = 0;
  for (auto _ : state) {
    scene.Frame(angle);
    scene.h.device->Present(nullptr, nullptr, nullptr, nullptr);
    angle += 0.01f;
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["Mpix/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 1920.0 * 1080.0 / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpherePresented)
    ->Arg(D3DDEVTYPE_REF)
    ->Arg(D3DDEVTYPE_HAL)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
