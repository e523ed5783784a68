// Texture creation on a device of the test's making: sizes, mip chain values,
// format choice, colour key, compressed pass-through and failure codes.
#include <d3d8/live_objects.h>
#include <d3dx8/errors.h>
#include <d3dx8/texture.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "fake_device.h"
#include "format_choice.h"
#include "readers/dxt.h"
#include "resample.h"
#include "test_support.h"
#include "texture_prefetch.h"
#include "texture_size.h"

namespace vx::d3dx::testing {
namespace {

// Checks texture creation against a fake device that records what it was asked for and keeps the
// texels it was given. The first fixture sends pictures from memory or from fixture files through
// the creation calls and compares size, format, levels and texels with values worked out here. Two
// tables then exercise the size and format choices without a device. The prefetch fixture makes
// each texture twice, once after a prefetch and once alone, and requires equal results. The last
// test compares two resampling paths byte for byte. Both fixtures count live objects to find
// leaks.
const std::string kFixtures = VX_FIXTURE_DIR;
// The triangle kernel is 0x4 and mirroring on all three axes 0x70000. The dither bit is not set,
// so format conversion with this filter rounds each channel on its own.
constexpr DWORD kSceneFilter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR;  // 0x70004

// A device and the texture it made, released at the end of each test.
class CreateTexture : public ::testing::Test {
 protected:
  // The texture goes first, then the device, and only then are live objects counted, as both would
  // still be included before.
  void TearDown() override {
    if (texture_) texture_->Release();
    device_->Release();
    if (liveBefore_ >= 0) {
      EXPECT_EQ(LiveObjectCount(), liveBefore_) << "objects leaked";
    }
  }

  // Overwrites texture_ without releasing it, so a test that creates more than one texture has to
  // release the earlier one itself. The defaults stand for the ordinary scene call.
  HRESULT FromMemory(const std::vector<std::uint8_t>& bytes, D3DFORMAT format = D3DFMT_UNKNOWN,
                     DWORD filter = kSceneFilter, DWORD mipFilter = kSceneFilter,
                     UINT width = D3DX_DEFAULT, UINT height = D3DX_DEFAULT, D3DCOLOR colorKey = 0) {
    return D3DXCreateTextureFromFileInMemoryEx(
        device_, bytes.data(), static_cast<UINT>(bytes.size()), width, height, D3DX_DEFAULT, 0,
        format, D3DPOOL_MANAGED, filter, mipFilter, colorKey, &info_, nullptr, &texture_);
  }
  HRESULT FromFixture(const std::string& name, D3DFORMAT format = D3DFMT_UNKNOWN) {
    return D3DXCreateTextureFromFileExA(device_, (kFixtures + "/" + name).c_str(), D3DX_DEFAULT,
                                        D3DX_DEFAULT, D3DX_DEFAULT, 0, format, D3DPOOL_MANAGED,
                                        kSceneFilter, kSceneFilter, 0, &info_, nullptr, &texture_);
  }
  // The cast holds because the textures in this fixture come from the fake device. It needs a
  // creation that succeeded.
  FakeTexture& Made() { return *static_cast<FakeTexture*>(texture_); }

  long liveBefore_ = LiveObjectCount();  // before the device below
  FakeDevice* device_ = new FakeDevice;
  IDirect3DTexture8* texture_ = nullptr;
  D3DXIMAGE_INFO info_{};
};

// Builds a binary PPM in memory. The header ends in exactly one white-space byte, after which the
// samples begin; rgb has to hold w * h * 3 bytes.
std::vector<std::uint8_t> Ppm(unsigned w, unsigned h, const std::vector<std::uint8_t>& rgb) {
  std::string header = "P6 " + std::to_string(w) + " " + std::to_string(h) + " 255\n";
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), rgb.begin(), rgb.end());
  return bytes;
}

// A 4x4 grey picture whose samples all differ.
const unsigned kGrey4[4][4] = {
    {10, 200, 30, 90}, {250, 0, 120, 60}, {5, 80, 160, 240}, {33, 77, 111, 222}};

// All three channels are equal, so the tests can compare any single one with the grey table.
std::vector<std::uint8_t> Grey4Ppm() {
  std::vector<std::uint8_t> rgb;
  for (auto& row : kGrey4)
    for (unsigned v : row)
      rgb.insert(rgb.end(), {std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
  return Ppm(4, 4, rgb);
}

// Published triangle filter halving a side, with mirrored edges: each output
// sample weighs the four nearest inputs 1, 3, 3, 1 (eighths).
std::vector<std::vector<double>> TriangleHalve(const std::vector<std::vector<double>>& in) {
  // The input must be square with an even side, as one size serves both directions.
  int n = static_cast<int>(in.size()), m = n / 2;
  // Mirrors an index about the edge with the edge sample repeated: -1 becomes 0, and n becomes n -
  // 1.
  auto at = [&](int i) { return i < 0 ? -i - 1 : (i >= n ? 2 * n - 1 - i : i); };
  const double w[4] = {1, 3, 3, 1};
  std::vector<std::vector<double>> out(m, std::vector<double>(m));
  for (int y = 0; y < m; ++y)
    for (int x = 0; x < m; ++x) {
      double s = 0;
      // For output 0 the inputs -1, 0, 1, 2 become 0, 0, 1, 2, which weighs them 4, 3, 1. With the
      // grey table the first sample sums to 6460, and 6460 / 64 = 100.9 rounds to 101.
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) s += w[j] * w[i] * in[at(2 * y - 1 + j)][at(2 * x - 1 + i)];
      // Rounded at each level, because the next level is made from the stored bytes and not from
      // exact values.
      out[y][x] = std::floor(s / 64 + 0.5);
    }
  return out;
}

TEST_F(CreateTexture, SceneCallGivesAManagedPowerOfTwoTextureWithAFullChain) {
  // With this capability set the 5x3 picture has to grow to 8x4; the size tests without it keep
  // odd sides.
  device_->caps.TextureCaps |= D3DPTEXTURECAPS_POW2;
  ASSERT_EQ(FromFixture("true24.tga"), S_OK);
  EXPECT_EQ(device_->lastWidth, 8u);
  EXPECT_EQ(device_->lastHeight, 4u);
  EXPECT_EQ(device_->lastLevels, 4u);  // 8x4, 4x2, 2x1, 1x1
  EXPECT_EQ(device_->lastPool, D3DPOOL_MANAGED);
  EXPECT_EQ(device_->lastFormat, D3DFMT_X8R8G8B8);  // the device has no R8G8B8
  // Each level that was locked for writing has been unlocked again.
  EXPECT_EQ(Made().locked, 0);
  // The image information describes the file, so it keeps 5x3, one level and the 24-bit format
  // even though the texture differs in all three.
  EXPECT_EQ(info_.Width, 5u);
  EXPECT_EQ(info_.Height, 3u);
  EXPECT_EQ(info_.Depth, 1u);
  EXPECT_EQ(info_.MipLevels, 1u);
  EXPECT_EQ(info_.Format, D3DFMT_R8G8B8);
  EXPECT_EQ(info_.ResourceType, D3DRTYPE_TEXTURE);
  EXPECT_EQ(info_.ImageFileFormat, D3DXIFF_TGA);
}

TEST_F(CreateTexture, MipLevelsAreTriangleFilteredWithMirroredEdges) {
  ASSERT_EQ(FromMemory(Grey4Ppm()), S_OK);
  ASSERT_EQ(Made().levels.size(), 3u);
  std::vector<std::vector<double>> level0(4, std::vector<double>(4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      level0[y][x] = kGrey4[y][x];
      // Level 0 is an unfiltered copy. Multiplying by 0x010101 repeats the grey in three channels:
      // 200 gives 0xFFC8C8C8.
      EXPECT_EQ(Made().Texel(0, x, y), 0xFF000000u | kGrey4[y][x] * 0x010101u) << x << "," << y;
    }
  auto level1 = TriangleHalve(level0);
  auto level2 = TriangleHalve(level1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(Made().Texel(1, x, y) & 0xFF, unsigned(level1[y][x])) << x << "," << y;
  EXPECT_EQ(Made().Texel(2, 0, 0) & 0xFF, unsigned(level2[0][0]));
}

TEST_F(CreateTexture, DefaultMipFilterAveragesBoxes) {
  ASSERT_EQ(FromMemory(Grey4Ppm(), D3DFMT_UNKNOWN, D3DX_DEFAULT, D3DX_DEFAULT), S_OK);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      unsigned sum = kGrey4[2 * y][2 * x] + kGrey4[2 * y][2 * x + 1] + kGrey4[2 * y + 1][2 * x] +
                     kGrey4[2 * y + 1][2 * x + 1];
      // Adding 2 rounds to nearest: 10 + 200 + 250 + 0 = 460 gives 115. The triangle kernel gives
      // 101 for the same texel, so the two filters cannot be confused.
      EXPECT_EQ(Made().Texel(1, x, y) & 0xFF, (sum + 2) / 4) << x << "," << y;
    }
}

TEST_F(CreateTexture, GreyPicturesKeepLuminanceWhereTheDeviceHasIt) {
  device_->formats.insert(D3DFMT_L8);
  ASSERT_EQ(FromFixture("grey.pgm"), S_OK);
  EXPECT_EQ(device_->lastFormat, D3DFMT_L8);
  // The texel at column 1, row 2 is 40 + 140 = 180, stored as a single luminance byte.
  EXPECT_EQ(Made().Texel(0, 1, 2), (1 * 40 + 2 * 70) & 0xFFu);
}

TEST_F(CreateTexture, ExplicitSixteenBitFormatRoundsEachChannel) {
  // The format has to be offered by the device first, or the request would fall back to another
  // one.
  device_->formats.insert(D3DFMT_R5G6B5);
  ASSERT_EQ(FromFixture("true24.tga", D3DFMT_R5G6B5), S_OK);
  // (132, 65, 33) rounds to (16, 16, 4); with the scene's filter there is no dither.
  EXPECT_EQ(Made().Texel(0, 0, 1), (16u << 11) | (16u << 5) | 4u);
  EXPECT_EQ(Made().Texel(0, 4, 0), 0xFFFFu);
}

TEST_F(CreateTexture, DitherSpreadsTheRoundingOfShortChannels) {
  device_->formats.insert(D3DFMT_R5G6B5);
  std::vector<std::uint8_t> flat(8 * 8 * 3, 100);  // 100 is 12.16 of 31
  for (DWORD dither : {DWORD{0}, D3DX_FILTER_DITHER}) {
    // The 8x8 picture keeps its size, so the point filter changes nothing and only the conversion
    // to 5 and 6 bits is under test.
    ASSERT_EQ(FromMemory(Ppm(8, 8, flat), D3DFMT_R5G6B5, D3DX_FILTER_POINT | dither), S_OK);
    std::set<unsigned> reds;
    double sum = 0;
    for (unsigned y = 0; y < 8; ++y)
      for (unsigned x = 0; x < 8; ++x) {
        unsigned red = Made().Texel(0, x, y) >> 11;
        reds.insert(red);
        sum += red;
      }
    if (dither) {
      EXPECT_EQ(reds, (std::set<unsigned>{12, 13}));
      // The mean must stay near 12.157, the exact value of 100 on a scale of 31. The tolerance of
      // 1/16 amounts to 4 of the 64 pixels, so between 7 and 14 of them may be 13.
      EXPECT_NEAR(sum / 64, 100 * 31 / 255.0, 1.0 / 16);
    } else {
      EXPECT_EQ(reds, std::set<unsigned>{12});
    }
    // The next round overwrites the pointer, and TearDown releases only the last texture.
    texture_->Release();
    texture_ = nullptr;
  }
}

TEST_F(CreateTexture, ColourKeyMakesMatchingPixelsTransparentBlack) {
  // The first pixel is magenta and equals the key 0xFFFF00FF. It must become 0 in all four
  // channels, not just lose its alpha; the second pixel stays opaque and unchanged.
  auto rgb = std::vector<std::uint8_t>{255, 0, 255, 10, 20, 30};
  ASSERT_EQ(FromMemory(Ppm(2, 1, rgb), D3DFMT_UNKNOWN, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                       D3DX_DEFAULT, D3DX_DEFAULT, 0xFFFF00FF),
            S_OK);
  EXPECT_EQ(device_->lastFormat, D3DFMT_A8R8G8B8);  // keyed pixels need alpha
  EXPECT_EQ(Made().Texel(0, 0, 0), 0u);
  EXPECT_EQ(Made().Texel(0, 1, 0), 0xFF0A141Eu);
}

TEST_F(CreateTexture, CompressedFilesPassThroughWhenTheDeviceTakesThem) {
  device_->formats.insert(D3DFMT_DXT1);
  auto bytes = ReadBytes(kFixtures + "/dxt1mips.dds");
  ASSERT_TRUE(bytes);
  ASSERT_EQ(FromFixture("dxt1mips.dds"), S_OK);
  EXPECT_EQ(device_->lastFormat, D3DFMT_DXT1);
  ASSERT_EQ(Made().levels.size(), 4u);
  // Level 1 is the file's own green block, not a filtered red one.
  const std::uint8_t* stored = bytes->data() + 128 + 4 * 8;
  // The stored bytes lie past the 128-byte DDS header and the four 8-byte blocks of the 8x8 top
  // level. Level 1 is 4x4 and so a single block, which must arrive without being decoded and
  // encoded again.
  EXPECT_EQ(
      std::vector<std::uint8_t>(Made().levels[1].bytes.begin(), Made().levels[1].bytes.begin() + 8),
      std::vector<std::uint8_t>(stored, stored + 8));
}

TEST_F(CreateTexture, CompressedLevelsTheFileLacksAreEncoded) {
  device_->formats.insert(D3DFMT_DXT1);
  ASSERT_EQ(FromFixture("dxt1.dds"), S_OK);  // one 4x4 level: 2x2 and 1x1 are made anew
  EXPECT_EQ(device_->lastFormat, D3DFMT_DXT1);
  ASSERT_EQ(Made().levels.size(), 3u);
  Image decoded;
  AllocatePixels(decoded, 4, 4);
  // The blocks are decoded again because the encoder is free in how it orders its end colours;
  // only the resulting pixels matter.
  DecodeDxt(D3DFMT_DXT1, Made().levels[0].bytes.data(), 4, 4, decoded.bgra.data());
  // Red, blue and the two thirds between them survive the round trip exactly.
  const Rgba row[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
  // 170 and 85 are two thirds and one third of 255, the two steps DXT1 interpolates between its
  // end colours.
  for (unsigned x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(decoded, x, 2), row[x]) << x;
}

TEST_F(CreateTexture, CompressedFilesAreDecodedForDevicesWithoutTheFormat) {
  ASSERT_EQ(FromFixture("dxt1mips.dds"), S_OK);
  // The fake device offers no compressed format unless a test adds one. The file's colours are
  // then decoded into a format with alpha.
  EXPECT_EQ(device_->lastFormat, D3DFMT_A8R8G8B8);
  ASSERT_EQ(Made().levels.size(), 4u);
  EXPECT_EQ(Made().Texel(0, 3, 3), 0xFFFF0000u);
  EXPECT_EQ(Made().Texel(3, 0, 0), 0xFFFF0000u);  // regenerated from the red top level
}

TEST_F(CreateTexture, LargeJpegsAreDecodedScaledToTheSizeAskedFor) {
  auto bytes = ReadBytes(kFixtures + "/photo.jpg");
  ASSERT_TRUE(bytes);
  // 16x12 is a quarter of 64x48 on both sides. The texels are compared exactly, so a different way
  // of scaling would show up even if it looked much the same.
  ASSERT_EQ(FromMemory(*bytes, D3DFMT_UNKNOWN, kSceneFilter, kSceneFilter, 16, 12), S_OK);
  // The size reported is that of the file and not the reduced size at which it was decoded.
  EXPECT_EQ(info_.Width, 64u);
  EXPECT_EQ(info_.Height, 48u);
  Image ref;
  ASSERT_EQ(DecodeFile(kFixtures + "/photo.jpg.scaled2.ppm", ref), S_OK);
  ASSERT_EQ(Made().levels[0].width, 16u);
  for (unsigned y = 0; y < 12; ++y)
    for (unsigned x = 0; x < 16; ++x) {
      Rgba want = PixelAt(ref, x, y);
      EXPECT_EQ(Made().Texel(0, x, y), 0xFF000000u | (want.r << 16) | (want.g << 8) | want.b);
    }
}

TEST_F(CreateTexture, FailuresReturnTheirCodeAndNoTexture) {
  std::vector<std::uint8_t> garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
  EXPECT_EQ(FromMemory(garbage), D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture_, nullptr);
  EXPECT_EQ(FromFixture("no-such-file.bmp"), D3DXERR_INVALIDDATA);
  EXPECT_EQ(FromFixture("."), D3DXERR_INVALIDDATA);                          // a folder
  EXPECT_EQ(FromMemory(Grey4Ppm(), D3DFMT_UNKNOWN, 6), D3DERR_INVALIDCALL);  // no such kernel
  // The kernel 0x4 is valid by itself; the extra bit 0x100000 is what gets the mip filter refused.
  EXPECT_EQ(FromMemory(Grey4Ppm(), D3DFMT_UNKNOWN, kSceneFilter, 0x100004), D3DERR_INVALIDCALL);
  // The picture is valid this time, so the failure comes from the device and its code must reach
  // the caller unchanged.
  device_->createResult = D3DERR_OUTOFVIDEOMEMORY;
  EXPECT_EQ(FromMemory(Grey4Ppm()), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(texture_, nullptr);
  // The file named here need not exist: a null device or output is refused as an invalid call, not
  // reported as bad data.
  EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, "x.bmp", &texture_), D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileA(device_, "x.bmp", nullptr), D3DERR_INVALIDCALL);
}

TEST_F(CreateTexture, FileVariantWithDefaultsReadsThePicture) {
  std::string path = kFixtures + "/rgb24.bmp";
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &texture_), S_OK);
  EXPECT_EQ(device_->lastWidth, 5u);
  // Each side is halved, rounded down and held at 1, and the chain ends when both are 1.
  EXPECT_EQ(device_->lastLevels, 3u);  // 5x3, 2x1, 1x1
  EXPECT_EQ(Made().Texel(0, 1, 0), 0xFFFF0000u);
  // 0x84, 0x41, 0x21 is (132, 65, 33), the same colour the TGA fixture has at this position.
  EXPECT_EQ(Made().Texel(0, 0, 1), 0xFF844121u);
}

TEST(TextureSize, FollowsTheDevicesRules) {
  // The limits are, in order, powers of two only, square only, greatest width, greatest height and
  // greatest aspect ratio, where 0 means no limit. A requested side of 0 or D3DX_DEFAULT takes the
  // picture's own.
  struct Case {
    UINT pw, ph, rw, rh;
    DeviceLimits limits;
    UINT w, h;
  };
  // The results show rounding up before fitting to the limits: 5000x100 becomes 8192x128 and is
  // then halved to 4096x64. Without powers of two the proportions are kept, 4000x3000 giving
  // 2048x1536. An aspect limit raises the short side: 1000x1 with a limit of 8 becomes 1000x125.
  const Case cases[] = {
      {5, 3, D3DX_DEFAULT, D3DX_DEFAULT, {}, 5, 3},
      {5, 3, 0, 0, {true, false, 0, 0, 0}, 8, 4},
      {5, 3, 0, 0, {true, true, 0, 0, 0}, 8, 8},
      {640, 480, 100, D3DX_DEFAULT, {true, false, 0, 0, 0}, 128, 512},
      {4000, 3000, 0, 0, {false, false, 2048, 2048, 0}, 2048, 1536},
      {4000, 3000, 0, 0, {true, false, 2048, 2048, 0}, 2048, 2048},
      {4000, 3000, 0, 0, {true, false, 2048, 1024, 0}, 1024, 1024},
      {5000, 100, 0, 0, {true, false, 4096, 4096, 0}, 4096, 64},
      {1000, 1, 0, 0, {false, false, 0, 0, 8}, 1000, 125},
      {1, 1, 0, 0, {true, true, 1, 1, 1}, 1, 1},
  };
  for (const Case& c : cases) {
    TextureSize s = ChooseTextureSize(c.pw, c.ph, c.rw, c.rh, c.limits);
    EXPECT_EQ(s.width, c.w) << c.pw << "x" << c.ph;
    EXPECT_EQ(s.height, c.h) << c.pw << "x" << c.ph;
  }
  EXPECT_EQ(FullMipCount(8, 4), 4u);
  EXPECT_EQ(FullMipCount(1, 1), 1u);
  // The longer side sets the count: 4096 is 2 to the power 12, and the 1-pixel level adds one
  // more.
  EXPECT_EQ(FullMipCount(4096, 1), 13u);
}

TEST(TextureFormat, UnknownTakesTheFilesFormatOrTheNearestTheDeviceHas) {
  // An explicit request goes before the file's format, and alpha is kept where possible: A1R5G5B5
  // moves to A4R4G4B4 and not to R5G6B5. A palette format is not chosen even where the device has
  // it, so a device with P8 alone yields D3DFMT_UNKNOWN.
  struct Case {
    D3DFORMAT requested, file;
    bool alpha;
    std::set<D3DFORMAT> device;
    D3DFORMAT chosen;
  };
  const std::set<D3DFORMAT> basic = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
  const Case cases[] = {
      {D3DFMT_UNKNOWN, D3DFMT_R8G8B8, false, basic, D3DFMT_X8R8G8B8},
      {D3DFMT_UNKNOWN, D3DFMT_R8G8B8, false, {D3DFMT_R8G8B8, D3DFMT_X8R8G8B8}, D3DFMT_R8G8B8},
      {D3DFMT_UNKNOWN,
       D3DFMT_P8,
       false,
       {D3DFMT_P8, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8},
       D3DFMT_X8R8G8B8},
      {D3DFMT_UNKNOWN, D3DFMT_P8, true, basic, D3DFMT_A8R8G8B8},
      {D3DFMT_UNKNOWN, D3DFMT_L8, false, {D3DFMT_L8, D3DFMT_X8R8G8B8}, D3DFMT_L8},
      {D3DFMT_UNKNOWN, D3DFMT_L8, false, basic, D3DFMT_X8R8G8B8},
      {D3DFMT_UNKNOWN, D3DFMT_A8L8, true, basic, D3DFMT_A8R8G8B8},
      {D3DFMT_UNKNOWN, D3DFMT_DXT5, true, {D3DFMT_DXT5, D3DFMT_A8R8G8B8}, D3DFMT_DXT5},
      {D3DFMT_UNKNOWN, D3DFMT_DXT1, true, basic, D3DFMT_A8R8G8B8},
      {D3DFMT_UNKNOWN, D3DFMT_A1R5G5B5, true, {D3DFMT_A4R4G4B4, D3DFMT_R5G6B5}, D3DFMT_A4R4G4B4},
      {D3DFMT_UNKNOWN, D3DFMT_X8R8G8B8, false, {D3DFMT_R5G6B5}, D3DFMT_R5G6B5},
      {D3DFMT_R5G6B5, D3DFMT_A8R8G8B8, true, {D3DFMT_R5G6B5, D3DFMT_A8R8G8B8}, D3DFMT_R5G6B5},
      {D3DFMT_A4R4G4B4, D3DFMT_R8G8B8, false, basic, D3DFMT_A8R8G8B8},
      {D3DFMT_DXT1, D3DFMT_R8G8B8, false, {D3DFMT_DXT1, D3DFMT_A8R8G8B8}, D3DFMT_DXT1},
      {D3DFMT_DXT3, D3DFMT_R8G8B8, false, basic, D3DFMT_A8R8G8B8},
      {D3DFMT_UNKNOWN, D3DFMT_R8G8B8, false, {D3DFMT_P8}, D3DFMT_UNKNOWN},
  };
  for (const Case& c : cases) {
    FormatRequest r{c.requested, c.file, c.alpha};
    // The lambda stands in for the device's answer on whether it can use a format, so the choice
    // is tested without a device.
    EXPECT_EQ(ChooseTextureFormat(r, [&](D3DFORMAT f) { return c.device.count(f) > 0; }), c.chosen)
        << "requested " << c.requested << " file " << c.file;
  }
}

// A prefetched picture gives exactly the texture (levels, format, image
// information) and the result of the creation call alone, whether it is
// taken or, because something changed in between, left for the call to redo.
class PrefetchTest : public ::testing::Test {
 protected:
  // What one creation call produced, copied out so that it can be compared after the texture is
  // gone. After a failure the format and levels keep their empty defaults, and two failures are
  // equal when their codes and image information agree.
  struct Made {
    HRESULT hr = E_FAIL;
    D3DXIMAGE_INFO info{};
    D3DFORMAT format = D3DFMT_UNKNOWN;
    std::vector<std::vector<std::uint8_t>> levels;
    bool operator==(const Made& o) const {
      return hr == o.hr && format == o.format && levels == o.levels &&
             std::memcmp(&info, &o.info, sizeof info) == 0;
    }
  };
  void SetUp() override {
    // mkdtemp writes the unique name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/vx_prefetch_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/picture";
  }
  void TearDown() override {
    // The result is ignored because a test may have removed the file already. The folder has to be
    // empty before rmdir can delete it.
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
    EXPECT_EQ(LiveObjectCount(), liveBefore_) << "objects leaked";
  }
  // Opening with "wb" replaces the old contents under the same path. The file is closed before
  // returning, so whatever reads it next finds all the bytes.
  void Write(const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  static FakeDevice* NewDevice(UINT maxSide) {
    auto* device = new FakeDevice;
    device->caps.MaxTextureWidth = device->caps.MaxTextureHeight = maxSide;
    return device;
  }
  Made Create(FakeDevice* device, UINT width) {
    Made m;
    IDirect3DTexture8* texture = nullptr;
    m.hr = D3DXCreateTextureFromFileExA(device, path_.c_str(), width, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, kSceneFilter, kSceneFilter,
                                        0, &m.info, nullptr, &texture);
    if (texture) {
      auto* made = static_cast<FakeTexture*>(texture);
      m.format = made->format;
      // The level bytes belong to the texture and have to be copied before it is released.
      for (const FakeLevel& level : made->levels) m.levels.push_back(level.bytes);
      texture->Release();
    }
    return m;
  }
  // The arguments have to stay the same as those in Create: a prefetch is only taken for an equal
  // request, as the changed width shows.
  void Start(FakeDevice* device, UINT width) {
    PrefetchTextureFromFile(device, path_.c_str(), width, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                            D3DFMT_UNKNOWN, D3DPOOL_MANAGED, kSceneFilter, kSceneFilter, 0);
  }

  long liveBefore_ = LiveObjectCount();
  std::string dir_, path_;
};

TEST_F(PrefetchTest, TheCallGetsWhatItWouldMakeAloneAndTakesThePictureOnlyWhenNothingChanged) {
  const auto photo = ReadBytes(kFixtures + "/photo.jpg");
  const auto other = ReadBytes(kFixtures + "/true24.tga");
  ASSERT_TRUE(photo && other);
  // Half a JPEG keeps its header but not all of its picture data, so it fails during decoding and
  // not when it is recognised.
  std::vector<std::uint8_t> cut(photo->begin(), photo->begin() + photo->size() / 2);
  // Large enough to be decoded in parts on several threads.
  const auto lake = ReadBytes(VX_SOURCE_DIR "/media/lake.jpg");
  ASSERT_TRUE(lake);
  std::vector<std::uint8_t> lakeCut(lake->begin(), lake->begin() + lake->size() * 9 / 10);
  // What happens between the prefetch and the creation call: the file, the device limits or the
  // request changes, or nothing does.
  enum class Change { None, File, Limits, Width, Removed, Grown, LastByte };
  struct Case {
    const char* what;
    const std::vector<std::uint8_t>* bytes;
    UINT width;  // D3DX_DEFAULT, or a size that resamples level 0
    Change change;
    bool taken;
  };
  const Case cases[] = {
      {"the picture at its own size", &*photo, D3DX_DEFAULT, Change::None, true},
      {"a picture resized for the texture", &*photo, 100, Change::None, true},
      {"a file replaced in between", &*photo, D3DX_DEFAULT, Change::File, false},
      {"a file removed in between", &*photo, D3DX_DEFAULT, Change::Removed, false},
      {"another device's limits", &*photo, D3DX_DEFAULT, Change::Limits, false},
      {"another request", &*photo, D3DX_DEFAULT, Change::Width, false},
      {"a corrupt picture", &cut, D3DX_DEFAULT, Change::None, false},
      {"a picture decoded in parts", &*lake, D3DX_DEFAULT, Change::None, true},
      {"a picture whose last part is cut off", &lakeCut, D3DX_DEFAULT, Change::None, false},
      {"a file that grew in between", &*lake, D3DX_DEFAULT, Change::Grown, false},
      {"a file whose last byte changed in between", &*lake, D3DX_DEFAULT, Change::LastByte, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(*c.bytes);
    FakeDevice* first = NewDevice(4096);
    // Only the limits differ on the second device. The 64x48 photo fits them too, yet the
    // prefetched picture still has to be left alone.
    FakeDevice* second = c.change == Change::Limits ? NewDevice(64) : first;
    Start(first, c.width);
    UINT width = c.width;
    // When the file is about to change, the prefetch must first have finished with the old bytes,
    // or it might read the new ones and rightly be taken. In the other cases there is no wait, so
    // the call may also meet a prefetch that is still running.
    if (c.change != Change::None && c.change != Change::Limits && c.change != Change::Width)
      WaitForPrefetch();
    if (c.change == Change::File) Write(*other);
    if (c.change == Change::Grown || c.change == Change::LastByte) {
      std::vector<std::uint8_t> changed = *c.bytes;
      if (c.change == Change::Grown) changed.insert(changed.end(), {0, 0, 0});
      // Flipping one bit keeps the length, so a comparison of sizes alone would miss this change.
      if (c.change == Change::LastByte) changed.back() ^= 1;
      Write(changed);
    }
    if (c.change == Change::Removed) std::remove(path_.c_str());
    if (c.change == Change::Width) width = 50;
    // The counter runs on across cases and tests, so only differences are compared.
    const unsigned takenBefore = PrefetchesTaken();
    Made prefetched = Create(second, width);
    EXPECT_EQ(PrefetchesTaken() - takenBefore, c.taken ? 1u : 0u);
    // The prefetch is used up or rejected by now, so this call does all the work itself and gives
    // the result to compare with.
    Made alone = Create(second, width);
    EXPECT_EQ(PrefetchesTaken() - takenBefore, c.taken ? 1u : 0u) << "a prefetch is taken once";
    EXPECT_TRUE(prefetched == alone) << std::hex << prefetched.hr << " " << alone.hr;
    // Equality alone would also accept two identical failures, so the undamaged pictures must
    // succeed as well.
    if (c.change == Change::None && (c.bytes == &*photo || c.bytes == &*lake)) {
      EXPECT_EQ(prefetched.hr, S_OK);
    }
    first->Release();
    // Most cases use one device under both names, which must be released only once.
    if (second != first) second->Release();
  }
}

TEST_F(PrefetchTest, CallsForOtherFilesLeaveItWaiting) {
  const auto photo = ReadBytes(kFixtures + "/photo.jpg");
  ASSERT_TRUE(photo);
  Write(*photo);
  FakeDevice* device = NewDevice(4096);
  Start(device, D3DX_DEFAULT);
  const unsigned takenBefore = PrefetchesTaken();
  // The mesh's own textures load between the prefetch and the picture.
  IDirect3DTexture8* texture = nullptr;
  EXPECT_EQ(D3DXCreateTextureFromFileA(device, (kFixtures + "/true24.tga").c_str(), &texture),
            S_OK);
  if (texture) texture->Release();
  EXPECT_EQ(PrefetchesTaken(), takenBefore);
  EXPECT_EQ(Create(device, D3DX_DEFAULT).hr, S_OK);
  // The unrelated load neither took the waiting picture nor discarded it, so the matching call can
  // still have it.
  EXPECT_EQ(PrefetchesTaken(), takenBefore + 1);
  device->Release();
}

// Every mip level is a halving; its shortcut must give the general path's
// bytes for both averaging kernels, both edge modes, edges where the kernel
// reaches past one and two pixels, and every byte value.
TEST(Resample, HalvingGivesTheBytesOfTheGeneralPath) {
  struct Size {
    UINT w, h;
  };
  // Both sides are even, as halving requires. On a side of 2 the triangle's four inputs are the
  // two pixels and one beyond each edge, so edge handling decides the result.
  const Size sizes[] = {{2, 2}, {4, 2}, {2, 6}, {6, 4}, {18, 10}, {64, 34}, {1024, 768}};
  std::uint32_t seed = 7;
  for (const Size& z : sizes) {
    std::vector<std::uint8_t> src(std::size_t{z.w} * z.h * 4);
    for (std::size_t i = 0; i < src.size(); ++i) {
      // A fixed seed and wrapping unsigned arithmetic give the same bytes on each run.
      seed = seed * 1664525u + 1013904223u;
      // Long runs of 0 and 255 as well as noise: the sums' extremes round too.
      std::uint8_t v = static_cast<std::uint8_t>(seed >> 24);
      // Of every three runs of 64 bytes, or 16 pixels, the first holds only 0 and 255, chosen by
      // the low bit of the noise.
      src[i] = (i / 64) % 3 == 0 ? (v & 1 ? 255 : 0) : v;
    }
    for (FilterKind kind : {FilterKind::Triangle, FilterKind::Box})
      for (int edges = 0; edges < 4; ++edges) {
        // The two low bits of the counter switch the edge mode separately for each direction,
        // which gives four combinations.
        FilterSpec f{kind, (edges & 1) != 0, (edges & 2) != 0, false};
        // Half of each side leaves a quarter of the pixels: 4x2 takes 32 bytes and its 2x1 result
        // 8.
        std::vector<std::uint8_t> fast(src.size() / 4), general(src.size() / 4);
        Resample(src.data(), z.w, z.h, fast.data(), z.w / 2, z.h / 2, f);
        ResampleWithTaps(src.data(), z.w, z.h, general.data(), z.w / 2, z.h / 2, f);
        EXPECT_EQ(fast, general) << z.w << "x" << z.h << " kind " << int(kind) << " edges "
                                 << edges;
      }
  }
}

}  // namespace
}  // namespace vx::d3dx::testing
