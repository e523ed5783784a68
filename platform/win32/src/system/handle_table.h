// A table of live objects addressed by checkable handles: a handle value names
// a slot and the generation the slot had when the object was added, so a stale
// or foreign value is refused instead of followed.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

static_assert(sizeof(std::uintptr_t) == 8, "handle values need 64 bits");

namespace vx::win32 {

template <typename T>
class HandleTable {
 public:
  // `tag` (1..255) keeps the values of different tables apart.
  explicit HandleTable(std::uint8_t tag) : tag_(tag) {}

  // The handle value of the new entry, or 0 when the table is full.
  std::uintptr_t Add(T item) {
    std::lock_guard lock(mutex_);
    std::size_t slot = 0;
    while (slot < slots_.size() && slots_[slot].item) ++slot;
    if (slot == slots_.size()) {
      if (slots_.size() >= kMaxSlots) return 0;
      slots_.emplace_back();
    }
    Slot& s = slots_[slot];
    s.generation = (s.generation + 1) & kGenerationMask;
    if (s.generation == 0) s.generation = 1;
    s.item = std::move(item);
    return Encode(slot, s.generation);
  }

  // A copy of the entry behind `handle`, or nothing when it is not live.
  std::optional<T> Get(std::uintptr_t handle) const {
    std::lock_guard lock(mutex_);
    const Slot* s = Find(handle);
    if (!s) return std::nullopt;
    return s->item;
  }

  // Removes the entry and hands it back; nothing when the handle is not live.
  std::optional<T> Remove(std::uintptr_t handle) {
    std::lock_guard lock(mutex_);
    Slot* s = const_cast<Slot*>(Find(handle));
    if (!s) return std::nullopt;
    std::optional<T> item = std::move(s->item);
    s->item.reset();
    return item;
  }

  // Every live entry, removed (for test resets).
  std::vector<T> RemoveAll() {
    std::lock_guard lock(mutex_);
    std::vector<T> items;
    for (Slot& s : slots_) {
      if (s.item) items.push_back(std::move(*s.item));
      s.item.reset();
    }
    return items;
  }

 private:
  static constexpr std::size_t kMaxSlots = 4096;
  static constexpr std::uint32_t kGenerationMask = 0xFFFFFF;

  struct Slot {
    std::uint32_t generation = 0;
    std::optional<T> item;
  };

  // Layout: tag in bits 40..47, generation in 16..39, slot + 1 in 0..15. The
  // values stay far from 0, -1 and the small predefined constants.
  std::uintptr_t Encode(std::size_t slot, std::uint32_t generation) const {
    return (std::uintptr_t{tag_} << 40) | (std::uintptr_t{generation} << 16) | (slot + 1);
  }

  const Slot* Find(std::uintptr_t handle) const {
    if ((handle >> 40) != tag_) return nullptr;
    std::size_t index = handle & 0xFFFF;
    std::uint32_t generation = (handle >> 16) & kGenerationMask;
    if (index == 0 || index > slots_.size()) return nullptr;
    const Slot& s = slots_[index - 1];
    if (!s.item || s.generation != generation) return nullptr;
    return &s;
  }

  const std::uint8_t tag_;
  mutable std::mutex mutex_;
  std::vector<Slot> slots_;
};

}  // namespace vx::win32
