// Separable resampling. Each destination column or row has a list of source
// taps with fixed-point weights; each destination row combines its source
// rows first and then filters across, so memory stays one row wide.
#include "resample.h"

#include <d3dx8/texture.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vx::d3dx {
namespace {

// Across a row weights have 14 bits; down the columns 7, so that a weighted
// sum of 8-bit samples fits 16 bits and the column pass runs on 16-bit lanes.
constexpr int kWeightBits = 14;
constexpr int kColumnWeightBits = 7;

struct Taps {
  std::vector<std::uint32_t> first;  // per destination, index into index/weight; one extra at end
  std::vector<std::uint32_t> index;
  std::vector<std::int32_t> weight;
};

UINT Address(long long i, UINT n, bool mirror) {
  long long m = n;
  if (!mirror) return static_cast<UINT>(((i % m) + m) % m);
  long long period = 2 * m;
  i = ((i % period) + period) % period;
  return static_cast<UINT>(i < m ? i : period - 1 - i);
}

Taps BuildTaps(UINT src, UINT dst, FilterKind kind, bool mirror, int bits) {
  const std::int32_t one = 1 << bits;
  Taps t;
  t.first.reserve(dst + 1);
  double scale = double(src) / double(dst);
  std::vector<std::pair<long long, double>> raw;
  for (UINT d = 0; d < dst; ++d) {
    raw.clear();
    double center = (d + 0.5) * scale;
    switch (kind) {
      case FilterKind::None:
      case FilterKind::Point:
        raw.push_back({std::min<long long>(src - 1, static_cast<long long>(center)), 1.0});
        break;
      case FilterKind::Linear: {
        double x = center - 0.5;
        long long j = static_cast<long long>(std::floor(x));
        double f = x - double(j);
        raw.push_back({j, 1.0 - f});
        raw.push_back({j + 1, f});
        break;
      }
      case FilterKind::Box: {
        double r = std::max(scale, 1.0) / 2, lo = center - r, hi = center + r;
        for (long long j = static_cast<long long>(std::floor(lo)); double(j) < hi; ++j) {
          double w = std::min(hi, double(j + 1)) - std::max(lo, double(j));
          if (w > 0) raw.push_back({j, w});
        }
        break;
      }
      case FilterKind::Triangle: {
        double r = std::max(scale, 1.0);
        for (long long j = static_cast<long long>(std::floor(center - r)); double(j) <= center + r;
             ++j) {
          double w = 1.0 - std::abs(double(j) + 0.5 - center) / r;
          if (w > 0) raw.push_back({j, w});
        }
        break;
      }
    }
    double sum = 0;
    for (auto& [j, w] : raw) sum += w;
    t.first.push_back(static_cast<std::uint32_t>(t.index.size()));
    std::size_t begin = t.index.size();
    std::int32_t total = 0;
    for (auto& [j, w] : raw) {
      auto q = static_cast<std::int32_t>(std::lround(w / sum * one));
      if (q == 0) continue;
      t.index.push_back(Address(j, src, mirror));
      t.weight.push_back(q);
      total += q;
    }
    if (t.index.size() == begin) {  // every weight rounded away: keep the nearest pixel
      t.index.push_back(Address(static_cast<long long>(center), src, mirror));
      t.weight.push_back(0);
    }
    auto largest = std::max_element(t.weight.begin() + begin, t.weight.end());
    *largest += one - total;  // the weights sum to exactly one
  }
  t.first.push_back(static_cast<std::uint32_t>(t.index.size()));
  return t;
}

// One destination row: the source rows combined down the columns into
// `column` (7 fractional bits, contiguous, so it runs as vector code), then
// filtered across.
void FilterRow(const std::uint8_t* src, UINT sw, const Taps& down, UINT y, const Taps& across,
               UINT dw, std::uint16_t* __restrict column, std::uint8_t* __restrict out) {
  // Fixed-size inner blocks: the compiler turns them into vector code at -O2.
  constexpr std::size_t kBlock = 16;
  std::size_t n = std::size_t{sw} * 4;
  std::size_t blocked = n / kBlock * kBlock;
  std::fill(column, column + n, 0);
  for (std::uint32_t t = down.first[y]; t < down.first[y + 1]; ++t) {
    const std::uint8_t* __restrict row = src + std::size_t{down.index[t]} * n;
    auto w = static_cast<std::uint16_t>(down.weight[t]);
    for (std::size_t i = 0; i < blocked; i += kBlock)
      for (std::size_t k = 0; k < kBlock; ++k)
        column[i + k] = static_cast<std::uint16_t>(column[i + k] + w * row[i + k]);
    for (std::size_t i = blocked; i < n; ++i)
      column[i] = static_cast<std::uint16_t>(column[i] + w * row[i]);
  }
  constexpr int outShift = kWeightBits + kColumnWeightBits;
  constexpr std::int32_t half = 1 << (outShift - 1);
  for (UINT x = 0; x < dw; ++x, out += 4) {
    std::int32_t a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    for (std::uint32_t t = across.first[x]; t < across.first[x + 1]; ++t) {
      const std::uint16_t* p = column + std::size_t{across.index[t]} * 4;
      std::int32_t w = across.weight[t];
      a0 += w * p[0], a1 += w * p[1], a2 += w * p[2], a3 += w * p[3];
    }
    out[0] = static_cast<std::uint8_t>(std::clamp((a0 + half) >> outShift, 0, 255));
    out[1] = static_cast<std::uint8_t>(std::clamp((a1 + half) >> outShift, 0, 255));
    out[2] = static_cast<std::uint8_t>(std::clamp((a2 + half) >> outShift, 0, 255));
    out[3] = static_cast<std::uint8_t>(std::clamp((a3 + half) >> outShift, 0, 255));
  }
}

void CopyUnscaled(const std::uint8_t* src, UINT sw, UINT sh, std::uint8_t* dst, UINT dw, UINT dh) {
  std::memset(dst, 0, std::size_t{dw} * dh * 4);
  UINT w = std::min(sw, dw), h = std::min(sh, dh);
  for (UINT y = 0; y < h; ++y)
    std::memcpy(dst + std::size_t{y} * dw * 4, src + std::size_t{y} * sw * 4, std::size_t{w} * 4);
}

}  // namespace

bool ParseFilter(DWORD value, DWORD fallback, FilterSpec& out) {
  if (value == 0 || value == D3DX_DEFAULT) value = fallback;
  DWORD kind = value & 0xFF;
  if (kind < D3DX_FILTER_NONE || kind > D3DX_FILTER_BOX) return false;
  if (value & ~(0xFFu | D3DX_FILTER_MIRROR | D3DX_FILTER_DITHER)) return false;
  out.kind = static_cast<FilterKind>(kind);
  out.mirrorU = value & D3DX_FILTER_MIRROR_U;
  out.mirrorV = value & D3DX_FILTER_MIRROR_V;
  out.dither = value & D3DX_FILTER_DITHER;
  return true;
}

void Resample(const std::uint8_t* src, UINT sw, UINT sh, std::uint8_t* dst, UINT dw, UINT dh,
              const FilterSpec& filter) {
  if (sw == dw && sh == dh) {
    std::memcpy(dst, src, std::size_t{dw} * dh * 4);
    return;
  }
  if (filter.kind == FilterKind::None) {
    CopyUnscaled(src, sw, sh, dst, dw, dh);
    return;
  }
  Taps across = BuildTaps(sw, dw, filter.kind, filter.mirrorU, kWeightBits);
  Taps down = BuildTaps(sh, dh, filter.kind, filter.mirrorV, kColumnWeightBits);
  std::vector<std::uint16_t> column(std::size_t{sw} * 4);
  for (UINT y = 0; y < dh; ++y)
    FilterRow(src, sw, down, y, across, dw, column.data(), dst + std::size_t{y} * dw * 4);
}

}  // namespace vx::d3dx
