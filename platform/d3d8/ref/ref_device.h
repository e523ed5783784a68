// The reference device: the device API drawn by our CPU pipeline into
// surfaces in memory, presented through the backend.
#pragma once

#include <d3d8/no_init.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "../src/device_core.h"
#include "large_pages.h"
#include "pipeline.h"
#include "raster.h"

namespace vx::d3d8::ref {

class RefDevice final : public DeviceCore {
 public:
  explicit RefDevice(const DeviceCreation& creation) : DeviceCore(creation) {}

 protected:
  HRESULT ClearTargets(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                       float z) override;
  HRESULT DrawPrimitives(const DrawRequest& request) override;
  void ShowFrame(backend::NativeWindow window, bool waitForRefresh) override;

 private:
  // The tiles a set-up triangle's bounds reach, inclusive.
  struct TileSpan {
    unsigned x0, x1, y0, y1;
  };
  // Set-up triangles of a chunk of primitives, the planes those that need
  // more than the inline ones keep, and the chunk's triangles by screen
  // tile: those of tile i are binned[binStart[i]] up to binned[binStart[i + 1]],
  // in drawing order (no bins at all when binStart is empty).
  // A cache line or more each: workers filling neighbouring chunks would
  // otherwise write the same line at every triangle.
  struct alignas(64) TriangleChunk {
    std::vector<Triangle> triangles;
    std::vector<ExtraPlanes> extras;
    std::vector<std::uint32_t> binStart;
    NoInitVector<const Triangle*> binned;
    std::vector<TileSpan> spans;  // each triangle's tiles
    std::size_t binnedTotal = 0;  // entries the tiles' lists will have
  };

  void SetupPrimitives(const DrawRequest& request, UINT first, UINT last, TriangleChunk& out) const;
  template <int kIndexKind>
  void SetupPrimitivesOf(const DrawRequest& request, UINT first, UINT last,
                         TriangleChunk& out) const;
  // The triangle of vertices idx that needs cutting at clip planes (or flat shading).
  template <class Setup>
  void ClipAndSetup(const DrawRequest& request, const UINT idx[3], int provoking,
                    Setup& setup) const;
  TileSpan SpanOf(const Triangle& t) const;
  // Counts a triangle just set up in each tile it reaches (into chunk.binStart).
  void CountTiles(const Triangle& t, TriangleChunk& chunk) const;
  void BinChunk(TriangleChunk& chunk, std::size_t tiles) const;
  void GatherTiles(std::size_t tiles);
  // Counts a frame shown and, after a few from the same buffers, starts
  // their move onto large pages.
  void MoveBuffersLater();

  // Per-draw scratch, kept between draws so that frames do not allocate.
  VertexState vs_;
  PixelState ps_;
  Cull cull_ = Cull::None;
  unsigned tilesX_ = 0;  // tiles across the clip rectangle
  // Sized on the calling thread, then filled by the workers (clipped_ only
  // for the vertices outside a clip plane when screenOnly_).
  NoInitVector<ClipVertex> clipped_;
  bool screenOnly_ = false;
  NoInitVector<ScreenVertex> screen_;
  std::vector<TriangleChunk> chunks_;  // per chunk of primitives
  std::size_t usedChunks_ = 0;
  // Every tile's triangles from all chunks in turn: tile i's start at
  // tileStart_[i] in tileList_, busy tiles only.
  std::vector<std::size_t> tileCount_;
  std::vector<std::size_t> tileStart_;
  NoInitVector<const Triangle*> tileList_;
  std::vector<std::uint32_t> busyTiles_;
  // When the previous frame was handed to the backend, and when that returned:
  // the work of a frame lies between one return and the next hand-over.
  std::optional<std::chrono::steady_clock::time_point> lastShown_, lastReturned_;
  std::optional<double> lastCpu_;  // the process's processor seconds at the last hand-over
  // Frames shown from the buffers whose memory starts at these; their move
  // onto large pages starts after a few (the first frames touch only what
  // they need, on small pages).
  const void* shownColor_ = nullptr;
  const void* shownDepth_ = nullptr;
  unsigned framesShown_ = 0;
  LargePageMover largePages_;  // last, so that it ends before the rest goes
};

}  // namespace vx::d3d8::ref
