// The application icon, drawn here: an oval hand mirror with a silver-blue
// glass, a dark rim and a bright streak, at 32x32 and 16x16.
#include <array>
#include <cstdint>

#include "resources/app_resources.h"

namespace vx::resources {
namespace {

constexpr std::uint32_t Argb(int a, int r, int g, int b) {
  auto clamp = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
  return clamp(a) << 24 | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

template <int N>
constexpr std::array<std::uint32_t, N * N> DrawMirror() {
  std::array<std::uint32_t, N * N> pixels{};
  // The glass is an upright ellipse centred a little above the middle, the
  // handle a short bar below it; coordinates are in units of the icon's size.
  const double cx = 0.5, cy = 0.42, rx = 0.36, ry = 0.40, rim = 0.10;
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const double px = (x + 0.5) / N, py = (y + 0.5) / N;
      const double dx = (px - cx) / rx, dy = (py - cy) / ry;
      const double d = dx * dx + dy * dy;  // < 1 inside the ellipse
      std::uint32_t colour = 0;
      if (d < 1.0) {
        if (d > (1.0 - rim) * (1.0 - rim)) {
          colour = Argb(255, 70, 55, 40);  // rim
        } else {
          // Glass: light at the top left, darker towards the bottom right,
          // with a diagonal streak of reflected light.
          const double shade = 1.0 - 0.35 * (px + py);
          const double streak = px + py - 0.62;
          const bool inStreak = streak > -0.06 && streak < 0.02;
          const int r = static_cast<int>(150 * shade + 60), g = static_cast<int>(175 * shade + 60),
                    b = static_cast<int>(200 * shade + 55);
          colour = inStreak ? Argb(255, 250, 252, 255) : Argb(255, r, g, b);
        }
      } else if (px > 0.43 && px < 0.57 && py > cy + ry - 0.02 && py < 0.98) {
        colour = Argb(255, 90, 70, 50);  // handle
      }
      pixels[static_cast<std::size_t>(y) * N + x] = colour;
    }
  }
  return pixels;
}

constexpr auto large = DrawMirror<32>();
constexpr auto small = DrawMirror<16>();

const std::array<win32::IconImage, 2> images = {{
    {32, 32, large.data()},
    {16, 16, small.data()},
}};

const std::array<win32::IconResource, 1> icons = {{{AppIconId, images}}};

}  // namespace

std::span<const win32::IconResource> AppWindowIcons() {
  return icons;
}

}  // namespace vx::resources
