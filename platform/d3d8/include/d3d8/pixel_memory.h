// Memory for pixels, and the way texture creation hands a texture level the
// pixels it has already made elsewhere (on another thread, say) instead of
// copying them in through a lock.
#pragma once

#include <d3d8/d3d8.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace vx::d3d8 {

// A block of bytes from malloc. Zeroed blocks come from calloc, which skips
// the clearing for memory fresh from the system: a surface that is about to
// be overwritten costs no pass of its own. Raw blocks are left unset, for
// copies that are always written before they are read.
class PixelMemory {
 public:
  // An empty block when memory runs out.
  static PixelMemory Allocate(std::size_t bytes, bool zero) {
    PixelMemory m;
    void* p = zero ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1);
    if (p) m.bytes_.reset(static_cast<std::uint8_t*>(p)), m.size_ = bytes;
    return m;
  }
  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return !bytes_; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> bytes_;
  std::size_t size_ = 0;
};

// A fixed-size array of T in a PixelMemory.
template <class T>
class PixelArray {
 public:
  enum class Fill { Zero, None };
  // False when memory runs out (the old contents are kept then).
  bool Allocate(std::size_t count, Fill fill) {
    if (count > SIZE_MAX / sizeof(T)) return false;
    PixelMemory m = PixelMemory::Allocate(count * sizeof(T), fill == Fill::Zero);
    if (m.empty()) return false;
    memory_ = std::move(m);
    return true;
  }
  // Takes `memory` when it holds exactly `count` elements.
  bool Adopt(PixelMemory& memory, std::size_t count) {
    if (memory.empty() || count > SIZE_MAX / sizeof(T) || memory.size() != count * sizeof(T))
      return false;
    memory_ = std::move(memory);
    return true;
  }
  T* data() { return reinterpret_cast<T*>(memory_.data()); }
  const T* data() const { return reinterpret_cast<const T*>(memory_.data()); }
  std::size_t size() const { return memory_.size() / sizeof(T); }

 private:
  PixelMemory memory_;
};

// Makes `memory` the pixels of `level` of a texture from one of our devices,
// as if the level had been locked whole, written with them and unlocked:
// `memory` holds the level in its format, rows without padding. `opaque`:
// each pixel's fourth byte is 0xFF (X8R8G8B8 levels then sample straight from
// these bytes). On success the memory belongs to the level and `memory` is
// left empty; false when the texture is someone else's, the level cannot be
// locked now, its format has no such rows or the size differs (nothing changes).
bool AdoptTextureLevel(IDirect3DTexture8* texture, UINT level, PixelMemory& memory, bool opaque);

// The lower levels (1 on) of a texture that are still being made elsewhere,
// on another thread, from the pixels level 0 holds now. The texture calls
// Finish, once, before anything reads or writes one of those levels or
// writes level 0; Finish fills them through the texture's locks or
// AdoptTextureLevel. Until then only level 0 is read, as draws that sample
// no mip levels do. The destructor waits for the thread, which may be
// reading level 0's memory.
class PendingTextureLevels {
 public:
  virtual ~PendingTextureLevels() = default;
  virtual void Finish(IDirect3DTexture8* texture) = 0;
};

// Hands `pending` to a texture from one of our devices (false, and nothing
// taken, for anyone else's, which must be finished at once).
bool DeferTextureLevels(IDirect3DTexture8* texture, std::unique_ptr<PendingTextureLevels>& pending);

}  // namespace vx::d3d8
