// Each image reader on fixtures of our own making (see fixtures/images/generate.py),
// with exact pixel expectations, and on damaged or hostile input.
#include "readers/readers.h"

#include <d3dx8/errors.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "test_support.h"

namespace vx::d3dx::testing {
namespace {

// Decodes fixture pictures and compares pixels, sizes, formats and alpha flags with values written
// out here. Many of the fixtures hold the same 5x3 picture, which is described once by a colour
// table, an index table and an alpha table. Fixtures are normally loaded through DecodeFile, while
// the JPEG comparison calls ReadJpeg itself so that it can pass size hints. The damage tests cut
// good files short or overwrite header fields in memory, then give the bytes to DecodeImage and
// look for D3DXERR_INVALIDDATA.
const std::string kFixtures = VX_FIXTURE_DIR;

// The picture every lossless fixture holds; see generate.py.
const Rgba kColours[] = {{0, 0, 0, 255},   {255, 0, 0, 255},     {0, 255, 0, 255},
                         {0, 0, 255, 255}, {255, 255, 255, 255}, {132, 65, 33, 255}};
// Indexed as [y][x] with the top row first, whatever row order a file uses. Index 5, found at (0,
// 1), is the one colour with channels other than 0 and 255, so the rounding tests look there.
const int kIndices[3][5] = {{0, 1, 2, 3, 4}, {5, 0, 1, 2, 3}, {4, 5, 0, 1, 2}};
// Pixel (2, 0) is green with alpha 0, and its green is still expected. A reader that multiplied
// colour by alpha, or cleared hidden pixels, would fail on it.
const std::uint8_t kAlpha[3][5] = {
    {255, 128, 0, 255, 64}, {255, 255, 255, 255, 255}, {1, 2, 3, 4, 5}};

// The sum wraps at 256: pixel (4, 2) is 160 + 140 = 300, which is stored as 44.
std::uint8_t Grey(unsigned x, unsigned y) {
  return static_cast<std::uint8_t>((x * 40 + y * 70) & 0xFF);
}

// ASSERT cannot be used in a function that returns a value, so a failed load is reported and the
// image still goes back to the caller.
Image Load(const std::string& name) {
  Image image;
  EXPECT_EQ(DecodeFile(kFixtures + "/" + name, image), S_OK) << name;
  return image;
}

struct PictureCase {
  const char* file;
  bool alpha;  // carries kAlpha
  // What the reader reports about the file, not the layout of the decoded pixels, which are 32-bit
  // in each case. It need not match the stored depth: pal4.bmp reports P8 and rgb16.ppm reports
  // R8G8B8.
  D3DFORMAT fileFormat;
  D3DXIMAGE_FILEFORMAT fileType;
};

class LosslessPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(LosslessPicture, DecodesToTheSourcePixels) {
  const PictureCase& c = GetParam();
  Image image = Load(c.file);
  // A wrong size has to end the test here, since the loop below reads pixels at fixed positions.
  ASSERT_EQ(image.width, 5u);
  ASSERT_EQ(image.height, 3u);
  EXPECT_EQ(image.fileWidth, 5u);
  EXPECT_EQ(image.fileHeight, 3u);
  EXPECT_EQ(image.fileFormat, c.fileFormat);
  EXPECT_EQ(image.fileType, c.fileType);
  EXPECT_EQ(image.hasAlpha, c.alpha);
  for (unsigned y = 0; y < 3; ++y) {
    for (unsigned x = 0; x < 5; ++x) {
      Rgba want = kColours[kIndices[y][x]];
      if (c.alpha) want.a = kAlpha[y][x];
      EXPECT_EQ(PixelAt(image, x, y), want) << c.file << " at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, LosslessPicture,
    ::testing::Values(PictureCase{"pal4.bmp", false, D3DFMT_P8, D3DXIFF_BMP},
                      PictureCase{"pal8.bmp", false, D3DFMT_P8, D3DXIFF_BMP},
                      PictureCase{"rgb24.bmp", false, D3DFMT_R8G8B8, D3DXIFF_BMP},
                      PictureCase{"rgb24topdown.bmp", false, D3DFMT_R8G8B8, D3DXIFF_BMP},
                      PictureCase{"rgb24.dib", false, D3DFMT_R8G8B8, D3DXIFF_DIB},
                      PictureCase{"rgb32.bmp", false, D3DFMT_X8R8G8B8, D3DXIFF_BMP},
                      PictureCase{"argb32v5.bmp", true, D3DFMT_A8R8G8B8, D3DXIFF_BMP},
                      PictureCase{"true24.tga", false, D3DFMT_R8G8B8, D3DXIFF_TGA},
                      PictureCase{"true24rle.tga", false, D3DFMT_R8G8B8, D3DXIFF_TGA},
                      PictureCase{"true24topright.tga", false, D3DFMT_R8G8B8, D3DXIFF_TGA},
                      PictureCase{"true32topleft.tga", true, D3DFMT_A8R8G8B8, D3DXIFF_TGA},
                      PictureCase{"mapped8rle.tga", false, D3DFMT_P8, D3DXIFF_TGA},
                      PictureCase{"rgb.ppm", false, D3DFMT_R8G8B8, D3DXIFF_PPM},
                      PictureCase{"rgb_text.ppm", false, D3DFMT_R8G8B8, D3DXIFF_PPM},
                      PictureCase{"rgb16.ppm", false, D3DFMT_R8G8B8, D3DXIFF_PPM},
                      PictureCase{"argb32.dds", true, D3DFMT_A8R8G8B8, D3DXIFF_DDS},
                      PictureCase{"rgba16.png", true, D3DFMT_A8R8G8B8, D3DXIFF_PNG}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, and they must be
      // unique. The extension stays in, so rgb24.bmp and rgb24.dib become rgb24_bmp and rgb24_dib.
      std::string name = info.param.file;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(Readers, GreyPicturesReplicateTheirSamples) {
  for (const char* file : {"grey.pgm", "grey8.tga", "l8.dds"}) {
    Image image = Load(file);
    ASSERT_EQ(image.width, 5u) << file;
    EXPECT_EQ(image.fileFormat, D3DFMT_L8) << file;
    for (unsigned y = 0; y < 3; ++y)
      for (unsigned x = 0; x < 5; ++x) {
        std::uint8_t g = Grey(x, y);
        EXPECT_EQ(PixelAt(image, x, y), (Rgba{g, g, g, 255})) << file << " " << x << "," << y;
      }
  }
}

TEST(Readers, NetpbmScalesSmallMaximaByRounding) {
  Image image = Load("grey_text.pgm");  // maxval 10, sample (x + 5y) % 11
  ASSERT_EQ(image.width, 5u);
  for (unsigned y = 0; y < 3; ++y)
    for (unsigned x = 0; x < 5; ++x) {
      unsigned v = (x + 5 * y) % 11;
      // Adding half of the maximum before dividing rounds to nearest: sample 3 gives (765 + 5) /
      // 10 = 77, where plain division would give 76.
      auto g = static_cast<std::uint8_t>((v * 255 + 5) / 10);
      EXPECT_EQ(PixelAt(image, x, y).r, g) << x << "," << y;
    }
}

TEST(Readers, ShortChannelsScaleByRounding) {
  // (132, 65, 33) stored as 5:6:5 is (16, 16, 4); 5:5:5 keeps (16, 8, 4).
  Image bmp = Load("rgb565.bmp");
  EXPECT_EQ(bmp.fileFormat, D3DFMT_R5G6B5);
  // 16 of 31 is 131.6 and rounds to 132; 16 of 63 is 64.8 and rounds to 65.
  EXPECT_EQ(PixelAt(bmp, 0, 1), (Rgba{132, 65, 33, 255}));
  EXPECT_EQ(PixelAt(bmp, 4, 0), (Rgba{255, 255, 255, 255}));
  Image tga = Load("argb1555.tga");
  EXPECT_EQ(tga.fileFormat, D3DFMT_A1R5G5B5);
  // Green has 5 bits here instead of 6: 8 of 31 is 65.8, so 66 comes back and not the 65 of the
  // source.
  EXPECT_EQ(PixelAt(tga, 0, 1), (Rgba{132, 66, 33, 255}));
  EXPECT_EQ(PixelAt(tga, 1, 0), (Rgba{255, 0, 0, 255}));  // alpha 128: the bit is set
  EXPECT_EQ(PixelAt(tga, 2, 0), (Rgba{0, 255, 0, 0}));    // alpha 0
}

TEST(Readers, RunLengthBitmapsLeaveSkippedPixelsTransparent) {
  const Rgba clear{0, 0, 0, 0};
  Image rle8 = Load("rle8.bmp");
  ASSERT_EQ(rle8.width, 5u);
  // Pixels the runs jump over have no colour in the file, so the picture has to report alpha
  // although its palette has none.
  EXPECT_TRUE(rle8.hasAlpha);
  const Rgba top8[5] = {kColours[0], kColours[0], clear, clear, kColours[4]};
  for (unsigned x = 0; x < 5; ++x) {
    EXPECT_EQ(PixelAt(rle8, x, 0), top8[x]) << x;
    EXPECT_EQ(PixelAt(rle8, x, 1), kColours[kIndices[1][x]]) << x;
    EXPECT_EQ(PixelAt(rle8, x, 2), kColours[kIndices[2][x]]) << x;
  }
  Image rle4 = Load("rle4.bmp");
  ASSERT_EQ(rle4.width, 5u);
  const Rgba top4[5] = {kColours[0], kColours[1], kColours[0], clear, clear};
  // A 4-bit run carries two indices that take turns, hence 4, 5, 4, 5, 4.
  const int bottom4[5] = {4, 5, 4, 5, 4};
  for (unsigned x = 0; x < 5; ++x) {
    EXPECT_EQ(PixelAt(rle4, x, 0), top4[x]) << x;
    EXPECT_EQ(PixelAt(rle4, x, 1), kColours[kIndices[1][x]]) << x;
    EXPECT_EQ(PixelAt(rle4, x, 2), kColours[bottom4[x]]) << x;
  }
}

TEST(Readers, PngPaletteTransparencyBecomesAlpha) {
  Image image = Load("palette_trns.png");
  EXPECT_EQ(image.fileFormat, D3DFMT_P8);
  EXPECT_TRUE(image.hasAlpha);
  EXPECT_EQ(PixelAt(image, 0, 0), (Rgba{0, 0, 0, 0}));        // entry 0: alpha 0
  EXPECT_EQ(PixelAt(image, 1, 0), (Rgba{255, 0, 0, 255}));    // entry 1: opaque
  EXPECT_EQ(PixelAt(image, 2, 0), (Rgba{0, 255, 0, 128}));    // entry 2: alpha 128
  EXPECT_EQ(PixelAt(image, 0, 1), (Rgba{132, 65, 33, 255}));  // past the tRNS entries
}

TEST(Readers, DxtBlocksDecode) {
  // Ends red and blue; four-colour mode interpolates thirds.
  const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  // Two thirds of 255 is 170 and one third is 85. DXT1 uses four colours when the first end is the
  // larger 16-bit value, as with red (0xF800) before blue (0x001F).
  const Rgba twoThirdsRed{170, 0, 85, 255}, oneThirdRed{85, 0, 170, 255};
  Image dxt1 = Load("dxt1.dds");
  EXPECT_EQ(dxt1.fileFormat, D3DFMT_DXT1);
  const Rgba row[4] = {red, blue, twoThirdsRed, oneThirdRed};
  for (unsigned y = 0; y < 4; ++y)
    for (unsigned x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(dxt1, x, y), row[x]) << x << "," << y;

  Image holes = Load("dxt1alpha.dds");  // three-colour mode: blue, red, halfway, transparent
  EXPECT_EQ(PixelAt(holes, 0, 0), blue);
  EXPECT_EQ(PixelAt(holes, 1, 0), red);
  // Halfway between 0 and 255 is 127.5, which is expected to round up.
  EXPECT_EQ(PixelAt(holes, 2, 0), (Rgba{128, 0, 128, 255}));
  EXPECT_EQ(PixelAt(holes, 3, 0), (Rgba{0, 0, 0, 0}));

  Image dxt3 = Load("dxt3.dds");  // pixel i has alpha i * 17
  for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(PixelAt(dxt3, i % 4, i / 4).a, i * 17) << i;
  // This pixel has alpha 6 * 17 = 102, yet its red is the full 170: DXT3 colour is not scaled by
  // alpha.
  EXPECT_EQ(PixelAt(dxt3, 2, 1).r, 170);

  Image dxt5 = Load("dxt5.dds");  // ends 255, 0: code k (1..6) is ((7 - k) * 255 + 3) / 7
  // Codes 0 and 1 are the ends themselves, so step k of the formula sits at index k + 1: k = 1
  // gives 1533 / 7 = 219 at index 2.
  const unsigned ramp[8] = {255, 0, 219, 182, 146, 109, 73, 36};
  for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(PixelAt(dxt5, i % 4, i / 4).a, ramp[i % 8]) << i;
}

TEST(Readers, DdsKeepsCompressedMipLevels) {
  Image image = Load("dxt1mips.dds");
  EXPECT_EQ(image.fileMipLevels, 4u);
  ASSERT_EQ(image.compressed.size(), 4u);
  const UINT sizes[4] = {8, 4, 2, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(image.compressed[i].width, sizes[i]);
    // A DXT1 block takes 8 bytes. The 8x8 level has four blocks, and the 2x2 and 1x1 levels still
    // fill a whole one.
    EXPECT_EQ(image.compressed[i].blocks.size(), i == 0 ? 32u : 8u);
  }
  EXPECT_EQ(PixelAt(image, 7, 7), (Rgba{255, 0, 0, 255}));
}

// The reference is a Netpbm file read by the same library. The ASSERTs end this helper but not the
// test that called it, so a test's later comparisons still run.
void ExpectSamePixels(const std::string& jpeg, const std::string& reference,
                      const DecodeHints& hints = {}) {
  auto bytes = ReadBytes(kFixtures + "/" + jpeg);
  ASSERT_TRUE(bytes);
  Image got;
  ASSERT_EQ(ReadJpeg(bytes->data(), bytes->size(), hints, got), S_OK) << jpeg;
  Image ref = Load(reference);
  EXPECT_EQ(ComparePictures(got, ref, {}), "") << jpeg;
  // The file size stays 64x48 even when hints made the decoded picture smaller.
  EXPECT_EQ(got.fileWidth, 64u);
  EXPECT_EQ(got.fileHeight, 48u);
}

TEST(Readers, JpegMatchesTheLibrarysOwnDecoder) {
  ExpectSamePixels("photo.jpg", "photo.jpg.ppm");
  ExpectSamePixels("photo_progressive.jpg", "photo_progressive.jpg.ppm");
  ExpectSamePixels("photo_grey.jpg", "photo_grey.jpg.pgm");
  EXPECT_EQ(Load("photo.jpg").fileFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(Load("photo_grey.jpg").fileFormat, D3DFMT_L8);
}

TEST(Readers, AdobeCmykJpegBecomesRgb) {
  Image image = Load("photo_cmyk.jpg");
  ASSERT_EQ(image.width, 64u);
  int worst = 0;
  for (unsigned y = 0; y < 48; ++y)
    for (unsigned x = 0; x < 64; ++x) {
      Rgba p = PixelAt(image, x, y);  // the source: (4x, 5y, 2(x + y))
      // For 64x48 the products reach at most 252, 235 and 220, so the masks never change a value.
      worst = std::max({worst, std::abs(p.r - int(x * 4 & 255)), std::abs(p.g - int(y * 5 & 255)),
                        std::abs(p.b - int((x + y) * 2 & 255))});
    }
  EXPECT_LE(worst, 6) << "worst channel difference";  // lossy coding of four channels
}

// The size checks against the file's length leave room for the best either
// entropy coder can do on a flat picture.
TEST(Readers, FlatJpegsAtTheCodersLimitsAreAccepted) {
  for (const char* file : {"flat_huffman.jpg", "flat_arithmetic.jpg"}) {
    Image image = Load(file);
    ASSERT_EQ(image.width, 1024u) << file;
    ASSERT_EQ(image.height, 1024u) << file;
    Rgba first = PixelAt(image, 0, 0);
    EXPECT_NEAR(first.r, 200, 1) << file;
    EXPECT_EQ(PixelAt(image, 1023, 1023), first) << file;
  }
}

TEST(Readers, JpegDecodesScaledButNeverBelowTheSizeAskedFor) {
  // One eighth of 64x48 would be 8x6, which is below both minima.
  DecodeHints hints;
  hints.minWidth = 15;  // 2/8 gives 16x12, the smallest step at or above 15x10
  hints.minHeight = 10;
  ExpectSamePixels("photo.jpg", "photo.jpg.scaled2.ppm", hints);
}

// Every prefix of every fixture: either refused with the reader's code or a
// consistent picture. The sanitizer build turns any stray read into a failure.
TEST(Readers, TruncatedFilesAreRefusedOrDecodeSafely) {
  int refused = 0;
  for (const std::string& name : ListFiles(kFixtures, "")) {
    if (name == "generate.py" || name[0] == '.') continue;
    auto bytes = ReadBytes(kFixtures + "/" + name);
    ASSERT_TRUE(bytes);
    // Lengths up to 16 are tried one by one, which covers the start of a header closely. After
    // that the step is about a sixteenth of the length, so large files stay cheap.
    for (std::size_t len = 0; len < bytes->size(); len += 1 + len / 16) {
      // The copy holds exactly len bytes, so a read past the cut leaves the allocation and the
      // sanitizer sees it. Passing a shorter length over the full buffer would hide such a read.
      std::vector<std::uint8_t> cut(bytes->begin(), bytes->begin() + len);
      Image image;
      HRESULT hr = DecodeImage(cut.data(), cut.size(), DecodeHints{}, image);
      if (FAILED(hr)) {
        EXPECT_EQ(hr, D3DXERR_INVALIDDATA) << name << " cut at " << len;
        ++refused;
      } else {
        EXPECT_EQ(image.bgra.size(), std::size_t{image.width} * image.height * 4) << name;
      }
    }
  }
  // Guards against a loop that passes because it found no fixtures or because nothing was ever
  // refused.
  EXPECT_GT(refused, 100);
}

std::vector<std::uint8_t> Fixture(const std::string& name) {
  auto bytes = ReadBytes(kFixtures + "/" + name);
  return bytes ? *bytes : std::vector<std::uint8_t>{};
}

// Little-endian, as BMP and DDS headers store their numbers. It overwrites in place and never
// grows the buffer, so at + 3 must lie inside it.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
  b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// PNG numbers are big-endian, with the width at byte 16 and the height at byte 20.
std::vector<std::uint8_t> PngWithSize(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> b = Fixture("palette_trns.png");
  for (int i = 0; i < 4; ++i) b[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) b[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
  // The checksum covers the 4-byte chunk type and the 13 bytes of header data. Without a new one
  // the file could be refused for a bad checksum, and the size check would go untested.
  std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17));
  for (int i = 0; i < 4; ++i) b[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  return b;
}

std::vector<std::uint8_t> Text(const std::string& s) {
  return {s.begin(), s.end()};
}

// Headers that claim far more than the file holds never reach an allocation.
TEST(Readers, HostileHeadersAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Each case starts from a fresh copy of its fixture, so changes do not add up from one case to
  // the next.
  auto patched = [&](const char* what, const char* file, auto change) {
    std::vector<std::uint8_t> b = Fixture(file);
    change(b);
    cases.push_back({what, b});
  };
  // In these BMP files the width is at byte 18 and the height at byte 22.
  patched("bmp wider than the limit", "rgb24.bmp", [](auto& b) { Put32(b, 18, 16385); });
  patched("bmp 16000x16000 in 100 bytes", "rgb24.bmp",
          [](auto& b) { Put32(b, 18, 16000), Put32(b, 22, 16000); });
  // A negative BMP height means rows stored from the top down. This value has no positive
  // counterpart in 32 bits, so simply negating it would overflow.
  patched("bmp height of INT_MIN", "rgb24.bmp", [](auto& b) { Put32(b, 22, 0x80000000u); });
  // Byte 46 is the number of palette entries; 200 of them at 4 bytes each would need 800 bytes.
  patched("bmp palette past the file", "pal8.bmp", [](auto& b) { Put32(b, 46, 200); });
  // The offset is counted from the end of this fixture's run data, so it has to be worked out
  // again if the fixture changes. A run of 9 does not fit a row of 5.
  patched("bmp rle run past the row", "rle8.bmp", [](auto& b) { b[b.size() - 10] = 9; });
  // Byte 54 holds the red mask. 0xF100 sets bits 15 to 12 and bit 8, with a gap between them.
  patched("bmp mask with a gap", "rgb565.bmp", [](auto& b) { Put32(b, 54, 0xF100); });
  // Byte 58 holds the green mask, which now covers the same bits as 5:6:5 red.
  patched("bmp overlapping masks", "rgb565.bmp", [](auto& b) { Put32(b, 58, 0xF800); });
  patched("tga 16000x16000", "true24.tga",
          [](auto& b) { Put16(b, 12, 16000), Put16(b, 14, 16000); });
  patched("tga rle 16000x16000", "true24rle.tga",
          [](auto& b) { Put16(b, 12, 16000), Put16(b, 14, 16000); });
  // The first packet follows the 18-byte header. 0xFF means a run of 128 pixels, and the picture
  // has 15.
  patched("tga rle run past the end", "true24rle.tga", [](auto& b) { b[18] = 0xFF; });
  patched("tga colour map past the file", "mapped8rle.tga", [](auto& b) { Put16(b, 5, 60000); });
  patched("dds 16384x16384", "argb32.dds",
          [](auto& b) { Put32(b, 12, 16384), Put32(b, 16, 16384); });
  // An 8x8 picture has four levels, 8, 4, 2 and 1, so a count of 5 is one too many.
  patched("dds more levels than the size has", "dxt1mips.dds", [](auto& b) { Put32(b, 28, 5); });
  patched("bmp rle 16000x16000 in 100 bytes", "rle8.bmp",
          [](auto& b) { Put32(b, 18, 16000), Put32(b, 22, 16000); });
  patched("jpeg 16000x16000 in 1 kB", "photo.jpg", [](auto& b) {
    // Looks for the FF C0 marker that starts a baseline frame header. Height and width follow at 5
    // and 7 bytes from it, high byte first; both get 16000, which is 62 and 128.
    std::size_t sof = 0;
    while (sof + 9 < b.size() && !(b[sof] == 0xFF && b[sof + 1] == 0xC0)) ++sof;
    b[sof + 5] = b[sof + 7] = 16000 >> 8;
    b[sof + 6] = b[sof + 8] = 16000 & 0xFF;
  });
  patched("jpeg cut short", "photo.jpg", [](auto& b) { b.resize(b.size() / 2); });
  cases.push_back({"png 16000x16000", PngWithSize(16000, 16000)});
  // One row of 20000 pixels is little data, so this case tests the limit on a side rather than the
  // total size.
  cases.push_back({"png wider than the limit", PngWithSize(20000, 1)});
  cases.push_back({"ppm 16000x16000", Text("P6 16000 16000 255\n\x01\x02\x03")});
  // Samples are scaled by dividing by the maximum, so a zero has to be caught before any scaling.
  cases.push_back({"ppm maxval 0", Text("P5 1 1 0\n\x01")});
  cases.push_back({"ppm maxval over 65535", Text("P5 1 1 65536\n\x01\x01")});
  cases.push_back({"ppm sample over maxval", Text("P2 2 1 10\n3 11\n")});
  // Two RGB pixels need six samples and the text has five.
  cases.push_back({"ppm text with too few samples", Text("P3 2 1 255\n1 2 3 4 5\n")});
  // An empty vector may give a null data pointer, so this also covers null with length 0.
  cases.push_back({"empty", {}});
  cases.push_back({"not a picture", Text("hello, world")});
  for (const Case& c : cases) {
    Image image;
    EXPECT_EQ(DecodeImage(c.bytes.data(), c.bytes.size(), DecodeHints{}, image),
              D3DXERR_INVALIDDATA)
        << c.what;
  }
}

}  // namespace
}  // namespace vx::d3dx::testing
