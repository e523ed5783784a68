// Span shading for the reference device. Each step runs over the whole span
// with its choice (compare function, texture operation, blend factor) made
// once, so the inner loops are plain arithmetic.
#include "shade.h"

#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "sampler.h"

namespace vx::d3d8::ref {
namespace {

// The widest span one call can take, since the per-pixel arrays here have N entries. ShadeSpan
// rounds its count up to a multiple of four, so N has to be a multiple of four too for the padded
// entries to fit.
constexpr int N = kTileSize;

// One array per channel, so a loop can run along a single channel. Nothing is cleared on creation:
// entries are undefined until a step fills them.
struct Colors {
  float r[N], g[N], b[N], a[N];
};

// Mask bytes are 0 or 1. And-ing them with the comparison's 0 or 1 keeps them so, which lets their
// sum serve as the count of live pixels, and a pixel rejected by an earlier test cannot come back.
template <class Cmp>
int TestLoop(const std::uint32_t* ref, const std::uint32_t* stored, std::uint8_t* mask, int n,
             Cmp cmp) {
  int live = 0;
  for (int i = 0; i < n; ++i) {
    mask[i] = mask[i] & static_cast<std::uint8_t>(cmp(ref[i], stored[i]));
    live += mask[i];
  }
  return live;
}

// Applies a compare function to ref[i] against stored[i], narrowing mask.
template <class T>
int Compare(DWORD func, const T* ref, const T* stored, std::uint8_t* mask, int n) {
  // ref is the left operand. The depth test passes the new depth there, so LESS keeps pixels with
  // a smaller depth than the stored one; the alpha test passes the pixel's alpha there and the
  // reference value as stored. The result is the number of pixels left, and ShadeSpan drops the
  // span when it is 0.
  switch (func) {
    case D3DCMP_NEVER:
      std::memset(mask, 0, static_cast<std::size_t>(n));
      return 0;
    case D3DCMP_LESS:
      return TestLoop(ref, stored, mask, n, [](T a, T b) { return a < b; });
    case D3DCMP_EQUAL:
      return TestLoop(ref, stored, mask, n, [](T a, T b) { return a == b; });
    case D3DCMP_LESSEQUAL:
      return TestLoop(ref, stored, mask, n, [](T a, T b) { return a <= b; });
    case D3DCMP_GREATER:
      return TestLoop(ref, stored, mask, n, [](T a, T b) { return a > b; });
    case D3DCMP_NOTEQUAL:
      return TestLoop(ref, stored, mask, n, [](T a, T b) { return a != b; });
    case D3DCMP_GREATEREQUAL:
      return TestLoop(ref, stored, mask, n, [](T a, T b) { return a >= b; });
    // ALWAYS, or an unknown function, rejects nothing itself, but earlier rejections still count,
    // so the mask is summed instead of returning n.
    default: {
      int live = 0;
      for (int i = 0; i < n; ++i) live += mask[i];
      return live;
    }
  }
}

// Maps bytes to 0..1 floats, for example 128 to about 0.502; Pack's scale of 255 turns them back
// into the same bytes.
void Unpack(const std::uint32_t* texels, int n, Colors& out) {
  constexpr float k = 1.0f / 255.0f;
  for (int i = 0; i < n; ++i) {
    const std::uint32_t c = texels[i];
    out.r[i] = static_cast<float>((c >> 16) & 255) * k;
    out.g[i] = static_cast<float>((c >> 8) & 255) * k;
    out.b[i] = static_cast<float>(c & 255) * k;
    out.a[i] = static_cast<float>(c >> 24) * k;
  }
}

// Colour channels as pointers, so that arguments and results that only pass
// a value on cost no copy.
struct View {
  // A view owns nothing, so the arrays must outlive it. Several channels may point at one array,
  // as after an alpha replicate, so a step that changes colours in place needs a copy first.
  const float* r;
  const float* g;
  const float* b;
  const float* a;
};

inline View ViewOf(const Colors& c) {
  return {c.r, c.g, c.b, c.a};
}

// The inputs a stage can read.
struct StageInputs {
  View diffuse;
  View current;
  View texture;
  View specular;
  const float* factor;  // texture factor, 4 values
};

// Argument `arg` as a view; values that must be computed go to `scratch`
// (only its alpha when alphaOnly).
View Arg(DWORD arg, const StageInputs& in, int n, bool alphaOnly, Colors& scratch) {
  // With alphaOnly the colour pointers of the result may lead to unfilled scratch entries, so the
  // caller may read just its alpha.
  View v;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      v = in.diffuse;
      break;
    case D3DTA_CURRENT:
      v = in.current;
      break;
    case D3DTA_TEXTURE:
      v = in.texture;
      break;
    case D3DTA_SPECULAR:
      v = in.specular;
      break;
    default: {
      // The texture factor, and a temporary register we do not keep (zero).
      const bool factor = (arg & D3DTA_SELECTMASK) == D3DTA_TFACTOR;
      const float* f = in.factor;
      for (int i = 0; i < n; ++i) {
        if (!alphaOnly) {
          scratch.r[i] = factor ? f[0] : 0.0f;
          scratch.g[i] = factor ? f[1] : 0.0f;
          scratch.b[i] = factor ? f[2] : 0.0f;
        }
        scratch.a[i] = factor ? f[3] : 0.0f;
      }
      v = ViewOf(scratch);
      break;
    }
  }
  // Replication comes before the complement, so with both flags an alpha of 0.25 gives 0.75 in all
  // channels. It only redirects pointers and copies nothing.
  if (arg & D3DTA_ALPHAREPLICATE) v.r = v.g = v.b = v.a;
  if (arg & D3DTA_COMPLEMENT) {
    // Alpha last: the colour channels may read it.
    for (int i = 0; i < n; ++i) {
      if (!alphaOnly) {
        scratch.r[i] = 1.0f - v.r[i];
        scratch.g[i] = 1.0f - v.g[i];
        scratch.b[i] = 1.0f - v.b[i];
      }
      scratch.a[i] = 1.0f - v.a[i];
    }
    v = ViewOf(scratch);
  }
  return v;
}

inline float Sat(float v) {
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// op(x, y) for one channel array: a view of an argument for the select
// operations, otherwise `out` filled.
const float* Operate(DWORD op, const float* x, const float* y, int n, float* out) {
  // Callers must use the returned pointer, as the select operations leave out untouched. The plain
  // product needs no clamp for arguments within 0..1; the other arithmetic can leave that range
  // and is saturated.
  switch (op) {
    case D3DTOP_SELECTARG1:
      return x;
    case D3DTOP_SELECTARG2:
      return y;
    case D3DTOP_MODULATE:
      for (int i = 0; i < n; ++i) out[i] = x[i] * y[i];
      return out;
    case D3DTOP_MODULATE2X:
      for (int i = 0; i < n; ++i) out[i] = Sat(2.0f * x[i] * y[i]);
      return out;
    case D3DTOP_MODULATE4X:
      for (int i = 0; i < n; ++i) out[i] = Sat(4.0f * x[i] * y[i]);
      return out;
    case D3DTOP_ADD:
      for (int i = 0; i < n; ++i) out[i] = Sat(x[i] + y[i]);
      return out;
    // Here 0.5 acts as zero: 0.7 and 0.4 give 0.6, so the second argument can darken as well as
    // brighten.
    case D3DTOP_ADDSIGNED:
      for (int i = 0; i < n; ++i) out[i] = Sat(x[i] + y[i] - 0.5f);
      return out;
    case D3DTOP_ADDSIGNED2X:
      for (int i = 0; i < n; ++i) out[i] = Sat(2.0f * (x[i] + y[i] - 0.5f));
      return out;
    case D3DTOP_SUBTRACT:
      for (int i = 0; i < n; ++i) out[i] = Sat(x[i] - y[i]);
      return out;
    // The same as 1 - (1 - x)(1 - y), so two halves give 0.75 and the sum approaches full scale
    // without a hard cut.
    case D3DTOP_ADDSMOOTH:
      for (int i = 0; i < n; ++i) out[i] = Sat(x[i] + y[i] - x[i] * y[i]);
      return out;
    default:  // operations we do not offer pass the first argument on
      return x;
  }
}

// Works on one channel at a time. For the alpha channel src and dst are the alphas themselves, so
// the colour factors turn into alpha factors there. An unknown factor counts as one.
float BlendFactor(DWORD factor, float src, float srcAlpha, float dst, float dstAlpha) {
  switch (factor) {
    case D3DBLEND_ZERO:
      return 0.0f;
    case D3DBLEND_ONE:
      return 1.0f;
    case D3DBLEND_SRCCOLOR:
      return src;
    case D3DBLEND_INVSRCCOLOR:
      return 1.0f - src;
    case D3DBLEND_SRCALPHA:
      return srcAlpha;
    case D3DBLEND_INVSRCALPHA:
      return 1.0f - srcAlpha;
    case D3DBLEND_DESTALPHA:
      return dstAlpha;
    case D3DBLEND_INVDESTALPHA:
      return 1.0f - dstAlpha;
    case D3DBLEND_DESTCOLOR:
      return dst;
    case D3DBLEND_INVDESTCOLOR:
      return 1.0f - dst;
    default:
      return 1.0f;
  }
}

// Mixes in place into c, leaving masked-out pixels unblended since StoreSpan skips them. With
// SRCALPHA and INVSRCALPHA, a source of 0.8 at alpha 0.25 over 0.4 gives 0.8 * 0.25 + 0.4 * 0.75 =
// 0.5.
void Blend(const PixelState& ps, const std::uint32_t* dest, int n, const std::uint8_t* mask,
           Colors& c) {
  constexpr float k = 1.0f / 255.0f;
  // A format without alpha reads as opaque, making DESTALPHA one and INVDESTALPHA zero. X8R8G8B8
  // depends on this, because LoadTarget copies its unused top byte as it is.
  const bool destAlpha = ps.colorFormat == D3DFMT_A8R8G8B8 || ps.colorFormat == D3DFMT_A1R5G5B5;
  for (int i = 0; i < n; ++i) {
    if (!mask[i]) continue;
    const std::uint32_t d = dest[i];
    const float dc[4] = {static_cast<float>((d >> 16) & 255) * k,
                         static_cast<float>((d >> 8) & 255) * k, static_cast<float>(d & 255) * k,
                         destAlpha ? static_cast<float>(d >> 24) * k : 1.0f};
    float* sc[4] = {&c.r[i], &c.g[i], &c.b[i], &c.a[i]};
    const float sa = c.a[i];
    for (int ch = 0; ch < 4; ++ch) {
      const float s = *sc[ch];
      const float fs = BlendFactor(ps.srcBlend, s, sa, dc[ch], dc[3]);
      const float fd = BlendFactor(ps.destBlend, s, sa, dc[ch], dc[3]);
      *sc[ch] = Sat(s * fs + dc[ch] * fd);
    }
  }
}

// 4x4 ordered dither thresholds, in sixteenths.
constexpr float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Truncation after adding offset: 0.5 rounds to nearest, while a dither offset between 0 and 1
// decides which neighbour is taken. At 31 levels, 0.5 scales to 15.5, so offsets below 0.5 give 15
// and the rest 16. Exact 0 and 1 keep their end values with any such offset.
inline std::uint32_t Quantize(float v, float levels, float offset) {
  float q = Sat(v) * levels + offset;
  std::uint32_t u = static_cast<std::uint32_t>(q);
  return u > static_cast<std::uint32_t>(levels) ? static_cast<std::uint32_t>(levels) : u;
}

// Pixels to A8R8G8B8, rounded, or for 16-bit targets already cut to their
// precision (with dithering when asked) and widened back by bit replication.
void Pack(const PixelState& ps, const View& c, int x, int y, int n, std::uint32_t* out) {
  switch (ps.colorFormat) {
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
      const bool six = ps.colorFormat == D3DFMT_R5G6B5;
      const float gl = six ? 63.0f : 31.0f;
      for (int i = 0; i < n; ++i) {
        // The threshold is picked by position on the target, not within the span, so the pattern
        // runs on across span borders. Adding half a step puts the offsets between 1/32 and 31/32,
        // centred on the 0.5 used without dithering.
        const float off = ps.dither ? (kBayer[y & 3][(x + i) & 3] + 0.5f) / 16.0f : 0.5f;
        std::uint32_t r = Quantize(c.r[i], 31.0f, off), g = Quantize(c.g[i], gl, off),
                      b = Quantize(c.b[i], 31.0f, off);
        // One bit of alpha is all these formats can keep, so it is cut at one half and never
        // dithered.
        std::uint32_t a = c.a[i] >= 0.5f ? 255u : 0u;
        // The top bits are repeated below, so 31 becomes 255 and 16 becomes 132. The upper five or
        // six bits still hold the quantized value, which StoreSpan then recovers by shifting, with
        // no second rounding.
        r = (r << 3) | (r >> 2);
        g = six ? (g << 2) | (g >> 4) : (g << 3) | (g >> 2);
        b = (b << 3) | (b >> 2);
        out[i] = (a << 24) | (r << 16) | (g << 8) | b;
      }
      return;
    }
    default:
      for (int i = 0; i < n; ++i) {
        out[i] = (Quantize(c.a[i], 255.0f, 0.5f) << 24) | (Quantize(c.r[i], 255.0f, 0.5f) << 16) |
                 (Quantize(c.g[i], 255.0f, 0.5f) << 8) | Quantize(c.b[i], 255.0f, 0.5f);
      }
      return;
  }
}

// Reads target pixels as A8R8G8B8 for blending. The 16-bit formats are widened by the same bit
// replication as in Pack, so a destination colour blended with factor one over nothing returns to
// its stored bits.
inline void LoadTarget(const PixelState& ps, const std::uint8_t* row, int n, std::uint32_t* out) {
  if (ps.colorFormat == D3DFMT_X8R8G8B8 || ps.colorFormat == D3DFMT_A8R8G8B8) {
    std::memcpy(out, row, sizeof(std::uint32_t) * n);
    return;
  }
  for (int i = 0; i < n; ++i) {
    std::uint16_t v;
    std::memcpy(&v, row + 2 * i, 2);
    std::uint32_t r, g, b, a = 255;
    if (ps.colorFormat == D3DFMT_R5G6B5) {
      r = v >> 11, g = (v >> 5) & 63, b = v & 31;
      g = (g << 2) | (g >> 4);
    } else {
      r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      g = (g << 3) | (g >> 2);
      if (ps.colorFormat == D3DFMT_A1R5G5B5) a = (v >> 15) ? 255 : 0;
    }
    r = (r << 3) | (r >> 2);
    b = (b << 3) | (b >> 2);
    out[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
}

// Expects colours as Pack leaves them: the low bits are cut off, not rounded. Pixels with a zero
// mask keep their old bytes in the target.
void StoreSpan(const PixelState& ps, std::uint8_t* row, const std::uint8_t* mask, int n,
               const std::uint32_t* c) {
  switch (ps.colorFormat) {
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8R8G8B8:
      for (int i = 0; i < n; ++i) {
        if (mask[i]) std::memcpy(row + 4 * i, &c[i], 4);
      }
      return;
    case D3DFMT_R5G6B5:
      for (int i = 0; i < n; ++i) {
        if (!mask[i]) continue;
        std::uint16_t v = static_cast<std::uint16_t>(
            ((c[i] >> 8) & 0xF800) | ((c[i] >> 5) & 0x07E0) | ((c[i] >> 3) & 0x001F));
        std::memcpy(row + 2 * i, &v, 2);
      }
      return;
    default: {
      const bool alpha = ps.colorFormat == D3DFMT_A1R5G5B5;
      for (int i = 0; i < n; ++i) {
        if (!mask[i]) continue;
        // A1R5G5B5 takes the top alpha bit; X1R5G5B5 has its unused bit set to one.
        std::uint16_t a = alpha ? static_cast<std::uint16_t>((c[i] >> 31) << 15) : 0x8000;
        std::uint16_t v = static_cast<std::uint16_t>(
            a | ((c[i] >> 9) & 0x7C00) | ((c[i] >> 6) & 0x03E0) | ((c[i] >> 3) & 0x001F));
        std::memcpy(row + 2 * i, &v, 2);
      }
      return;
    }
  }
}

// Depths in stored units, rounded to nearest and kept within range.
void ToDepth(const float* z, int n, double scale, std::uint32_t* out) {
  int i = 0;
#ifdef __SSE2__
  // Two at a time in double precision, as below, while the values fit a signed 32-bit integer.
  if (scale < 2147483647.0) {
    const __m128d s = _mm_set1_pd(scale), half = _mm_set1_pd(0.5);
    for (; i + 2 <= n; i += 2) {
      // Loads two floats as one 8-byte value, which needs no 16-byte alignment and reads nothing
      // beyond the pair.
      __m128 v = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(z + i)));
      v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
      // Adding a half can pass the top of the range: with a scale of 65535, z = 1 gives 65535.5,
      // which the minimum brings back to 65535. Doubles are needed because a float's 24-bit
      // significand would lose the half at large scales.
      const __m128d d = _mm_min_pd(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(v), s), half), s);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_cvttpd_epi32(d));
    }
  }
#endif
  // Takes the odd last pixel, or the whole span when the pairs were not used.
  for (; i < n; ++i) {
    const double v = static_cast<double>(Sat(z[i])) * scale + 0.5;
    out[i] = static_cast<std::uint32_t>(v >= scale ? scale : v);
  }
}

void StoreDepth(std::uint32_t* row, const std::uint32_t* depth, const std::uint8_t* mask, int n) {
  for (int i = 0; i < n; ++i) {
    if (mask[i]) row[i] = depth[i];
  }
}

// The attribute must be constant over the triangle, since then the first coefficient of its plane
// is the value itself. The exact comparison is intended: a value merely close to 1 could change
// texels.
inline bool DiffuseIsWhite(const Triangle& t) {
  constexpr std::uint32_t bits = 0xFu << kDiffuse;
  if ((t.constant & bits) != bits) return false;
  for (int c = 0; c < 4; ++c) {
    if (t.Plane(PlaneOf(kDiffuse + c))[0] != 1.0f) return false;
  }
  return true;
}

}  // namespace

// Shades pixels x to x + n - 1 of row y, with n from 1 to N. The mask starts full and is narrowed
// by the depth and alpha tests; colour and depth are stored at the end for the pixels that remain.
void ShadeSpan(const PixelState& ps, const Triangle& t, int x, int y, int n) {
  alignas(32) float fx[N];
  std::uint8_t mask[N];
  const float dy = static_cast<float>(y) - t.y0;
  const float dx0 = static_cast<float>(x) - t.x0;
  // Interpolated values are computed in whole groups of four (the arrays
  // have room), so that the sampler needs no tail; the extra ones go unused.
  const int n4 = (n + 3) & ~3;
  for (int i = 0; i < n4; ++i) fx[i] = dx0 + static_cast<float>(i);
  std::memset(mask, 1, static_cast<std::size_t>(n));
  // A plane holds the value at (x0, y0), then its slope along x and along y. With 10, 2 and 3, the
  // pixel 4 right and 1 down gets 10 + 3 + 8 = 21.
  auto eval = [&](int k, float* out) {
    const float* p = t.Plane(k);
    const float base = p[0] + p[2] * dy;
    const float step = p[1];
    for (int i = 0; i < n4; ++i) out[i] = base + step * fx[i];
  };

  // Depth first, so hidden pixels cost nothing more.
  std::uint32_t depth[N];
  std::uint32_t* depthRow = nullptr;
  if (ps.depth) {
    // depthPitch counts 32-bit entries, whereas colorPitch further down counts bytes.
    depthRow = ps.depth + static_cast<std::size_t>(y) * ps.depthPitch + x;
    float z[N];
    eval(kPlaneZ, z);
    // Depth is linear on screen, so it is used without the division by Q that the attributes need.
    // It is computed even with the test off, as it may still be written.
    ToDepth(z, n, ps.depthScale, depth);
    if (ps.depthTest && Compare(ps.depthFunc, depth, depthRow, mask, n) == 0) return;
  }

  float w[N];
  eval(kPlaneQ, w);
  // Attribute planes hold the value times Q, so multiplying by this reciprocal gives
  // perspective-correct values: 0.2 at Q = 0.5 becomes 0.4.
  for (int i = 0; i < n4; ++i) w[i] = 1.0f / w[i];
  auto attr = [&](int a, float* out) {
    // A constant attribute is stored undivided, so scaling it by w would be wrong.
    if (t.constant & (1u << a)) {
      const float value = t.Plane(PlaneOf(a))[0];
      for (int i = 0; i < n4; ++i) out[i] = value;
      return;
    }
    eval(PlaneOf(a), out);
    for (int i = 0; i < n4; ++i) out[i] *= w[i];
  };

  // This path goes from stage 0's sampler straight to the target, with no level choice, alpha
  // test, blending or specular and with four bytes per pixel. It relies on texelsOnWhite being set
  // just for states where none of those steps matter.
  if (ps.texelsOnWhite && DiffuseIsWhite(t)) {
    // Texels scaled by exactly 1.0 round back to themselves, so they are stored as they are.
    float u[N], v[N];
    attr(kTex, u);
    attr(kTex + 1, v);
    std::uint32_t texels[N];
    SampleSpan(ps.stages[0].sampler, u, v, nullptr, n4, texels);
    std::uint8_t* row = ps.color + static_cast<std::size_t>(y) * ps.colorPitch + std::size_t{4} * x;
    StoreSpan(ps, row, mask, n, texels);
    if (depthRow && ps.depthWrite) StoreDepth(depthRow, depth, mask, n);
    return;
  }

  Colors diffuse, specular;
  attr(kDiffuse + 0, diffuse.r);
  attr(kDiffuse + 1, diffuse.g);
  attr(kDiffuse + 2, diffuse.b);
  attr(kDiffuse + 3, diffuse.a);
  // The specular arrays stay unfilled otherwise, so a state with specularAdd has to set
  // needsSpecular too.
  if (ps.needsSpecular) {
    attr(kSpecular + 0, specular.r);
    attr(kSpecular + 1, specular.g);
    attr(kSpecular + 2, specular.b);
    attr(kSpecular + 3, specular.a);
  }

  // Each stage has buffers of its own, so a view into an earlier stage's
  // values stays valid while later stages compute.
  Colors texture[kStages], results[kStages], scratch[kStages][4];
  // The first stage sees the diffuse colour as its current value, and with no stages at all that
  // colour goes straight to the output.
  View current = ViewOf(diffuse);
  for (int s = 0; s < ps.stageCount; ++s) {
    const StageState& st = ps.stages[s];
    if (st.textured) {
      float u[N], v[N];
      attr(kTex + 2 * s, u);
      attr(kTex + 2 * s + 1, v);
      std::uint32_t texels[N];
      if (st.sampler.needsLod) {
        // Texels per pixel from the derivatives of u = U / Q: du/dx = (dU/dx - u dQ/dx) / Q.
        const SamplerLevel& base = st.sampler.levels[st.sampler.firstLevel];
        const float tw = static_cast<float>(base.width), th = static_cast<float>(base.height);
        const float* pu = t.Plane(PlaneOf(kTex + 2 * s));
        const float* pv = t.Plane(PlaneOf(kTex + 2 * s + 1));
        const float* pq = t.Plane(kPlaneQ);
        // A constant coordinate does not change across the triangle at all.
        const float su = (t.constant >> (kTex + 2 * s)) & 1 ? 0.0f : tw;
        const float sv = (t.constant >> (kTex + 2 * s + 1)) & 1 ? 0.0f : th;
        float lod[N];
        for (int i = 0; i < n; ++i) {
          // Index 1 is the slope along x and index 2 along y; su and sv turn the result into
          // texels. They must be zero for a constant coordinate because its plane holds u rather
          // than u * Q, so the formula would read a slope out of Q alone.
          const float dudx = (pu[1] - u[i] * pq[1]) * w[i] * su;
          const float dvdx = (pv[1] - v[i] * pq[1]) * w[i] * sv;
          const float dudy = (pu[2] - u[i] * pq[2]) * w[i] * su;
          const float dvdy = (pv[2] - v[i] * pq[2]) * w[i] * sv;
          const float rx = dudx * dudx + dvdx * dvdx, ry = dudy * dudy + dvdy * dvdy;
          const float r = rx > ry ? rx : ry;
          // r is the larger squared step, so halving its logarithm replaces a square root: 4
          // texels per pixel give r = 16 and a level of 2. A zero step, which has no logarithm,
          // gets a very low level and so counts as magnified.
          lod[i] = r > 0.0f ? 0.5f * std::log2(r) : -100.0f;
        }
        SampleSpan(st.sampler, u, v, lod, n, texels);
      } else {
        SampleSpan(st.sampler, u, v, nullptr, n, texels);
      }
      Unpack(texels, n, texture[s]);
    }
    // Without specular the view falls back to diffuse, so that an argument does not lead into
    // unfilled arrays.
    const StageInputs in{ViewOf(diffuse), current, ViewOf(texture[s]),
                         ps.needsSpecular ? ViewOf(specular) : ViewOf(diffuse), ps.textureFactor};
    // Each of the four arguments has its own scratch, since both operands are read together and a
    // select operation may hand its argument on as the stage's result.
    const View c1 = Arg(st.colorArg1, in, n, false, scratch[s][0]);
    const View c2 = Arg(st.colorArg2, in, n, false, scratch[s][1]);
    View out;
    out.r = Operate(st.colorOp, c1.r, c2.r, n, results[s].r);
    out.g = Operate(st.colorOp, c1.g, c2.g, n, results[s].g);
    out.b = Operate(st.colorOp, c1.b, c2.b, n, results[s].b);
    if (st.alphaOp == D3DTOP_DISABLE) {
      out.a = current.a;
    } else {
      const View a1 = Arg(st.alphaArg1, in, n, true, scratch[s][2]);
      const View a2 = Arg(st.alphaArg2, in, n, true, scratch[s][3]);
      out.a = Operate(st.alphaOp, a1.a, a2.a, n, results[s].a);
    }
    // Replaced only after both operations, so the alpha arguments still read the previous stage's
    // value, not this stage's new colour.
    current = out;
  }

  Colors final;
  // Specular and blending change colours in place, but the current view may point into diffuse or
  // have several channels sharing one array, where adding to each would add repeatedly. Hence the
  // copy, and current must view it so that Pack sees the changes.
  if (ps.specularAdd || ps.blend) {
    for (int i = 0; i < n; ++i) {
      final.r[i] = current.r[i];
      final.g[i] = current.g[i];
      final.b[i] = current.b[i];
      final.a[i] = current.a[i];
    }
    current = ViewOf(final);
  }
  // Added after the last stage and before blending; alpha is left alone, so the alpha test is not
  // affected.
  if (ps.specularAdd) {
    for (int i = 0; i < n; ++i) {
      final.r[i] = Sat(final.r[i] + specular.r[i]);
      final.g[i] = Sat(final.g[i] + specular.g[i]);
      final.b[i] = Sat(final.b[i] + specular.b[i]);
    }
  }

  if (ps.alphaTest) {
    std::uint32_t alpha[N], ref[N];
    for (int i = 0; i < n; ++i) {
      // The test compares whole steps of 1/255, so an alpha of 0.5 becomes 128 and passes
      // GREATEREQUAL against a reference of 128.
      alpha[i] = Quantize(current.a[i], 255.0f, 0.5f);
      ref[i] = static_cast<std::uint32_t>(ps.alphaRef);
    }
    // Leaving here also skips the depth write, so fully rejected spans hide nothing drawn later.
    if (Compare(ps.alphaFunc, alpha, ref, mask, n) == 0) return;
  }

  std::uint8_t* row = ps.color + static_cast<std::size_t>(y) * ps.colorPitch;
  const int bpp = (ps.colorFormat == D3DFMT_X8R8G8B8 || ps.colorFormat == D3DFMT_A8R8G8B8) ? 4 : 2;
  row += static_cast<std::size_t>(x) * bpp;
  if (ps.writeColor) {
    std::uint32_t packed[N];
    if (ps.blend) {
      std::uint32_t dest[N];
      LoadTarget(ps, row, n, dest);
      // Blending has to come before Pack, which cuts colours to the target's precision.
      Blend(ps, dest, n, mask, final);
    }
    Pack(ps, current, x, y, n, packed);
    StoreSpan(ps, row, mask, n, packed);
  }
  // Depth waits until now so that pixels rejected by the alpha test do not leave theirs behind. It
  // is written even when colour writes are off.
  if (depthRow && ps.depthWrite) StoreDepth(depthRow, depth, mask, n);
}

}  // namespace vx::d3d8::ref
