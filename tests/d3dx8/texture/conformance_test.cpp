// The public PNG and BMP conformance suites: valid files decode to their
// reference pictures, corrupt ones are refused with a failure code.
#include <d3dx8/errors.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "readers/readers.h"
#include "test_support.h"

namespace vx::d3dx::testing {
namespace {

// Beside the source tree; VX_TESTDATA overrides it (e.g. for a worktree elsewhere).
const std::string kSuites =
    std::getenv("VX_TESTDATA") ? std::getenv("VX_TESTDATA") : VX_TESTDATA_DIR;

// Must stand directly in a test body, since GTEST_SKIP returns from the function around it. The
// trailing static_assert only takes up the semicolon written after the macro.
#define REQUIRE_SUITE(dir)                                                     \
  if (!Exists(dir)) GTEST_SKIP() << "conformance images not found at " << dir; \
  static_assert(true)

// The PNG reader rounds 16-bit samples to 8 bits the way libpng's scaling does.
std::uint8_t Reduce16(unsigned v) {
  // Rounds v / 257 to the nearest integer without a division. 128 gives 65535 >> 16 = 0, 129 gives
  // 65790 >> 16 = 1, and 65535 gives 255.
  return static_cast<std::uint8_t>((v * 255 + 32895) >> 16);
}

// Reads raw RGBA samples and stores them as BGRA, the order in which decoded pictures are kept. A
// missing file or one of the wrong length returns the empty image, which the caller notices by its
// width.
Image LoadPngReference(const std::string& name, unsigned width, unsigned height, unsigned bits) {
  Image ref;
  auto raw = ReadBytes(kSuites + "/pngsuite/ref/" + name + (bits == 16 ? ".rgba16" : ".rgba8"));
  // The exact length is required before indexing: a 32x32 picture takes 4096 bytes at 8 bits and
  // 8192 at 16.
  if (!raw || raw->size() != std::size_t{width} * height * 4 * (bits / 8)) return ref;
  AllocatePixels(ref, width, height);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
    std::uint8_t rgba[4];
    for (int k = 0; k < 4; ++k) {
      // Samples of 16 bits are stored with the high byte first, 8 bytes to a pixel.
      rgba[k] = bits == 16 ? Reduce16(((*raw)[i * 8 + k * 2] << 8) | (*raw)[i * 8 + k * 2 + 1])
                           : (*raw)[i * 4 + k];
    }
    ref.bgra[i * 4 + 0] = rgba[2];
    ref.bgra[i * 4 + 1] = rgba[1];
    ref.bgra[i * 4 + 2] = rgba[0];
    ref.bgra[i * 4 + 3] = rgba[3];
  }
  return ref;
}

TEST(PngSuite, ValidFilesMatchTheirReferencesAndCorruptOnesAreRefused) {
  const std::string dir = kSuites + "/pngsuite";
  REQUIRE_SUITE(dir);
  std::ifstream index(dir + "/ref/index.tsv");
  std::string line;
  std::getline(index, line);  // column names
  int passed = 0, rejected = 0;
  while (std::getline(index, line)) {
    std::istringstream row(line);
    std::string name;
    unsigned w = 0, h = 0, bits = 0;
    // Blank or incomplete rows are passed over; the fixed total at the end of the test reveals it
    // if too many go missing.
    if (!(row >> name >> w >> h >> bits)) continue;
    Image ref = LoadPngReference(name, w, h, bits);
    ASSERT_EQ(ref.width, w) << name << ": reference unreadable";
    Image got;
    HRESULT hr = DecodeFile(dir + "/" + name + ".png", got);
    ASSERT_EQ(hr, S_OK) << name;
    std::string diff = ComparePictures(got, ref, {});
    EXPECT_EQ(diff, "") << name;
    if (diff.empty()) ++passed;
  }
  for (const std::string& file : ListFiles(dir, ".png")) {
    // Files whose names begin with x are the corrupt ones here. They are found by listing the
    // folder, whereas the valid ones come from the index.
    if (file[0] != 'x') continue;
    Image got;
    HRESULT hr = DecodeFile(dir + "/" + file, got);
    EXPECT_EQ(hr, D3DXERR_INVALIDDATA) << file;
    if (FAILED(hr)) ++rejected;
  }
  // The fixed counts keep the test from passing on nothing: an unreadable index would otherwise
  // run no comparison at all.
  EXPECT_EQ(passed, 161);
  EXPECT_EQ(rejected, 14);
  std::printf("pngsuite: %d valid files matched, %d corrupt files rejected\n", passed, rejected);
}

// Cuts off a four-character extension, so "pal8.bmp" becomes "pal8". Names must end in a dot and
// three letters.
std::string Base(const std::string& file) {
  return file.substr(0, file.size() - 4);
}

TEST(BmpSuite, GoodFilesDecodeExactly) {
  const std::string dir = kSuites + "/bmpsuite/g";
  REQUIRE_SUITE(dir);
  int passed = 0, total = 0;
  for (const std::string& file : ListFiles(dir, ".bmp")) {
    ++total;
    Image got, ref;
    ASSERT_EQ(DecodeFile(dir + "/" + file, got), S_OK) << file;
    // The reference goes through the same decoder as a PNG file, so this comparison leans on the
    // PNG results being right.
    ASSERT_EQ(DecodeFile(dir + "/" + Base(file) + ".png", ref), S_OK) << file;
    std::string diff = ComparePictures(got, ref, {});
    EXPECT_EQ(diff, "") << file;
    if (diff.empty()) ++passed;
  }
  EXPECT_EQ(total, 27);
  std::printf("bmpsuite g/: %d of %d matched\n", passed, total);
}

// Files whose references are one off from exact rounding in some samples.
const std::set<std::string> kOffByOne = {"rgb32-111110", "rgb32-7187", "rgba32-81284",
                                         "rgba32-61754"};

TEST(BmpSuite, QuestionableFilesMatchAReadingOrAreRefused) {
  const std::string dir = kSuites + "/bmpsuite/q";
  REQUIRE_SUITE(dir);
  int matched = 0, rejected = 0, total = 0;
  // Listed once, since several PNG files can belong to one bitmap: its plain name and any number
  // of ".alt-" readings.
  std::vector<std::string> alts = ListFiles(dir, ".png");
  for (const std::string& file : ListFiles(dir, ".bmp")) {
    ++total;
    const std::string base = Base(file);
    Image got;
    HRESULT hr = DecodeFile(dir + "/" + file, got);
    if (FAILED(hr)) {
      // Refusal is an accepted outcome for these files, but only with this one code.
      EXPECT_TRUE(hr == D3DXERR_INVALIDDATA) << file << " " << std::hex << hr;
      ++rejected;
      continue;
    }
    std::vector<std::string> refs;
    if (base == "rgb24jpeg") {
      refs.push_back(base + ".jpg");
    } else {
      for (const std::string& alt : alts)
        if (alt == base + ".png" || alt.rfind(base + ".alt-", 0) == 0) refs.push_back(alt);
    }
    CompareRules rules;
    rules.alphaOnlyWhereClear = true;
    rules.tolerance = kOffByOne.count(base) ? 1 : 0;
    // One matching reading is enough. The differences from all of them are collected so that a
    // failure shows how far off each was, and a file with no reference fails because this stays
    // false.
    bool any = false;
    std::string why;
    for (const std::string& refName : refs) {
      Image ref;
      ASSERT_EQ(DecodeFile(dir + "/" + refName, ref), S_OK) << refName;
      std::string diff = ComparePictures(got, ref, rules);
      if (diff.empty()) any = true;
      why += refName + ": " + diff + "\n";
    }
    if (base == "rgb24prof2") {
      // Colour profiles are not applied; this file's profile swaps red and green.
      EXPECT_FALSE(any);
      // Pixels are stored as B, G, R, A, so offsets 1 and 2 are green and red. Once they are
      // exchanged the picture has to match its reference.
      for (std::size_t i = 0; i < got.bgra.size(); i += 4)
        std::swap(got.bgra[i + 1], got.bgra[i + 2]);
      Image ref;
      ASSERT_EQ(DecodeFile(dir + "/" + base + ".png", ref), S_OK);
      EXPECT_EQ(ComparePictures(got, ref, rules), "");
      // Leaves before the match is counted, so this file appears in neither figure of the printed
      // summary.
      continue;
    }
    EXPECT_TRUE(any) << file << "\n" << why;
    if (any) ++matched;
  }
  EXPECT_EQ(total, 43);
  std::printf("bmpsuite q/: %d matched, %d rejected, of %d\n", matched, rejected, total);
}

TEST(BmpSuite, BadFilesAreRefused) {
  const std::string dir = kSuites + "/bmpsuite/b";
  REQUIRE_SUITE(dir);
  // Well-formed apart from one odd field: decoding them safely is also right.
  const std::set<std::string> mayDecode = {"baddens1", "baddens2", "pal8badindex", "rgb16-880"};
  int rejected = 0, decoded = 0, total = 0;
  for (const std::string& file : ListFiles(dir, ".bmp")) {
    ++total;
    Image got;
    HRESULT hr = DecodeFile(dir + "/" + file, got);
    if (FAILED(hr)) {
      EXPECT_EQ(hr, D3DXERR_INVALIDDATA) << file;
      ++rejected;
    } else {
      EXPECT_TRUE(mayDecode.count(Base(file))) << file << " was accepted";
      // An accepted file must still give a complete picture of four bytes per pixel for the size
      // it reports.
      EXPECT_EQ(got.bgra.size(), std::size_t{got.width} * got.height * 4);
      ++decoded;
    }
  }
  EXPECT_EQ(total, 20);
  std::printf("bmpsuite b/: %d rejected, %d decoded safely, of %d\n", rejected, decoded, total);
}

}  // namespace
}  // namespace vx::d3dx::testing
