// Separable resampling. Each destination column or row has a list of source
// taps with fixed-point weights; each destination row combines its source
// rows first and then filters across, so memory stays one row wide.
#include "resample.h"

#include <d3dx8/texture.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Halving, the step of every mip chain. With the triangle kernel the taps
// of each output come to source weights 1 3 3 1 (out of 8) in each
// direction, with the box kernel to 1 1 (out of 2); those weights are exact
// in the fixed-point taps, so these sums give the general path's bytes
// without its tap lists. Only the first and last rows and columns reach past
// the picture and go through Address.
class Halver {
 public:
  Halver(UINT sw, UINT sh, const FilterSpec& f)
      : sw_(sw), sh_(sh), triangle_(f.kind == FilterKind::Triangle), f_(f) {}

  void Run(const std::uint8_t* src, std::uint8_t* dst, std::uint16_t* column) const {
    const UINT dw = sw_ / 2, dh = sh_ / 2;
    const std::size_t n = std::size_t{sw_} * 4;
    for (UINT y = 0; y < dh; ++y) {
      const std::uint8_t* r1 = src + std::size_t{2 * y} * n;
      const std::uint8_t* r2 = r1 + n;
      std::uint8_t* out = dst + std::size_t{y} * dw * 4;
      if (triangle_) {
        Down(src + std::size_t{Row(2ll * y - 1)} * n, r1, r2,
             src + std::size_t{Row(2ll * y + 2)} * n, n, column);
        AcrossTriangle(column, dw, out);
      } else {
        Down(r1, r2, n, column);
        AcrossBox(column, dw, out);
      }
    }
  }

 private:
  UINT Row(long long i) const { return Address(i, sh_, f_.mirrorV); }
  UINT Column(long long i) const { return Address(i, sw_, f_.mirrorU); }

  // Column sums: r0 + 3 (r1 + r2) + r3 (at most 8 x 255) or r1 + r2.
  static void Down(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* r2,
                   const std::uint8_t* r3, std::size_t n, std::uint16_t* c) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + i));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i));
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r2 + i));
      __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r3 + i));
      auto half = [&](auto unpack) {
        __m128i mid = _mm_add_epi16(unpack(b, zero), unpack(d, zero));
        return _mm_add_epi16(_mm_add_epi16(unpack(a, zero), unpack(e, zero)),
                             _mm_add_epi16(mid, _mm_add_epi16(mid, mid)));
      };
      _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i),
                       half([](__m128i x, __m128i z) { return _mm_unpacklo_epi8(x, z); }));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i + 8),
                       half([](__m128i x, __m128i z) { return _mm_unpackhi_epi8(x, z); }));
    }
#endif
    for (; i < n; ++i) c[i] = static_cast<std::uint16_t>(r0[i] + 3 * (r1[i] + r2[i]) + r3[i]);
  }
  static void Down(const std::uint8_t* r1, const std::uint8_t* r2, std::size_t n,
                   std::uint16_t* c) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + i));
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r2 + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i),
                       _mm_add_epi16(_mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(d, zero)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i + 8),
                       _mm_add_epi16(_mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(d, zero)));
    }
#endif
    for (; i < n; ++i) c[i] = static_cast<std::uint16_t>(r1[i] + r2[i]);
  }

  // Across: pixels 2x-1 .. 2x+2 with weights 1 3 3 1, then (sum + 32) / 64.
  void AcrossTriangle(const std::uint16_t* c, UINT dw, std::uint8_t* out) const {
    auto one = [&](UINT x, UINT left, UINT right) {
      const std::uint16_t* a = c + std::size_t{left} * 4;
      const std::uint16_t* b = c + std::size_t{2 * x} * 4;
      const std::uint16_t* d = c + std::size_t{right} * 4;
      for (int k = 0; k < 4; ++k)
        out[std::size_t{x} * 4 + k] =
            static_cast<std::uint8_t>((a[k] + 3 * (b[k] + b[k + 4]) + d[k] + 32) >> 6);
    };
    one(0, Column(-1), Column(2));
    // Inside, the four source pixels lie side by side.
    UINT x = 1;
#ifdef __SSE2__
    // Two outputs at a time from the six pixels 2x-1 .. 2x+4, as three
    // pairs A, B, C: A (1 1 1 1 3 3 3 3) + B (3 3 3 3 1 1 1 1) holds p0 + 3 p2
    // and 3 p1 + p3, whose halves add up to the first output; B and C give
    // the second.
    const __m128i w1 = _mm_set_epi16(3, 3, 3, 3, 1, 1, 1, 1);
    const __m128i w2 = _mm_set_epi16(1, 1, 1, 1, 3, 3, 3, 3);
    const __m128i round = _mm_set1_epi16(32);
    for (; x + 2 < dw; x += 2) {
      const std::uint16_t* p = c + (std::size_t{2 * x} - 1) * 4;
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      __m128i t1 = _mm_add_epi16(_mm_mullo_epi16(a, w1), _mm_mullo_epi16(b, w2));
      __m128i t2 = _mm_add_epi16(_mm_mullo_epi16(b, w1), _mm_mullo_epi16(d, w2));
      __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(t1, t2), _mm_unpackhi_epi64(t1, t2));
      sum = _mm_srli_epi16(_mm_add_epi16(sum, round), 6);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + std::size_t{x} * 4),
                       _mm_packus_epi16(sum, sum));
    }
#endif
    for (; x + 1 < dw; ++x) {
      const std::uint16_t* p = c + (std::size_t{2 * x} - 1) * 4;
      std::uint8_t* o = out + std::size_t{x} * 4;
      for (int k = 0; k < 4; ++k)
        o[k] = static_cast<std::uint8_t>((p[k] + 3 * (p[k + 4] + p[k + 8]) + p[k + 12] + 32) >> 6);
    }
    if (dw > 1) one(dw - 1, 2 * dw - 3, Column(2ll * dw));
  }

  // Across: pixels 2x and 2x+1, then (sum + 2) / 4.
  static void AcrossBox(const std::uint16_t* c, UINT dw, std::uint8_t* out) {
    UINT x = 0;
#ifdef __SSE2__
    const __m128i round = _mm_set1_epi16(2);
    for (; x + 2 <= dw; x += 2) {
      const std::uint16_t* p = c + std::size_t{2 * x} * 4;
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
      __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
      sum = _mm_srli_epi16(_mm_add_epi16(sum, round), 2);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + std::size_t{x} * 4),
                       _mm_packus_epi16(sum, sum));
    }
#endif
    for (; x < dw; ++x) {
      const std::uint16_t* p = c + std::size_t{2 * x} * 4;
      for (int k = 0; k < 4; ++k)
        out[std::size_t{x} * 4 + k] = static_cast<std::uint8_t>((p[k] + p[k + 4] + 2) >> 2);
    }
  }

  UINT sw_, sh_;
  bool triangle_;
  FilterSpec f_;
};

bool Halves(UINT sw, UINT sh, UINT dw, UINT dh, const FilterSpec& f) {
  return (f.kind == FilterKind::Triangle || f.kind == FilterKind::Box) && dw >= 1 && dh >= 1 &&
         sw == 2 * dw && sh == 2 * dh;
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
  if (Halves(sw, sh, dw, dh, filter)) {
    std::vector<std::uint16_t> column(std::size_t{sw} * 4);
    Halver(sw, sh, filter).Run(src, dst, column.data());
    return;
  }
  ResampleWithTaps(src, sw, sh, dst, dw, dh, filter);
}

void ResampleWithTaps(const std::uint8_t* src, UINT sw, UINT sh, std::uint8_t* dst, UINT dw,
                      UINT dh, const FilterSpec& filter) {
  Taps across = BuildTaps(sw, dw, filter.kind, filter.mirrorU, kWeightBits);
  Taps down = BuildTaps(sh, dh, filter.kind, filter.mirrorV, kColumnWeightBits);
  std::vector<std::uint16_t> column(std::size_t{sw} * 4);
  for (UINT y = 0; y < dh; ++y)
    FilterRow(src, sw, down, y, across, dw, column.data(), dst + std::size_t{y} * dw * 4);
}

}  // namespace vx::d3dx
