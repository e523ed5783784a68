// Block encoding: what the decoder makes of the encoder's blocks.
#include "dxt_encode.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "readers/dxt.h"
#include "test_support.h"

namespace vx::d3dx::testing {
namespace {

// Encodes small generated pictures into DXT blocks, decodes them again and compares the pixels, so
// the encoder is judged by what the decoder reads back. A colour function fills the source
// picture, and the round trip sends it through a block buffer. Colours the format can hold are
// expected back exactly, while gradients only have to stay within a bound. Pixels lie in memory as
// blue, green, red, alpha, with no padding between rows.
Image Picture(unsigned w, unsigned h, Rgba (*colour)(unsigned x, unsigned y)) {
  Image image;
  AllocatePixels(image, w, h);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      Rgba c = colour(x, y);
      std::uint8_t* p = &image.bgra[(std::size_t{y} * w + x) * 4];
      p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.a;
    }
  return image;
}

// Both sizes round up to whole 4x4 blocks, so a 6x5 picture takes 2 by 2. The encoder's last
// argument is the byte distance between rows of blocks, not rows of pixels.
Image RoundTrip(D3DFORMAT format, const Image& in) {
  std::size_t across = (in.width + 3) / 4, down = (in.height + 3) / 4;
  std::vector<std::uint8_t> blocks(across * down * DxtBlockBytes(format));
  EncodeDxt(format, in.bgra.data(), in.width, in.height, blocks.data(),
            static_cast<std::ptrdiff_t>(across * DxtBlockBytes(format)));
  Image out;
  AllocatePixels(out, in.width, in.height);
  DecodeDxt(format, blocks.data(), in.width, in.height, out.bgra.data());
  return out;
}

// Two colours the 5:6:5 ends hold exactly, with alpha 0, 119 and 255.
Rgba TwoColours(unsigned x, unsigned y) {
  Rgba c = (x + y) % 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
  // 119 is 7 * 17, so the 4-bit alpha of DXT3 holds it exactly.
  if (x == 3) c.a = y < 2 ? 119 : 255;
  return c;
}

TEST(DxtEncode, ExactColoursSurviveEveryFormat) {
  Image in = Picture(6, 5, TwoColours);  // partial blocks on both sides
  for (D3DFORMAT f : {D3DFMT_DXT3, D3DFMT_DXT5}) {
    EXPECT_EQ(ComparePictures(RoundTrip(f, in), in, {}), "") << f;
  }
  // DXT1 has one bit of alpha: 119 becomes a transparent hole.
  Image dxt1 = RoundTrip(D3DFMT_DXT1, in);
  EXPECT_EQ(PixelAt(dxt1, 3, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(PixelAt(dxt1, 3, 2), PixelAt(in, 3, 2));
  EXPECT_EQ(PixelAt(dxt1, 5, 4), PixelAt(in, 5, 4));
}

TEST(DxtEncode, PremultipliedFormatsGiveTheColourBack) {
  Image in = Picture(4, 4, [](unsigned x, unsigned) {
    return Rgba{255, 0, 0, std::uint8_t(x < 2 ? 255 : 0)};
  });
  Image out = RoundTrip(D3DFMT_DXT4, in);
  EXPECT_EQ(PixelAt(out, 0, 0), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(out, 3, 3), (Rgba{0, 0, 0, 0}));  // no colour left to divide back out
}

TEST(DxtEncode, GradientsStayClose) {
  Image in = Picture(16, 16, [](unsigned x, unsigned y) {
    return Rgba{std::uint8_t(x * 16), std::uint8_t(255 - y * 12), std::uint8_t(x * 8 + y * 4),
                std::uint8_t(x * 15 + y)};
  });
  for (D3DFORMAT f : {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5}) {
    Image out = RoundTrip(f, in);
    int worst = 0;
    for (std::size_t i = 0; i < in.bgra.size(); ++i) {
      // Setting the two low bits of a byte index gives the alpha byte of the same pixel: 5 becomes
      // 7. Colour under a hole is skipped for DXT1, because it decodes to black there.
      bool hole = in.bgra[i | 3] < 128;  // DXT1 keeps one bit of alpha
      if (f == D3DFMT_DXT1 && (hole || i % 4 == 3)) continue;
      worst = std::max(worst, std::abs(int(out.bgra[i]) - int(in.bgra[i])));
    }
    EXPECT_LE(worst, 32) << "format " << f;
  }
}

}  // namespace
}  // namespace vx::d3dx::testing
