// Writing captured frames as PNG files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirrorshot {

// `pixels` are X8R8G8B8, rows top-down, packed. Returns false with `error` set.
bool WritePng(const std::string& path, std::uint32_t width, std::uint32_t height,
              const std::vector<std::uint32_t>& pixels, std::string& error);

}  // namespace mirrorshot
