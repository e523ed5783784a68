// .x loading beside Assimp: each file is loaded N times by our loader
// (D3DXLoadMeshFromX, as meshinfo --bench does) and by Assimp (one importer
// kept across loads, triangulation only, so it does no more than a load that
// hands out triangles), alternating, and the medians are compared. Without
// file arguments it loads the sample shapes and a 250x250 grid in the text,
// binary and compressed forms.
//
//   assimp_bench [--runs N] [--media DIR] [FILE.x ...]
//
// Prints one line per file: name, triangles, ours_ms, assimp_ms, ratio.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <d3dx8/d3dx8.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "large_mesh.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

template <class F>
double TimeMs(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  std::string media = VX_MEDIA_DIR;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--media" && i + 1 < argc) {
      media = argv[++i];
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    for (const char* name : {"oval.x", "ripple.x", "wobble.x", "sphere.x"}) {
      files.push_back(media + "/" + name);
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vx_assimp_bench";
    std::filesystem::create_directories(dir);
    const std::pair<const char*, vx::bench::XForm> forms[] = {
        {"grid250_text.x", vx::bench::XForm::Text},
        {"grid250_binary.x", vx::bench::XForm::Binary},
        {"grid250_compressed.x", vx::bench::XForm::CompressedText}};
    for (const auto& [name, form] : forms) {
      const std::string path = (dir / name).string();
      std::ofstream(path, std::ios::binary) << vx::bench::LargeGridX(250, form);
      files.push_back(path);
    }
  }

  std::printf("%-22s %9s %10s %10s %7s\n", "file", "triangles", "ours_ms", "assimp_ms", "ratio");
  Assimp::Importer importer;
  int status = 0;
  for (const std::string& path : files) {
    std::vector<double> ours, theirs;
    unsigned ourFaces = 0, theirFaces = 0;
    bool failed = false;
    for (int r = 0; r < runs && !failed; ++r) {
      ours.push_back(TimeMs([&] {
        ID3DXMesh* mesh = nullptr;
        ID3DXBuffer* materials = nullptr;
        DWORD count = 0;
        if (FAILED(D3DXLoadMeshFromX(path.c_str(), D3DXMESH_SYSTEMMEM, nullptr, nullptr, &materials,
                                     &count, &mesh))) {
          failed = true;
          return;
        }
        ourFaces = mesh->GetNumFaces();
        mesh->Release();
        materials->Release();
      }));
      theirs.push_back(TimeMs([&] {
        const aiScene* scene = importer.ReadFile(path, aiProcess_Triangulate);
        theirFaces = 0;
        if (!scene) return;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) theirFaces += scene->mMeshes[m]->mNumFaces;
      }));
    }
    const std::string name = std::filesystem::path(path).filename().string();
    if (failed || theirFaces == 0) {
      std::printf("%-22s %s\n", name.c_str(), failed ? "our loader failed" : "Assimp failed");
      status = 1;
      continue;
    }
    if (ourFaces != theirFaces) {
      std::fprintf(stderr, "assimp_bench: %s: %u triangles here, %u from Assimp\n", name.c_str(),
                   ourFaces, theirFaces);
    }
    const double a = Median(ours), b = Median(theirs);
    std::printf("%-22s %9u %10.3f %10.3f %7.2f\n", name.c_str(), ourFaces, a, b, b / a);
  }
  return status;
}
