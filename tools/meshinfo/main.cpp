// meshinfo FILE.x          prints what the mesh holds, one "key: value" a line
// meshinfo --bench N FILE  prints load_ms, the median of N loads
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mesh_report.h"

namespace {

// Loads a .x mesh through D3DX and prints either a report on it or, with --bench, the median load
// time. Both paths resolve the name with Locate and load through Load; a failed load goes to Fail,
// which explains it on stderr. The exit code is 0 on success, 1 for a failed load and 2 for wrong
// arguments. After a successful load the caller owns the mesh and the material buffer and releases
// both.
const char* Describe(HRESULT hr) {
  if (hr == D3DXERR_INVALIDDATA) return "not a readable .x mesh";
  if (hr == E_OUTOFMEMORY) return "out of memory";
  if (hr == E_FAIL) return "cannot open the file";
  return "load failed";
}

// Returns the exit code, so callers can pass it straight on.
int Fail(const std::string& path, HRESULT hr) {
  std::fprintf(stderr, "meshinfo: %s: %s (0x%08x)\n", path.c_str(), Describe(hr),
               static_cast<unsigned>(hr));
  return 1;
}

// The shape is looked up like every media file; a name that is found nowhere
// goes to the loader unchanged, which then reports the failure.
std::string Locate(const std::string& name) {
  const std::string found = vx::meshinfo::Locate(name);
  return found.empty() ? name : found;
}

HRESULT Load(const std::string& path, ID3DXMesh** mesh, ID3DXBuffer** materials, DWORD* count) {
  return D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, nullptr, nullptr, materials, count,
                           mesh);
}

int Bench(int runs, const std::string& path) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    // Only the load is timed; the releases fall outside the two clock readings.
    const auto start = std::chrono::steady_clock::now();
    const HRESULT hr = Load(path, &mesh, &materials, &count);
    const auto end = std::chrono::steady_clock::now();
    if (FAILED(hr)) return Fail(path, hr);
    mesh->Release();
    materials->Release();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::sort(ms.begin(), ms.end());
  // Needs at least one run, which main ensures. Sorted times of 1, 2, 3 and 10 give 2.5, so one
  // slow run hardly counts.
  const double median =
      ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
  std::printf("load_ms: %.3f\n", median);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--bench") {
    // atoi gives 0 for text that is not a number, so the test below rejects that too.
    const int runs = std::atoi(argv[2]);
    if (runs <= 0) {
      std::fprintf(stderr, "meshinfo: --bench needs a positive count\n");
      return 2;
    }
    // The name is resolved once, before any timing starts.
    return Bench(runs, Locate(argv[3]));
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: meshinfo FILE.x | meshinfo --bench N FILE.x\n");
    return 2;
  }
  const std::string path = Locate(argv[1]);
  ID3DXMesh* mesh = nullptr;
  ID3DXBuffer* materials = nullptr;
  DWORD count = 0;
  const HRESULT hr = Load(path, &mesh, &materials, &count);
  if (FAILED(hr)) return Fail(path, hr);
  // The report reads from the mesh and the material buffer, so it is built before they are
  // released.
  const std::string report =
      vx::meshinfo::Report(vx::meshinfo::FormOf(path), mesh,
                           static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()), count);
  std::fputs(report.c_str(), stdout);
  mesh->Release();
  materials->Release();
  return 0;
}
