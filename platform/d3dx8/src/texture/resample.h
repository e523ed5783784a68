// Resizing of B, G, R, A pictures with the library's filters: point, linear,
// triangle and box, each with wrapped or mirrored edges per direction.
// Separable and fixed point; no per-pixel dispatch.
#pragma once

#include <d3d8/d3d8.h>

#include <cstdint>

namespace vx::d3dx {

enum class FilterKind { None = 1, Point = 2, Linear = 3, Triangle = 4, Box = 5 };

struct FilterSpec {
  FilterKind kind = FilterKind::Triangle;
  bool mirrorU = false;
  bool mirrorV = false;
  bool dither = false;
};

// `value` as the caller passed it; 0 and D3DX_DEFAULT stand for `fallback`.
// False for a kernel or flag the library does not know.
bool ParseFilter(DWORD value, DWORD fallback, FilterSpec& out);

// Resizes src (sw x sh) into dst (dw x dh), both tightly packed. With
// FilterKind::None the picture is copied unscaled into the top-left corner
// and the rest is transparent black. May throw std::bad_alloc.
void Resample(const std::uint8_t* src, UINT sw, UINT sh, std::uint8_t* dst, UINT dw, UINT dh,
              const FilterSpec& filter);

// The general path of Resample (per-output tap lists), also for sizes and
// kernels that Resample handles by a shortcut; the shortcuts must give
// exactly its bytes. Not for FilterKind::None or equal sizes.
void ResampleWithTaps(const std::uint8_t* src, UINT sw, UINT sh, std::uint8_t* dst, UINT dw,
                      UINT dh, const FilterSpec& filter);

}  // namespace vx::d3dx
