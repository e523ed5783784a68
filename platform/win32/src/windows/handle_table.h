// Checked handles: a handle value names a slot, the slot's generation and the
// kind of object, so a stale, foreign or made-up value is refused.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "win32/types.h"

namespace vx::win32 {

// Kinds of handle; the kind sits in the top bits so that one kind is never
// taken for another.
enum class HandleKind : std::uint32_t {
  Window = 0x11,
  Menu = 0x12,
  Accelerators = 0x13,
  Icon = 0x14,
  GdiObject = 0x15,
  DeviceContext = 0x16,
  FoundResource = 0x17,
  LoadedResource = 0x18,
};

// Values stay below 2^31, so they survive the 32-bit class and window longs
// the program stores them in.
template <class T>
class HandleTable {
 public:
  static constexpr std::uint32_t kSlotBits = 11;
  static constexpr std::uint32_t kGenerationBits = 13;
  static constexpr std::uint32_t kMaxSlots = (1u << kSlotBits) - 1;

  explicit HandleTable(HandleKind kind) : kind_(static_cast<std::uint32_t>(kind)) {}

  // Returns 0 when every slot is taken.
  std::uint32_t Add(std::unique_ptr<T> object) {
    std::uint32_t slot;
    if (!free_.empty()) {
      slot = free_.front();
      free_.pop_front();
    } else {
      if (slots_.size() >= kMaxSlots) return 0;
      slot = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    slots_[slot].object = std::move(object);
    ++count_;
    return Encode(slot, slots_[slot].generation);
  }

  T* Get(std::uint32_t value) const {
    const Slot* s = Find(value);
    return s ? s->object.get() : nullptr;
  }

  std::unique_ptr<T> Remove(std::uint32_t value) {
    Slot* s = const_cast<Slot*>(Find(value));
    if (!s) return nullptr;
    std::unique_ptr<T> object = std::move(s->object);
    s->generation = (s->generation + 1) & ((1u << kGenerationBits) - 1);
    free_.push_back(static_cast<std::uint32_t>(s - slots_.data()));
    --count_;
    return object;
  }

  std::size_t Count() const { return count_; }

  // Live handles, in slot order.
  std::vector<std::uint32_t> Handles() const {
    std::vector<std::uint32_t> all;
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].object) all.push_back(Encode(i, slots_[i].generation));
    }
    return all;
  }

  void Clear() { *this = HandleTable(static_cast<HandleKind>(kind_)); }

 private:
  struct Slot {
    std::uint32_t generation = 0;
    std::unique_ptr<T> object;
  };

  std::uint32_t Encode(std::uint32_t slot, std::uint32_t generation) const {
    return (kind_ << (kSlotBits + kGenerationBits)) | (generation << kSlotBits) | (slot + 1);
  }

  const Slot* Find(std::uint32_t value) const {
    if ((value >> (kSlotBits + kGenerationBits)) != kind_) return nullptr;
    std::uint32_t slot = (value & kMaxSlots);
    std::uint32_t generation = (value >> kSlotBits) & ((1u << kGenerationBits) - 1);
    if (slot == 0 || slot > slots_.size()) return nullptr;
    const Slot& s = slots_[slot - 1];
    if (!s.object || s.generation != generation) return nullptr;
    return &s;
  }

  std::uint32_t kind_;
  std::vector<Slot> slots_;
  std::deque<std::uint32_t> free_;  // oldest first, so a slot is reused as late as possible
  std::size_t count_ = 0;
};

// Handle values travel as pointers; anything beyond 32 bits is foreign.
template <class H>
std::uint32_t HandleValue(H handle) {
  auto v = reinterpret_cast<std::uintptr_t>(handle);
  return v > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(v);
}

template <class H>
H MakeHandle(std::uint32_t value) {
  return reinterpret_cast<H>(static_cast<std::uintptr_t>(value));
}

}  // namespace vx::win32
