// .x loading throughput: bytes of file read per second, for a 250x250 grid
// (63 001 vertices with normals and coordinates) in each form.
#include <benchmark/benchmark.h>
#include <d3dx8/d3dx8.h>

#include "large_mesh.h"

namespace {

// Times the loading of a generated grid from memory, once for each of the three forms. The file is
// built before the loop, so neither generation nor disk access is measured. Both objects are
// released in every pass, inside the timed part, so memory does not grow with the number of
// iterations.
void LoadForm(benchmark::State& state, vx::bench::XForm form) {
  const std::string file = vx::bench::LargeGridX(250, form);
  for (auto _ : state) {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    const HRESULT hr = D3DXLoadMeshFromXInMemory(
        reinterpret_cast<const BYTE*>(file.data()), static_cast<DWORD>(file.size()),
        D3DXMESH_SYSTEMMEM, nullptr, nullptr, &materials, &count, &mesh);
    // After SkipWithError the loop has to be left by hand.
    if (FAILED(hr)) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(mesh);
    mesh->Release();
    materials->Release();
  }
  // Counts the bytes of the file as stored. For the compressed form these are packed bytes, so its
  // rate does not compare directly with that of plain text.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.size()));
  state.counters["file_mb"] = static_cast<double>(file.size()) / 1e6;
}

void BM_LoadText(benchmark::State& state) {
  LoadForm(state, vx::bench::XForm::Text);
}
void BM_LoadBinary(benchmark::State& state) {
  LoadForm(state, vx::bench::XForm::Binary);
}
void BM_LoadCompressedText(benchmark::State& state) {
  LoadForm(state, vx::bench::XForm::CompressedText);
}

BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCompressedText)->Unit(benchmark::kMillisecond);

}  // namespace
