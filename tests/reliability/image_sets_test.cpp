// The Targa, DDS and Netpbm conformance sets made with ImageMagick and netpbm
// (images/make-sets.sh): each file the reader takes decodes to ImageMagick's
// own reading of it within the stated tolerance; the kinds it does not take
// are refused with a failure code.
#include <d3dx8/errors.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "readers/readers.h"

namespace {

const std::string kSets = std::string(VX_SOURCE_DIR) + "/tests/reliability/images/";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// How far `image` is from the RGBA reference at worst, over the samples that
// mean something (only alpha where the reference is fully transparent).
int WorstDifference(const vx::d3dx::Image& image, const std::string& rgba, bool withAlpha) {
  int worst = 0;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const std::uint8_t* got = image.bgra.data() + i;
    const auto want = [&](int k) { return static_cast<std::uint8_t>(rgba[i + k]); };
    if (withAlpha) worst = std::max(worst, std::abs(got[3] - want(3)));
    if (want(3) == 0) continue;
    worst = std::max({worst, std::abs(got[2] - want(0)), std::abs(got[1] - want(1)),
                      std::abs(got[0] - want(2))});
  }
  return worst;
}

TEST(ImageSets, EveryFileDecodesToItsReferenceOrIsRefused) {
  std::ifstream index(kSets + "index.tsv");
  ASSERT_TRUE(index) << "no index in " << kSets;
  std::string line;
  std::getline(index, line);  // column names
  int decoded = 0, refused = 0;
  while (std::getline(index, line)) {
    std::istringstream row(line);
    std::string file, expect;
    unsigned width = 0, height = 0;
    int tolerance = 0;
    ASSERT_TRUE(row >> file >> width >> height >> expect >> tolerance) << line;
    SCOPED_TRACE(file);
    std::string bytes = ReadAll(kSets + file);
    ASSERT_FALSE(bytes.empty());
    vx::d3dx::Image image;
    HRESULT hr = vx::d3dx::DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                       bytes.size(), vx::d3dx::DecodeHints{}, image);
    if (expect == "refuse") {
      EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
      EXPECT_TRUE(image.bgra.empty());
      refused += hr == D3DXERR_INVALIDDATA;
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    std::string reference = ReadAll(kSets + file + ".rgba");
    ASSERT_EQ(reference.size(), std::size_t{width} * height * 4);
    // "colour": the file's alpha is read differently by different decoders.
    int worst = WorstDifference(image, reference, expect != "colour");
    EXPECT_LE(worst, tolerance);
    decoded += worst <= tolerance;
  }
  std::cout << "image sets: " << decoded << " decoded to their references, " << refused
            << " refused\n";
  EXPECT_GT(decoded, 0);
}

}  // namespace
