// File access and picture comparison for the texture tests.
#include "test_support.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "readers/readers.h"

namespace vx::d3dx::testing {

// Gives the texture tests their files and their picture checks. Bytes read from disk go through
// the readers' dispatch into an Image, and two such images are then compared pixel by pixel in
// RGBA order. The comparison returns text rather than a verdict, so an empty string means equal
// and anything else can go straight into a failure message.
std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that opens but holds nothing gives an empty vector, not nullopt.
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> ListFiles(const std::string& dir, const std::string& suffix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // The name must be longer than the suffix, which keeps the subtraction from wrapping and
      // leaves out a file named just ".bmp".
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        names.push_back(name);
    }
    closedir(d);
  }
  // readdir promises no order, so sorting keeps runs alike.
  std::sort(names.begin(), names.end());
  return names;
}

HRESULT DecodeFile(const std::string& path, Image& out) {
  auto bytes = ReadBytes(path);
  if (!bytes) return E_FAIL;
  return DecodeImage(bytes->data(), bytes->size(), DecodeHints{}, out);
}

Rgba PixelAt(const Image& image, unsigned x, unsigned y) {
  // The caller keeps x and y inside the picture. With width 5, pixel (2, 1) starts at byte (5 + 2)
  // * 4 = 28, stored blue first.
  const std::uint8_t* p = image.bgra.data() + (std::size_t{y} * image.width + x) * 4;
  return {p[2], p[1], p[0], p[3]};
}

std::string ComparePictures(const Image& actual, const Image& expected, const CompareRules& rules) {
  std::ostringstream msg;
  if (actual.width != expected.width || actual.height != expected.height) {
    msg << "size " << actual.width << "x" << actual.height << ", expected " << expected.width << "x"
        << expected.height;
    return msg.str();
  }
  long differing = 0;
  for (unsigned y = 0; y < actual.height; ++y) {
    for (unsigned x = 0; x < actual.width; ++x) {
      Rgba a = PixelAt(actual, x, y), e = PixelAt(expected, x, y);
      auto off = [&](int p, int q) { return std::abs(p - q) > rules.tolerance; };
      bool bad = off(a.a, e.a);
      if (!(rules.alphaOnlyWhereClear && e.a == 0))
        bad = bad || off(a.r, e.r) || off(a.g, e.g) || off(a.b, e.b);
      // The post-increment counts each bad pixel but describes just the first.
      if (bad && differing++ == 0) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "first at (%u,%u): got %02x%02x%02x%02x expected %02x%02x%02x%02x (RGBA); ",
                      x, y, a.r, a.g, a.b, a.a, e.r, e.g, e.b, e.a);
        msg << text;
      }
    }
  }
  if (differing == 0) return {};
  msg << differing << " pixels differ";
  return msg.str();
}

}  // namespace vx::d3dx::testing
