// Drawing on the reference device: clears, the draw pipeline from vertices to
// binned triangles to tiles shared by the workers, and presentation.
#include "ref_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "../src/formats.h"
#include "clip.h"
#include "draw_setup.h"
#include "vertex_stage.h"
#include "worker_pool.h"

namespace vx::d3d8::ref {
namespace {

struct Rect {
  int x0, y0, x1, y1;
};

// Fills `count` 32-bit pixels with `value`. A clear covers far more than the
// caches hold, so the middle of the row is streamed past them.
void FillRow(std::uint8_t* row, std::size_t count, std::uint32_t value) {
  std::size_t i = 0;
#ifdef __SSE2__
  if ((reinterpret_cast<std::uintptr_t>(row) & 3) == 0) {
    for (; i < count && (reinterpret_cast<std::uintptr_t>(row + 4 * i) & 15) != 0; ++i) {
      std::memcpy(row + 4 * i, &value, 4);
    }
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    for (; i + 4 <= count; i += 4) _mm_stream_si128(reinterpret_cast<__m128i*>(row + 4 * i), v);
  }
#endif
  for (; i < count; ++i) std::memcpy(row + 4 * i, &value, 4);
}

// Whether the tile that ends at (x1, y1) is the whole of block (bx, by) of a
// width x height surface (the tile starting on the block grid).
bool IsWholeBlock(std::size_t x1, std::size_t y1, std::size_t bx, std::size_t by, std::size_t width,
                  std::size_t height) {
  return x1 == std::min<std::size_t>(width, (bx + 1) * kTileSize) &&
         y1 == std::min<std::size_t>(height, (by + 1) * kTileSize);
}

// Writes the clear a block of the depth surface still owes, if any. Blocks
// are the draw's tiles when the viewport starts on the tile grid. With
// `tileX1` and `tileY1`, where the tile that is the block's drawing ends: when
// it is the whole block, the clear is left to the drawing, and true returned.
bool SettleDepthBlock(DepthSurface& depth, std::size_t bx, std::size_t by, std::size_t tileX1 = 0,
                      std::size_t tileY1 = 0) {
  DepthSurface::PendingClear& pending = depth.Pending();
  const std::size_t w = depth.Width(), h = depth.Height();
  const std::size_t blocksX = (w + kTileSize - 1) / kTileSize;
  if (bx >= blocksX || by * blocksX + bx >= pending.blocks.size()) return false;
  std::uint8_t& owed = pending.blocks[by * blocksX + bx];
  if (!owed) return false;
  if (IsWholeBlock(tileX1, tileY1, bx, by, w, h)) {
    owed = 0;
    return true;
  }
  const std::size_t x0 = bx * kTileSize, y0 = by * kTileSize;
  const std::size_t n = std::min<std::size_t>(kTileSize, w - x0);
  for (std::size_t y = y0; y < std::min<std::size_t>(h, y0 + kTileSize); ++y) {
    std::fill_n(depth.Values() + y * w + x0, n, pending.value);
  }
  owed = 0;
  return false;
}

// Writes the clears the colour target still owes in the blocks that meet
// [x0, x1) x [y0, y1), the workers sharing the rows of blocks.
void SettleColor(SurfaceStorage& target, UINT x0, UINT y0, UINT x1, UINT y1) {
  static_assert(SurfaceStorage::kBlock == kTileSize, "colour blocks are the draw's tiles");
  x1 = std::min(x1, target.Width());
  y1 = std::min(y1, target.Height());
  if (!target.Owes() || x0 >= x1 || y0 >= y1) return;
  const UINT bx0 = x0 / kTileSize, bx1 = (x1 - 1) / kTileSize + 1;
  const UINT by0 = y0 / kTileSize, by1 = (y1 - 1) / kTileSize + 1;
  // Mostly the draws have settled what they touch and few blocks are left
  // (where the last frame drew and this one did not): too few to wake the
  // workers for.
  constexpr UINT kBlocksForWorkers = 4;
  const UINT owed = target.OwedBlocks(bx0, by0, bx1, by1);
  if (owed > kBlocksForWorkers) {
    WorkerPool::Shared().Run(by1 - by0, [&](unsigned row) {
      for (UINT bx = bx0; bx < bx1; ++bx) target.SettleBlock(bx, by0 + row);
    });
  } else if (owed > 0) {
    for (UINT by = by0; by < by1; ++by) {
      for (UINT bx = bx0; bx < bx1; ++bx) target.SettleBlock(bx, by);
    }
  }
  if (x0 == 0 && y0 == 0 && x1 == target.Width() && y1 == target.Height()) target.Settle();
}

void SettleDepth(DepthSurface& depth) {
  DepthSurface::PendingClear& pending = depth.Pending();
  if (!pending.any) return;
  const std::size_t blocksX = (depth.Width() + kTileSize - 1) / kTileSize;
  const std::size_t blocksY = (depth.Height() + kTileSize - 1) / kTileSize;
  WorkerPool::Shared().Run(static_cast<unsigned>(blocksY), [&](unsigned by) {
    for (std::size_t bx = 0; bx < blocksX; ++bx) SettleDepthBlock(depth, bx, by);
  });
  pending.any = false;
}

}  // namespace

HRESULT RefDevice::ClearTargets(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                                float z) {
  SurfaceStorage& target = BackBuffer()->Storage();
  const D3DVIEWPORT8& vp = State().viewport;
  const Rect view{
      static_cast<int>(vp.X), static_cast<int>(vp.Y),
      static_cast<int>(std::min<std::uint64_t>(std::uint64_t{vp.X} + vp.Width, target.Width())),
      static_cast<int>(std::min<std::uint64_t>(std::uint64_t{vp.Y} + vp.Height, target.Height()))};
  std::vector<Rect> areas;
  try {
    if (count == 0) {
      areas.push_back(view);
    } else {
      for (DWORD i = 0; i < count; ++i) {
        Rect r{std::max<int>(rects[i].x1, view.x0), std::max<int>(rects[i].y1, view.y0),
               std::min<int>(rects[i].x2, view.x1), std::min<int>(rects[i].y2, view.y1)};
        if (r.x0 < r.x1 && r.y0 < r.y1) areas.push_back(r);
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  std::uint8_t pixel[4] = {};
  EncodeRow(target.Format(), &color, pixel, 1);
  const UINT bpp = BytesPerPixel(target.Format());
  DepthSurface* depth = DepthBuffer();
  const std::uint32_t depthValue =
      depth ? static_cast<std::uint32_t>(static_cast<double>(z) * depth->MaxValue() + 0.5) : 0;
  bool clearColor = flags & D3DCLEAR_TARGET;
  if (clearColor) {
    // Like the depth clear below, a clear of the whole target is only noted;
    // blocks that already hold the colour are not written at all.
    const bool whole = areas.size() == 1 && areas[0].x0 == 0 && areas[0].y0 == 0 &&
                       static_cast<UINT>(areas[0].x1) == target.Width() &&
                       static_cast<UINT>(areas[0].y1) == target.Height();
    if (whole && target.ClearLater(pixel)) {
      clearColor = false;
      target.Touch();
    } else {
      for (const Rect& r : areas) {
        SettleColor(target, static_cast<UINT>(r.x0), static_cast<UINT>(r.y0),
                    static_cast<UINT>(r.x1), static_cast<UINT>(r.y1));
        target.BeginWrite(static_cast<UINT>(r.x0), static_cast<UINT>(r.y0), static_cast<UINT>(r.x1),
                          static_cast<UINT>(r.y1));
      }
    }
  }
  bool clearDepth = (flags & D3DCLEAR_ZBUFFER) && depth;
  if (clearDepth) {
    // Clearing all of the depth buffer only notes the value: each block is
    // written when a draw first needs it, while it is about to be in the
    // cache anyway, and blocks no draw reaches are never written at all.
    DepthSurface::PendingClear& pending = depth->Pending();
    const bool whole = areas.size() == 1 && areas[0].x0 == 0 && areas[0].y0 == 0 &&
                       static_cast<UINT>(areas[0].x1) == depth->Width() &&
                       static_cast<UINT>(areas[0].y1) == depth->Height();
    bool noted = false;
    if (whole) {
      const std::size_t blocks = ((depth->Width() + kTileSize - 1) / kTileSize) *
                                 std::size_t{(depth->Height() + kTileSize - 1) / kTileSize};
      try {
        pending.blocks.assign(blocks, 1);
        pending.value = depthValue;
        pending.any = true;
        noted = true;
      } catch (const std::bad_alloc&) {
        pending.blocks.clear();
        pending.any = false;
      }
    }
    if (noted) {
      clearDepth = false;
    } else {
      SettleDepth(*depth);
    }
  }

  if (!clearColor && !clearDepth) return D3D_OK;
  std::uint32_t colorValue;
  std::memcpy(&colorValue, pixel, 4);
  for (const Rect& r : areas) {
    const unsigned rows = static_cast<unsigned>(r.y1 - r.y0);
    WorkerPool::Shared().Run((rows + 15) / 16, [&](unsigned band) {
      const int y0 = r.y0 + static_cast<int>(band) * 16;
      const int y1 = std::min(r.y1, y0 + 16);
      for (int y = y0; y < y1; ++y) {
        if (clearColor) {
          std::uint8_t* row =
              target.Row(static_cast<UINT>(y)) + static_cast<std::size_t>(r.x0) * bpp;
          if (bpp == 4) {
            FillRow(row, static_cast<std::size_t>(r.x1 - r.x0), colorValue);
          } else {
            for (int x = r.x0; x < r.x1; ++x, row += bpp) std::memcpy(row, pixel, bpp);
          }
        }
        if (clearDepth) {
          FillRow(reinterpret_cast<std::uint8_t*>(
                      depth->Values() + static_cast<std::size_t>(y) * depth->Width() + r.x0),
                  static_cast<std::size_t>(r.x1 - r.x0), depthValue);
        }
      }
    });
  }
#ifdef __SSE2__
  _mm_sfence();  // the streamed stores are seen before the draws that follow
#endif
  if (clearColor) target.Touch();
  return D3D_OK;
}

RefDevice::TileSpan RefDevice::SpanOf(const Triangle& t) const {
  // The bounds lie inside the clip rectangle.
  constexpr unsigned size = kTileSize;
  return TileSpan{static_cast<unsigned>(t.minX - ps_.clipX0) / size,
                  static_cast<unsigned>(t.maxX - ps_.clipX0) / size,
                  static_cast<unsigned>(t.minY - ps_.clipY0) / size,
                  static_cast<unsigned>(t.maxY - ps_.clipY0) / size};
}

void RefDevice::CountTiles(const Triangle& t, TriangleChunk& chunk) const {
  const TileSpan s = SpanOf(t);
  chunk.spans.push_back(s);
  std::uint32_t* count = chunk.binStart.data();
  if (s.x0 == s.x1 && s.y0 == s.y1) {  // most triangles are in one tile
    ++count[s.y0 * tilesX_ + s.x0];
    ++chunk.binnedTotal;
    return;
  }
  for (unsigned ty = s.y0; ty <= s.y1; ++ty) {
    for (unsigned tx = s.x0; tx <= s.x1; ++tx) ++count[ty * tilesX_ + tx];
  }
  chunk.binnedTotal += std::size_t{s.x1 - s.x0 + 1} * (s.y1 - s.y0 + 1);
}

void RefDevice::BinChunk(TriangleChunk& chunk, std::size_t tiles) const {
  // Counted per tile as the triangles were set up; summed into where each
  // tile's list ends, then filled from the last triangle back so that each
  // list ends up in drawing order. The spans noted at set-up spare reading
  // the records again.
  std::vector<std::uint32_t>& start = chunk.binStart;
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < tiles; ++i) start[i] = sum += start[i];
  start[tiles] = sum;
  chunk.binned.resize(chunk.binnedTotal);
  const Triangle** binned = chunk.binned.data();
  const Triangle* triangles = chunk.triangles.data();
  for (std::size_t k = chunk.triangles.size(); k-- > 0;) {
    const TileSpan s = chunk.spans[k];
    for (unsigned ty = s.y0; ty <= s.y1; ++ty) {
      for (unsigned tx = s.x0; tx <= s.x1; ++tx) {
        binned[--start[ty * tilesX_ + tx]] = triangles + k;
      }
    }
  }
}

void RefDevice::GatherTiles(std::size_t tiles) {
  tileCount_.assign(tiles, 0);
  for (std::size_t c = 0; c < usedChunks_; ++c) {
    const std::vector<std::uint32_t>& start = chunks_[c].binStart;
    if (start.empty()) continue;
    for (std::size_t i = 0; i < tiles; ++i) tileCount_[i] += start[i + 1] - start[i];
  }
  tileStart_.resize(tiles);
  busyTiles_.clear();
  std::size_t total = 0;
  for (std::uint32_t i = 0; i < tiles; ++i) {
    tileStart_[i] = total;
    total += tileCount_[i];
    if (tileCount_[i]) busyTiles_.push_back(i);
  }
  tileList_.resize(total);
  // The workers take the busy tiles in turn: those with the most triangles
  // first, so that the last tiles taken are short ones and the workers end
  // together. Tiles are independent, so the order changes no pixel.
  std::stable_sort(busyTiles_.begin(), busyTiles_.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return tileCount_[a] > tileCount_[b]; });
}

namespace {

// Reads index k of a draw as a vertex of its range, for each kind of index list.
enum class Indices { None, Bits16, Bits32 };

template <Indices kind>
inline bool VertexIndex(const DrawRequest& request, UINT k, UINT& out) {
  std::uint64_t index;
  if constexpr (kind == Indices::None) {
    index = std::uint64_t{request.firstVertex} + k;
  } else if constexpr (kind == Indices::Bits32) {
    std::uint32_t v;
    std::memcpy(&v, request.indices + 4 * std::size_t{k}, 4);
    index = std::uint64_t{v} + request.baseVertex;
  } else {
    std::uint16_t v;
    std::memcpy(&v, request.indices + 2 * std::size_t{k}, 2);
    index = std::uint64_t{v} + request.baseVertex;
  }
  // Indices outside the declared range are skipped, never followed (an index
  // below the range wraps round to far above it).
  index -= request.firstVertex;
  if (index >= request.vertexCount) return false;
  out = static_cast<UINT>(index);
  return true;
}

}  // namespace

void RefDevice::SetupPrimitives(const DrawRequest& request, UINT first, UINT last,
                                TriangleChunk& out) const {
  if (!request.indices) return SetupPrimitivesOf<0>(request, first, last, out);
  if (request.indices32) return SetupPrimitivesOf<2>(request, first, last, out);
  SetupPrimitivesOf<1>(request, first, last, out);
}

template <int kIndexKind>
void RefDevice::SetupPrimitivesOf(const DrawRequest& request, UINT first, UINT last,
                                  TriangleChunk& out) const {
  constexpr Indices kind = static_cast<Indices>(kIndexKind);
  ExtraPlanes extra;
  // Set up on the stack and copied whole: the list's lines may still be on
  // their way from memory, and the binning must not wait for them.
  Triangle made;
  const SetupTriangleFn setupTriangle = SetupTriangleHere();
  auto setup = [&](const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    if (!setupTriangle(a, b, c, ps_, cull_, made, extra)) return;
    CountTiles(made, out);
    Triangle& t = out.triangles.emplace_back();
#ifdef __SSE2__
    const __m128i* from = reinterpret_cast<const __m128i*>(&made);
    __m128i* to = reinterpret_cast<__m128i*>(&t);
    for (std::size_t i = 0; i < sizeof(Triangle) / 16; ++i) {
      _mm_stream_si128(to + i, _mm_load_si128(from + i));
    }
#else
    t = made;
#endif
    if (made.extra) out.extras.push_back(extra);
  };
  const ScreenVertex* screen = screen_.data();
  for (UINT p = first; p < last; ++p) {
    UINT k[3];
    int provoking = 0;
    switch (request.type) {
      case D3DPT_TRIANGLELIST:
        k[0] = 3 * p, k[1] = 3 * p + 1, k[2] = 3 * p + 2;
        break;
      case D3DPT_TRIANGLESTRIP:
        // Every other triangle of a strip is turned round to keep its winding.
        if (p & 1) {
          k[0] = p, k[1] = p + 2, k[2] = p + 1;
        } else {
          k[0] = p, k[1] = p + 1, k[2] = p + 2;
        }
        break;
      default:
        k[0] = 0, k[1] = p + 1, k[2] = p + 2;
        provoking = 1;
        break;
    }
    UINT idx[3];
    if (!VertexIndex<kind>(request, k[0], idx[0]) || !VertexIndex<kind>(request, k[1], idx[1]) ||
        !VertexIndex<kind>(request, k[2], idx[2])) {
      continue;
    }
    const ScreenVertex &s0 = screen[idx[0]], &s1 = screen[idx[1]], &s2 = screen[idx[2]];
    if (!((s0.flags | s1.flags | s2.flags) & kVertexClipped) && !vs_.flat) {
      setup(s0, s1, s2);  // the common triangle, inside every clip plane
      continue;
    }
    ClipAndSetup(request, idx, provoking, setup);
  }
  // The extra planes have stopped moving: point the triangles at them.
  if (!out.extras.empty()) {
    std::size_t next = 0;
    for (Triangle& t : out.triangles) {
      if (t.extra) t.extra = &out.extras[next++];
    }
  }
}

template <class Setup>
void RefDevice::ClipAndSetup(const DrawRequest& request, const UINT idx[3], int provoking,
                             Setup& setup) const {
  const ClipVertex* v[3] = {&clipped_[idx[0]], &clipped_[idx[1]], &clipped_[idx[2]]};
  ClipVertex inside[3];
  if (screenOnly_) {
    // The corners inside every plane were kept on the screen only: made
    // again, to the same bits.
    for (int i = 0; i < 3; ++i) {
      if (screen_[idx[i]].flags & kVertexClipped) continue;
      ProcessVertices(vs_, request.vertices, request.stride, request.firstVertex + idx[i], 1,
                      &inside[i], nullptr, true);
      v[i] = &inside[i];
    }
  }
  if (v[0]->outcode & v[1]->outcode & v[2]->outcode) return;
  ClipVertex flatCopies[3];
  if (vs_.flat) {
    // One colour for the whole triangle: its provoking vertex's.
    for (int i = 0; i < 3; ++i) {
      flatCopies[i] = *v[i];
      std::memcpy(flatCopies[i].attr, v[provoking]->attr, sizeof(float) * 8);
      v[i] = &flatCopies[i];
    }
  }
  ClipVertex polygon[kMaxClipVertices];
  ScreenVertex polyScreen[kMaxClipVertices];
  // A corner at infinity or not a number cannot be cut at a plane; such a
  // triangle has no place on the screen.
  bool finite = true;
  for (const ClipVertex* c : v) {
    for (float f : c->pos) finite = finite && std::isfinite(f);
  }
  if (!finite) return;
  if ((v[0]->outcode | v[1]->outcode | v[2]->outcode) == 0) {
    // Flat shaded, inside every plane: nothing to cut.
    for (int i = 0; i < 3; ++i) ToScreen(*v[i], vs_, polyScreen[i]);
    setup(polyScreen[0], polyScreen[1], polyScreen[2]);
    return;
  }
  const int n = ClipTriangle(*v[0], *v[1], *v[2], vs_.guard, polygon);
  for (int i = 0; i < n; ++i) ToScreen(polygon[i], vs_, polyScreen[i]);
  for (int i = 1; i + 1 < n; ++i) setup(polyScreen[0], polyScreen[i], polyScreen[i + 1]);
}

HRESULT RefDevice::DrawPrimitives(const DrawRequest& request) {
  if (request.type != D3DPT_TRIANGLELIST && request.type != D3DPT_TRIANGLESTRIP &&
      request.type != D3DPT_TRIANGLEFAN) {
    return D3DERR_INVALIDCALL;  // points and lines are not drawn by this device
  }
  if (State().renderStates[D3DRS_FILLMODE] != D3DFILL_SOLID) return D3D_OK;
  DrawTargets targets{BackBuffer(), DepthBuffer()};
  if (!ResolveDraw(State(), targets, vs_, ps_)) return D3D_OK;
  switch (State().renderStates[D3DRS_CULLMODE]) {
    case D3DCULL_CW:
      cull_ = Cull::Clockwise;
      break;
    case D3DCULL_CCW:
      cull_ = Cull::CounterClockwise;
      break;
    default:
      cull_ = Cull::None;
      break;
  }

  // Primitives are set up in chunks the workers share, each into a list of its own.
  // A few chunks per worker: enough for the workers to end together, few
  // enough that each tile does not read the lists of many chunks that have
  // nothing for it.
  const UINT workers = WorkerPool::Shared().WorkersInUse();
  const UINT kPrimitiveChunk =
      std::clamp<UINT>(request.primitiveCount / (4 * std::max(workers, 1u)), 1024, 4096);
  const UINT primitiveChunks = (request.primitiveCount + kPrimitiveChunk - 1) / kPrimitiveChunk;
  try {
    clipped_.resize(request.vertexCount);
    screen_.resize(request.vertexCount);
    // Lists are kept with their capacity from draw to draw; clipping may
    // still make a list grow past one triangle per primitive.
    if (chunks_.size() < primitiveChunks) chunks_.resize(primitiveChunks);
    for (UINT c = 0; c < primitiveChunks; ++c) {
      chunks_[c].triangles.clear();
      chunks_[c].triangles.reserve(kPrimitiveChunk);
      chunks_[c].spans.reserve(kPrimitiveChunk);
      chunks_[c].extras.clear();
    }
    usedChunks_ = primitiveChunks;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }

  // Triangles that need no attribute but the diffuse colour and stage 0's
  // coordinates, all white, need no more of their vertices than the screen's:
  // the rest is written only for the vertices clipping reads.
  constexpr std::uint32_t kDiffuseBits = 0xFu << kDiffuse;
  constexpr std::uint32_t kInlineAttrs = kDiffuseBits | (3u << kTex);
  screenOnly_ = !vs_.flat && (ps_.attrsUsed & kDiffuseBits) == kDiffuseBits &&
                (ps_.attrsUsed & ~kInlineAttrs) == 0 && ScreenOnlyFits(vs_);

  // Vertices, in chunks the workers share.
  constexpr unsigned kVertexChunk = 512;
  const unsigned vertexChunks = (request.vertexCount + kVertexChunk - 1) / kVertexChunk;
  // Set-up follows at once: the workers wait for it awake.
  WorkerPool::Shared().RunFollowed(vertexChunks, [&](unsigned c) {
    const unsigned first = c * kVertexChunk;
    const unsigned n = std::min(kVertexChunk, request.vertexCount - first);
    ProcessVertices(vs_, request.vertices, request.stride, request.firstVertex + first, n,
                    clipped_.data() + first, screen_.data() + first, false, screenOnly_);
  });

  // Each chunk is binned by the worker that set it up; the tiles then take
  // the chunks' lists in turn, so every tile sees its triangles in drawing order.
  const int tilesX = (ps_.clipX1 - ps_.clipX0 + kTileSize - 1) / kTileSize;
  const int tilesY = (ps_.clipY1 - ps_.clipY0 + kTileSize - 1) / kTileSize;
  const std::size_t tiles = static_cast<std::size_t>(tilesX) * tilesY;
  tilesX_ = static_cast<unsigned>(tilesX);
  WorkerPool::Shared().RunFollowed(primitiveChunks, [&](unsigned c) {
    const UINT first = c * kPrimitiveChunk;
    TriangleChunk& chunk = chunks_[c];
    try {
      chunk.binStart.assign(tiles + 1, 0);
      chunk.binnedTotal = 0;
      chunk.spans.clear();
      SetupPrimitives(request, first, std::min(first + kPrimitiveChunk, request.primitiveCount),
                      chunk);
      BinChunk(chunk, tiles);
#ifdef __SSE2__
      _mm_sfence();  // the streamed triangles are seen by the tiles' workers
#endif
    } catch (const std::bad_alloc&) {
      // A list that cannot grow draws nothing rather than fail the rest.
      chunk.triangles.clear();
      chunk.extras.clear();
      chunk.binStart.clear();
      chunk.spans.clear();
    }
  });

  try {
    GatherTiles(tiles);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // A depth clear still owed is written per tile when the tiles are the
  // blocks it is noted in, and before anything else otherwise.
  DepthSurface* owing = ps_.depth && DepthBuffer()->Pending().any ? DepthBuffer() : nullptr;
  if (owing && (ps_.clipX0 % kTileSize != 0 || ps_.clipY0 % kTileSize != 0)) {
    SettleDepth(*owing);
    owing = nullptr;
  }
  // So is a colour clear: in the tile's own block on its worker when the
  // tiles are the blocks, before the tiles otherwise.
  SurfaceStorage& color = BackBuffer()->Storage();
  const bool onGrid = ps_.clipX0 % kTileSize == 0 && ps_.clipY0 % kTileSize == 0;
  if (!onGrid) {
    SettleColor(color, 0, 0, color.Width(), color.Height());
    for (const std::uint32_t tile : busyTiles_) {
      const int x0 = ps_.clipX0 + static_cast<int>(tile % tilesX) * kTileSize;
      const int y0 = ps_.clipY0 + static_cast<int>(tile / tilesX) * kTileSize;
      color.BeginWrite(static_cast<UINT>(x0), static_cast<UINT>(y0),
                       static_cast<UINT>(std::min(x0 + kTileSize, ps_.clipX1)),
                       static_cast<UINT>(std::min(y0 + kTileSize, ps_.clipY1)));
    }
  }
  WorkerPool::Shared().Run(static_cast<unsigned>(busyTiles_.size()), [&](unsigned i) {
    const std::uint32_t tile = busyTiles_[i];
    const int x0 = ps_.clipX0 + static_cast<int>(tile % tilesX) * kTileSize;
    const int y0 = ps_.clipY0 + static_cast<int>(tile / tilesX) * kTileSize;
    const int x1 = std::min(x0 + kTileSize, ps_.clipX1), y1 = std::min(y0 + kTileSize, ps_.clipY1);
    // A tile that is its depth block takes the clear the block owes along with its drawing.
    const bool owes =
        owing && SettleDepthBlock(*owing, x0 / kTileSize, y0 / kTileSize,
                                  static_cast<std::size_t>(x1), static_cast<std::size_t>(y1));
    const std::uint32_t clearTo = owes ? owing->Pending().value : 0;
    const Triangle** list = tileList_.data() + tileStart_[tile];
    const Triangle** end = list;
    for (std::size_t c = 0; c < usedChunks_; ++c) {
      const TriangleChunk& chunk = chunks_[c];
      if (chunk.binStart.empty()) continue;
      const std::uint32_t from = chunk.binStart[tile], to = chunk.binStart[tile + 1];
      end = std::copy(chunk.binned.data() + from, chunk.binned.data() + to, end);
    }
    // A tile that is the whole of its colour block takes the block's clear
    // along with its drawing too; else the clear is written first.
    std::uint32_t colorTo = 0;
    bool colorOwes = false;
    if (onGrid) {
      const UINT bx = static_cast<UINT>(x0 / kTileSize), by = static_cast<UINT>(y0 / kTileSize);
      colorOwes = IsWholeBlock(static_cast<std::size_t>(x1), static_cast<std::size_t>(y1), bx, by,
                               color.Width(), color.Height()) &&
                  color.TakeClear(bx, by, colorTo);
      if (!colorOwes) color.SettleBlock(bx, by);
    }
    RasterizeTile(ps_, list, static_cast<std::size_t>(end - list), x0, y0, x1, y1,
                  owes ? &clearTo : nullptr, colorOwes ? &colorTo : nullptr);
    if (onGrid) {
      // What the present has to show again: the pixels the tile's triangles
      // can reach, whose bounds the drawing has just brought into the cache.
      int left = x1, top = y1, right = x0, bottom = y0;
      for (const Triangle** t = list; t != end; ++t) {
        left = std::min(left, (*t)->minX), top = std::min(top, (*t)->minY);
        right = std::max(right, (*t)->maxX + 1), bottom = std::max(bottom, (*t)->maxY + 1);
      }
      color.BeginWrite(static_cast<UINT>(std::max(left, x0)), static_cast<UINT>(std::max(top, y0)),
                       static_cast<UINT>(std::min(right, x1)),
                       static_cast<UINT>(std::min(bottom, y1)));
    }
  });
  if (!busyTiles_.empty()) color.Touch();
  return D3D_OK;
}

void RefDevice::MoveBuffersLater() {
  constexpr unsigned kFramesBeforeLargePages = 3;
  SurfaceStorage& color = BackBuffer()->Storage();
  DepthSurface* depth = DepthBuffer();
  const void* depthValues = depth ? depth->Values() : nullptr;
  if (color.Bits() != shownColor_ || depthValues != shownDepth_) {
    shownColor_ = color.Bits();
    shownDepth_ = depthValues;
    framesShown_ = 0;
  }
  if (++framesShown_ != kFramesBeforeLargePages) return;
  std::vector<LargePageMover::Range> ranges;
  try {
    ranges.push_back({color.Bits(), std::size_t{color.Pitch()} * color.Height()});
    if (depth) {
      ranges.push_back({depth->Values(),
                        std::size_t{depth->Width()} * depth->Height() * sizeof(*depth->Values())});
    }
  } catch (const std::bad_alloc&) {
    return;  // the buffers keep their pages
  }
  largePages_.Start(std::move(ranges));
}

void RefDevice::ShowFrame(backend::NativeWindow window, bool waitForRefresh) {
  // Clears still owed are the frame's work, before it is handed over.
  SurfaceStorage& frame = BackBuffer()->Storage();
  SettleColor(frame, 0, 0, frame.Width(), frame.Height());
  const auto now = std::chrono::steady_clock::now();
  // Processor time of the whole process, workers included: what the pool's
  // choice of workers is to keep low.
  timespec cpuNow{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuNow);
  const double cpu =
      static_cast<double>(cpuNow.tv_sec) + 1e-9 * static_cast<double>(cpuNow.tv_nsec);
  if (!waitForRefresh) {
    WorkerPool::Shared().FrameUnpaced();
  } else if (lastShown_ && lastReturned_ && lastCpu_) {
    WorkerPool::Shared().FramePaced(std::chrono::duration<double>(now - *lastReturned_).count(),
                                    cpu - *lastCpu_,
                                    std::chrono::duration<double>(now - *lastShown_).count());
  }
  lastShown_ = now;
  lastCpu_ = cpu;
  // Only what changed since the last frame need be put on the window.
  backend::FrameRect changed;
  frame.TakeChanges(changed.x0, changed.y0, changed.x1, changed.y1);
  PresentFromMemory(window, frame, waitForRefresh, &changed);
  lastReturned_ = std::chrono::steady_clock::now();
  MoveBuffersLater();
}

}  // namespace vx::d3d8::ref
