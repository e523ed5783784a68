// The reference device's bilinear filter with wrapping, four pixels at a
// time, against the filter written out one texel at a time: every texel the
// same, on sides of any size, at the wrap's seams and for coordinates far
// outside the texture or not numbers at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "../../platform/d3d8/ref/sampler.h"

namespace vx::d3d8test {
namespace {

using d3d8::ref::SamplerLevel;
using d3d8::ref::SamplerState;

int FloorInt(float t) {
  const int i = static_cast<int>(t);
  return i - (t < static_cast<float>(i));
}

float Reduce(float t) {
  if (!(t > -1e6f && t < 1e6f)) return 0.0f;
  return t - static_cast<float>(FloorInt(t));
}

int Wrap(int i, int size) {
  const int r = i % size;
  return r < 0 ? r + size : r;
}

std::uint32_t Lerp(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t ca = (a >> shift) & 255, cb = (b >> shift) & 255;
    out |= ((ca * (256 - w) + cb * w + 128) >> 8) << shift;
  }
  return out;
}

// First texel and weight of the next on one axis: 24.8 fixed point when both
// sides are powers of two, floats otherwise.
void Axis(float t, int size, bool pow2, int& i0, std::uint32_t& w) {
  const float r = Reduce(t);
  if (pow2) {
    const int x = static_cast<int>(r * static_cast<float>(size * 256)) - 128 + (size << 8);
    i0 = (x >> 8) & (size - 1);
    w = static_cast<std::uint32_t>(x & 255);
    return;
  }
  const float x = r * static_cast<float>(size) - 0.5f;
  const int x0 = FloorInt(x);
  w = static_cast<std::uint32_t>((x - static_cast<float>(x0)) * 256.0f);
  i0 = Wrap(x0, size);
}

std::uint32_t Expected(const SamplerLevel& l, float u, float v) {
  int x0, y0;
  std::uint32_t wx, wy;
  auto isPow2 = [](int n) { return (n & (n - 1)) == 0; };
  const bool pow2 = isPow2(l.width) && isPow2(l.height);
  Axis(u, l.width, pow2, x0, wx);
  Axis(v, l.height, pow2, y0, wy);
  const int x1 = Wrap(x0 + 1, l.width), y1 = Wrap(y0 + 1, l.height);
  const std::uint32_t* ra = l.texels + y0 * l.width;
  const std::uint32_t* rb = l.texels + y1 * l.width;
  return Lerp(Lerp(ra[x0], ra[x1], wx), Lerp(rb[x0], rb[x1], wx), wy);
}

// Coordinates on and about every seam: texel edges and centres, the wrap at
// 0 and 1 from both sides, tiny negatives that reduce to 1, and values that
// read as 0.
std::vector<float> Coordinates(int size, std::mt19937& rng) {
  std::vector<float> c = {0.0f,
                          -0.0f,
                          1.0f,
                          -1.0f,
                          -1e-9f,
                          1e-9f,
                          -1e-30f,
                          std::nextafter(1.0f, 0.0f),
                          std::nextafter(0.0f, -1.0f),
                          1e6f,
                          -1e6f,
                          3e7f,
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  for (int i = 0; i <= size && i <= 40; ++i) {
    for (float d : {0.0f, 0.5f, -1e-7f, 1e-7f}) c.push_back((static_cast<float>(i) + d) / size);
  }
  std::uniform_real_distribution<float> wide(-5.0f, 5.0f), unit(0.0f, 1.0f);
  for (int i = 0; i < 200; ++i) c.push_back(i % 2 ? wide(rng) : unit(rng));
  return c;
}

struct Size {
  int width, height;
};

class RefSamplerTest : public ::testing::TestWithParam<Size> {};

TEST_P(RefSamplerTest, WrappedBilinearMatchesTexelByTexel) {
  const Size size = GetParam();
  std::mt19937 rng(static_cast<std::uint32_t>(size.width * 131 + size.height));
  std::vector<std::uint32_t> texels(static_cast<std::size_t>(size.width) * size.height);
  for (auto& t : texels) t = static_cast<std::uint32_t>(rng());
  SamplerState s;
  s.levels[0] = {texels.data(), size.width, size.height};
  s.levelCount = 1;
  s.magFilter = s.minFilter = D3DTEXF_LINEAR;
  s.addressU = s.addressV = D3DTADDRESS_WRAP;

  const std::vector<float> cu = Coordinates(size.width, rng), cv = Coordinates(size.height, rng);
  // Every u with a v from the list, in spans of every length up to eight so
  // that groups of four mix seams with plain values and spans end part way.
  std::vector<float> us, vs;
  for (std::size_t i = 0; i < cu.size(); ++i) {
    for (std::size_t j = i % 7; j < cv.size(); j += 7) us.push_back(cu[i]), vs.push_back(cv[j]);
  }
  std::shuffle(us.begin(), us.end(), rng);
  std::vector<std::uint32_t> out(us.size());
  int differing = 0;
  for (std::size_t at = 0, n = 1; at < us.size(); at += n, n = n % 8 + 1) {
    const int count = static_cast<int>(std::min(n, us.size() - at));
    d3d8::ref::SampleSpan(s, us.data() + at, vs.data() + at, nullptr, count, out.data() + at);
    for (int k = 0; k < count; ++k) {
      const std::uint32_t want = Expected(s.levels[0], us[at + k], vs[at + k]);
      if (out[at + k] != want && ++differing <= 5) {
        ADD_FAILURE() << "at (" << us[at + k] << ", " << vs[at + k] << "): " << std::hex
                      << out[at + k] << " instead of " << want;
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Sides, RefSamplerTest,
                         ::testing::Values(Size{1, 1}, Size{1, 7}, Size{2, 3}, Size{3, 5},
                                           Size{64, 32}, Size{48, 20}, Size{256, 256},
                                           Size{1024, 768}, Size{257, 129}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace vx::d3d8test
