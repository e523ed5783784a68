// Level-by-level filling of textures; see texture_levels.h.
#include "texture_levels.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "dxt_encode.h"
#include "pixel_formats.h"
#include "readers/dxt.h"

namespace vx::d3dx {
namespace {

// Converts one level row by row. The source is tightly packed at Width * 4 bytes a row, while the
// texture's rows lie `Pitch` bytes apart, which may be more. The result of the unlock is the
// result of the call.
HRESULT WriteLevel(IDirect3DTexture8* texture, UINT level, const D3DSURFACE_DESC& desc,
                   const std::uint8_t* bgra, bool dither) {
  D3DLOCKED_RECT locked{};
  HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  auto* out = static_cast<std::uint8_t*>(locked.pBits);
  for (UINT y = 0; y < desc.Height; ++y)
    WriteRow(bgra + std::size_t{y} * desc.Width * 4, desc.Width, desc.Format,
             out + std::ptrdiff_t{y} * locked.Pitch, y, dither);
  return texture->UnlockRect(level);
}

// The counterpart of WriteLevel for block-compressed formats. The encoder gets the whole level at
// once, because a block covers four pixel rows.
HRESULT EncodeLevel(IDirect3DTexture8* texture, UINT level, const D3DSURFACE_DESC& desc,
                    const std::uint8_t* bgra) {
  D3DLOCKED_RECT locked{};
  HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  EncodeDxt(desc.Format, bgra, desc.Width, desc.Height, static_cast<std::uint8_t*>(locked.pBits),
            locked.Pitch);
  return texture->UnlockRect(level);
}

// Copies the file's blocks without decoding them. Sizes are checked before the lock, so a refusal
// leaves the level untouched and unlocked.
HRESULT CopyBlocks(IDirect3DTexture8* texture, UINT level, const D3DSURFACE_DESC& desc,
                   const CompressedLevel& stored) {
  if (stored.width != desc.Width || stored.height != desc.Height) return D3DERR_INVALIDCALL;
  // Partial blocks count as whole ones: a width of 10 gives (10 + 3) / 4 = 3 blocks, 24 bytes a
  // row in DXT1 with its 8-byte blocks.
  std::size_t rowBytes =
      std::size_t{std::max<UINT>(1, (desc.Width + 3) / 4)} * DxtBlockBytes(desc.Format);
  UINT rows = std::max<UINT>(1, (desc.Height + 3) / 4);
  // Without this the copy below would read past the end of a truncated level.
  if (stored.blocks.size() < rowBytes * rows) return D3DERR_INVALIDCALL;
  D3DLOCKED_RECT locked{};
  HRESULT hr = texture->LockRect(level, &locked, nullptr, 0);
  if (FAILED(hr)) return hr;
  auto* out = static_cast<std::uint8_t*>(locked.pBits);
  for (UINT r = 0; r < rows; ++r)
    std::memcpy(out + std::ptrdiff_t{r} * locked.Pitch, stored.blocks.data() + r * rowBytes,
                rowBytes);
  return texture->UnlockRect(level);
}

}  // namespace

namespace {

// True when no alpha byte differs from 0xFF, which includes an empty block. Stops at the first
// pixel that isn't opaque.
bool Opaque(const d3d8::PixelMemory& bgra) {
  const std::uint8_t* p = bgra.data();
  std::size_t i = 0;
#ifdef __SSE2__
  // Little-endian lanes: each pixel's alpha is the top byte of its lane.
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 16 <= bgra.size(); i += 16) {
    __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), alpha);
    // Four equal lanes set all 16 mask bits; a single lower alpha clears the four bits of its
    // lane.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, alpha)) != 0xFFFF) return false;
  }
#endif
  // `i` is at the start of a pixel here, so adding 3 lands on its alpha. After the SSE2 loop at
  // most three pixels remain; without SSE2 this loop checks the whole picture.
  for (i += 3; i < bgra.size(); i += 4)
    if (p[i] != 0xFF) return false;
  return true;
}

}  // namespace

// Makes the levels in order, each resized from the one before, with `current`, `cw` and `ch`
// describing the source of the next. Failure shows as an empty chain, since nothing is returned.
void BuildChain(const std::uint8_t* picture, UINT pw, UINT ph, d3d8::PixelMemory* pictureBlock,
                bool pictureOpaque, UINT width, UINT height, UINT levels,
                const FilterSpec& imageFilter, const FilterSpec& mipFilter,
                std::vector<ChainLevel>& chain) {
  chain.clear();
  chain.resize(levels);
  // Set once the caller's block has moved into level 0, so that a failure at a later level can
  // give it back.
  bool tookBlock = false;
  // Nothing made: the picture's block goes back where the caller reads it.
  auto fail = [&] {
    if (tookBlock) *pictureBlock = std::move(chain[0].bgra);
    chain.clear();
  };
  const std::uint8_t* current = picture;
  UINT cw = pw, ch = ph;
  try {
    for (UINT level = 0; level < levels; ++level) {
      ChainLevel& out = chain[level];
      // Halves are rounded down but kept at 1 or more: 20x6 is followed by 10x3, 5x1, 2x1 and 1x1.
      out.width = level == 0 ? width : std::max<UINT>(1, chain[level - 1].width / 2);
      out.height = level == 0 ? height : std::max<UINT>(1, chain[level - 1].height / 2);
      // After 1x1 the next size is 1x1 again, so too large a level count shows up as a lower level
      // that needs no resizing.
      const bool resized = out.width != cw || out.height != ch;
      // Every level past the first shrinks, as levels never outnumber a full chain.
      if (level > 0 && !resized) return fail();
      const std::size_t bytes = std::size_t{out.width} * out.height * 4;
      // The block is taken only if it is the very memory `picture` points to and has exactly this
      // level's size; otherwise the pixels are copied below.
      if (!resized && pictureBlock && pictureBlock->data() == picture &&
          pictureBlock->size() == bytes) {
        out.bgra = std::move(*pictureBlock);  // the decoded picture is this level already
        out.opaque = pictureOpaque || Opaque(out.bgra);
        tookBlock = true;
        // `current`, `cw` and `ch` stay as they are: the sizes already agree, and `picture` must
        // still point at the pixels after the move, as the next level is filtered from there.
        continue;
      }
      out.bgra = d3d8::PixelMemory::Allocate(bytes, false);
      if (out.bgra.empty()) return fail();
      if (resized) {
        Resample(current, cw, ch, out.bgra.data(), out.width, out.height,
                 level == 0 ? imageFilter : mipFilter);
      } else {
        // Reached for level 0 alone, as a lower level of unchanged size has already failed above.
        std::memcpy(out.bgra.data(), current, out.bgra.size());  // the picture as it is
      }
      out.opaque = Opaque(out.bgra);
      current = out.bgra.data();
      cw = out.width;
      ch = out.height;
    }
  } catch (const std::bad_alloc&) {
    fail();
  }
}

// Reserves the memory ahead of the filtering, so ComputeLowerLevels has just to fill it. After
// false the chain may be partly set up and must not be used.
bool AllocateLowerLevels(UINT width, UINT height, UINT levels, std::vector<ChainLevel>& chain) {
  try {
    chain.clear();
    chain.resize(levels);
    UINT w = width, h = height;
    for (UINT level = 0; level < levels; ++level) {
      ChainLevel& out = chain[level];
      if (level > 0) {
        // 4x2 allows three levels, 4x2, 2x1 and 1x1; asking for a fourth ends here.
        if (w == 1 && h == 1) return false;  // more levels than a full chain has
        w = std::max<UINT>(1, w / 2);
        h = std::max<UINT>(1, h / 2);
        out.bgra = d3d8::PixelMemory::Allocate(std::size_t{w} * h * 4, false);
        if (out.bgra.empty()) return false;
      }
      out.width = w;
      out.height = h;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Expects the sizes and memory set up by AllocateLowerLevels, and `top` to stay readable
// throughout. It starts again from level 1 on each call, so it can be repeated after a failure. A
// chain of one level succeeds with nothing to do.
bool ComputeLowerLevels(std::vector<ChainLevel>& chain, const std::uint8_t* top,
                        const FilterSpec& mipFilter) {
  const std::uint8_t* current = top;
  try {
    for (std::size_t level = 1; level < chain.size(); ++level) {
      const ChainLevel& above = chain[level - 1];
      ChainLevel& out = chain[level];
      Resample(current, above.width, above.height, out.bgra.data(), out.width, out.height,
               mipFilter);
      // Recorded for FillTextureLevels, which hands a level to an X8R8G8B8 texture only when it is
      // opaque.
      out.opaque = Opaque(out.bgra);
      current = out.bgra.data();
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Gets each level from one of three sources: the file's blocks, the ready-made chain, or a resize
// of the level before. An error ends the work at once, and levels already filled stay so.
HRESULT FillTextureLevels(IDirect3DTexture8* texture, const Image& image,
                          const FilterSpec& imageFilter, const FilterSpec& mipFilter,
                          bool useCompressed, std::vector<ChainLevel>* chain,
                          const std::uint8_t* pixels, UINT firstLevel, UINT endLevel) {
  const DWORD levels = std::min<DWORD>(texture->GetLevelCount(), endLevel);
  // Starting further down needs a chain that covers the levels to fill; otherwise the work begins
  // again at level 0, from the picture.
  if (!chain || chain->size() < levels) firstLevel = 0;
  // `current` is the level just written: the picture itself while no level
  // has needed resizing, else one of the two buffers.
  std::vector<std::uint8_t> buffers[2];
  const std::uint8_t* current = pixels ? pixels : image.bgra.data();
  UINT cw = image.width, ch = image.height;
  int spare = 0;
  for (UINT level = firstLevel; level < levels; ++level) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = texture->GetLevelDesc(level, &desc);
    if (FAILED(hr)) return hr;
    if (useCompressed) {
      // Blocks can't be converted on the way, so the file needs one stored level per texture
      // level, in the texture's own format.
      if (level >= image.compressed.size() || desc.Format != image.fileFormat)
        return D3DERR_INVALIDCALL;
      hr = CopyBlocks(texture, level, desc, image.compressed[level]);
      if (FAILED(hr)) return hr;
      continue;
    }
    bool compressed = IsDxtFormat(desc.Format);
    // Refuses formats that are neither block-compressed nor known to the row writer, before the
    // level is locked.
    if ((!compressed && WritableBytesPerPixel(desc.Format) == 0) || desc.Width == 0 ||
        desc.Height == 0)
      return D3DERR_INVALIDCALL;
    if (chain && !(level < chain->size() && (*chain)[level].width == desc.Width &&
                   (*chain)[level].height == desc.Height)) {
      // Levels above the first to fill are not at hand to resize from.
      if (firstLevel > 0) return D3DERR_INVALIDCALL;
      chain = nullptr;  // from here on the texture's sizes are not the chain's
    }
    if (chain) {
      ChainLevel& made = (*chain)[level];
      current = made.bgra.data();  // stays where it is when the texture takes it
      // Kept up to date although the chain needs no resizing: if the next level doesn't fit the
      // chain, it is resized from this one.
      cw = desc.Width;
      ch = desc.Height;
      // These formats store the bytes unchanged (X8R8G8B8 sets the fourth to 0xFF).
      if ((desc.Format == D3DFMT_A8R8G8B8 || (desc.Format == D3DFMT_X8R8G8B8 && made.opaque)) &&
          d3d8::AdoptTextureLevel(texture, level, made.bgra, made.opaque))
        continue;
    } else if (desc.Width != cw || desc.Height != ch) {
      // Resample reads `current` while it writes `next`, so the two must differ. The buffers take
      // turns, and `spare` is the one `current` doesn't point into.
      std::vector<std::uint8_t>& next = buffers[spare];
      next.resize(std::size_t{desc.Width} * desc.Height * 4);
      Resample(current, cw, ch, next.data(), desc.Width, desc.Height,
               level == 0 ? imageFilter : mipFilter);
      current = next.data();
      spare ^= 1;
      cw = desc.Width;
      ch = desc.Height;
    }
    // Also reached by chain levels the texture didn't adopt and by a level 0 of the picture's own
    // size. Dithering applies to uncompressed formats alone.
    hr = compressed ? EncodeLevel(texture, level, desc, current)
                    : WriteLevel(texture, level, desc, current,
                                 level == 0 ? imageFilter.dither : mipFilter.dither);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace vx::d3dx
