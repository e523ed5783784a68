// Little-endian field access into a byte range; every read is bounds checked
// by the caller through Has(), so a short file never reads past its end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vx::d3dx {

struct ByteView {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;

  bool Has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= size && count <= size - offset;
  }
  std::uint16_t U16(std::size_t at) const {
    return static_cast<std::uint16_t>(data[at] | (data[at + 1] << 8));
  }
  std::uint32_t U32(std::size_t at) const {
    return std::uint32_t{data[at]} | (std::uint32_t{data[at + 1]} << 8) |
           (std::uint32_t{data[at + 2]} << 16) | (std::uint32_t{data[at + 3]} << 24);
  }
  std::int32_t S32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }
};

}  // namespace vx::d3dx
