// Helpers of the texture tests: files, decoding, and picture comparison.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image.h"

namespace vx::d3dx::testing {

std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path);
bool Exists(const std::string& path);
std::vector<std::string> ListFiles(const std::string& dir, const std::string& suffix);

// Decodes a file with the readers' dispatch; the result code is returned.
HRESULT DecodeFile(const std::string& path, Image& out);

// Pixel (x, y) as R, G, B, A.
struct Rgba {
  std::uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};
Rgba PixelAt(const Image& image, unsigned x, unsigned y);

struct CompareRules {
  int tolerance = 0;                 // per channel
  bool alphaOnlyWhereClear = false;  // where the expected alpha is 0, compare alpha only
};

// Empty when equal; else says how many pixels differ and shows the first.
std::string ComparePictures(const Image& actual, const Image& expected, const CompareRules& rules);

}  // namespace vx::d3dx::testing
