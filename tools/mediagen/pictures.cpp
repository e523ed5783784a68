// Pictures of the sample media, painted procedurally: a photograph-like
// landscape (JPEG), a bold tile pattern (Targa) and colour bands (BMP).
#include "pictures.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace mediagen {
namespace {

// Paints three images in memory from formulas and writes each through its own encoder: JPEG by
// libjpeg, Targa and BMP as bytes assembled here. Colours are doubles on a 0..255 scale until
// Image::Set clamps and stores them. Images keep their rows top-down in red, green, blue order, so
// the Targa and BMP writers walk the rows backwards and swap red with blue. Noise comes from a
// hash of the coordinates, not from a random source, so a rerun paints the same pixels.
// WritePictures stops at the first file that fails and leaves the earlier ones in place.
struct Rgb {
  double r, g, b;
};
// Clamping t lets callers pass raw slopes and excesses: anything past 1 simply gives b.
Rgb Mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Image {
  int width, height;
  std::vector<std::uint8_t> rgb;  // rows top-down
  void Set(int x, int y, Rgb c) {
    // Coordinates are not checked, and rgb must already hold width * height * 3 bytes. In an image
    // 4 wide, pixel (2, 1) starts at byte 18.
    std::uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    // Grain can push a channel below 0 or above 255, and converting such a double to a byte is
    // undefined, hence the clamp.
    p[0] = std::uint8_t(std::clamp(c.r, 0.0, 255.0));
    p[1] = std::uint8_t(std::clamp(c.g, 0.0, 255.0));
    p[2] = std::uint8_t(std::clamp(c.b, 0.0, 255.0));
  }
};

// Deterministic value noise with smooth interpolation.
double Hash(int x, int y) {
  // Unsigned arithmetic wraps by definition, so large or negative coordinates hash without signed
  // overflow.
  std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double(h ^ (h >> 16)) / 4294967295.0;
}
// Blends the hashes of the four surrounding grid points. Using floor instead of a plain cast keeps
// the fractions in 0..1 for negative coordinates too.
double Noise(double x, double y) {
  int xi = int(std::floor(x)), yi = int(std::floor(y));
  double fx = x - xi, fy = y - yi;
  // Eases the fraction so that its slope is 0 at both ends, which hides the grid lines: 0.25
  // becomes 0.15625, while 0.5 stays 0.5.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  double a = Hash(xi, yi), b = Hash(xi + 1, yi), c = Hash(xi, yi + 1), d = Hash(xi + 1, yi + 1);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}
// Each octave has half the weight and twice the detail of the one before. The weights add up to
// less than 1, for example 0.9375 for four octaves, and so does the result.
double Fractal(double x, double y, int octaves) {
  double sum = 0, amp = 0.5, freq = 1;
  for (int i = 0; i < octaves; ++i, amp *= 0.5, freq *= 2) sum += amp * Noise(x * freq, y * freq);
  return sum;
}

// A mountain lake at sunset: sky, sun, two ranges of hills, water mirroring
// the sky, a grassy shore, and a little grain as a camera would add.
Image Landscape(int width, int height) {
  Image img{width, height, std::vector<std::uint8_t>(size_t(width) * height * 3)};
  const double horizon = 0.58;
  const double sunX = 0.68, sunY = 0.40;
  auto sky = [&](double x, double y) {
    Rgb top{28, 52, 120}, mid{235, 120, 70}, low{255, 200, 120};
    Rgb c = y < 0.35 ? Mix(top, mid, y / 0.35) : Mix(mid, low, (y - 0.35) / (horizon - 0.35));
    // The horizontal distance is scaled by the aspect ratio to keep the sun round on a picture
    // that is not square.
    double d = std::hypot((x - sunX) * width / height, y - sunY);
    double glow = std::exp(-d * 9.0);
    c = Mix(c, Rgb{255, 240, 200}, glow * 0.8);
    if (d < 0.045) c = Rgb{255, 250, 225};
    // Noise runs three times as fast down as across, which draws the clouds out into flat streaks.
    // Only the part above 0.55 shows: 0.75 gives a mix of 0.44.
    double cloud = Fractal(x * 6, y * 18, 5);
    if (y < 0.45) c = Mix(c, Rgb{250, 170, 150}, std::max(0.0, cloud - 0.55) * 2.2);
    return c;
  };
  // Everything above the shore line; the lake mirrors it.
  auto above = [&](double x, double y) {
    // A fixed second coordinate turns the noise into a skyline along x. The far ridge lies between
    // about 0.36 and 0.48, the near one between about 0.47 and 0.56; a smaller y is higher up.
    double farRidge = horizon - 0.10 - 0.12 * Fractal(x * 3, 1.5, 6);
    double nearRidge = horizon - 0.02 - 0.09 * Fractal(x * 5 + 7, 4.2, 6);
    if (y < farRidge) return sky(x, y);
    if (y < nearRidge)
      return Mix(Mix(Rgb{120, 90, 130}, Rgb{160, 110, 120}, (y - farRidge) * 6), sky(x, y), 0.25);
    return Mix(Rgb{40, 60, 50}, Rgb{70, 90, 60}, Fractal(x * 40, y * 40, 4));
  };
  for (int py = 0; py < height; ++py) {
    double y = double(py) / height;
    for (int px = 0; px < width; ++px) {
      double x = double(px) / width;
      Rgb c;
      if (y < horizon) {
        c = above(x, y);
      } else {
        // Runs from 0 at the horizon towards 1 at the bottom edge.
        double depth = (y - horizon) / (1 - horizon);
        // Stays between 0.74 and about 0.91, so the division by 1 - shore below cannot meet zero.
        double shore = 0.80 + 0.06 * std::sin(x * 9) + 0.05 * Fractal(x * 8, 3, 4);
        if (depth > shore) {
          double grass = Fractal(x * 120, y * 30, 4);
          c = Mix(Rgb{50, 90, 30}, Rgb{120, 150, 50}, grass);
          c = Mix(c, Rgb{200, 160, 90}, (1 - (depth - shore) / (1 - shore)) * 0.3);
        } else {
          // The waves grow towards the viewer, since depth raises their amplitude.
          double ripple =
              0.006 * std::sin(y * 700 + 4 * Fractal(x * 20, y * 60, 3)) * (0.3 + depth);
          // Reflects the row about the horizon: without ripple, y 0.68 looks up the scenery at
          // 0.48.
          double my = horizon - (y - horizon) + ripple;
          c = Mix(above(x + ripple, std::max(0.0, my)), Rgb{20, 40, 70}, 0.2 + depth * 0.35);
        }
      }
      // One offset from -4 to 4 for all three channels, so the grain changes brightness and not
      // tint.
      double grain = (Hash(px * 7, py * 13) - 0.5) * 8;
      img.Set(px, py, Rgb{c.r + grain, c.g + grain, c.b + grain});
    }
  }
  return img;
}

// Bold tiles with discs: shows the distortion of the mirror clearly.
Image Tiles(int size) {
  Image img{size, size, std::vector<std::uint8_t>(size_t(size) * size * 3)};
  const Rgb palette[] = {
      {230, 60, 50}, {250, 200, 40}, {60, 170, 80}, {40, 110, 220}, {150, 70, 200}};
  // A size of 512 gives tiles of 64 pixels. A size below 8 would make this 0 and the divisions
  // below fail.
  const int tile = size / 8;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int tx = x / tile, ty = y / tile;
      Rgb c = ((tx + ty) & 1) ? Rgb{245, 245, 240} : Rgb{30, 30, 40};
      double cx = (tx + 0.5) * tile, cy = (ty + 0.5) * tile;
      // The disc colour moves on by three for a step right and by one for a step down: tile (2, 1)
      // takes index 7 % 5 = 2.
      if (std::hypot(x - cx, y - cy) < tile * 0.32) c = palette[(tx * 3 + ty) % 5];
      img.Set(x, y, c);
    }
  }
  return img;
}

// Vertical rainbow bands over a horizontal brightness ramp.
Image Bands(int width, int height) {
  Image img{width, height, std::vector<std::uint8_t>(size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double hue = 6.0 * x / width;
      // The three clamped ramps overlap to form the hues: at hue 0 only red is full, at 1 red and
      // green make yellow, at 2 only green is left.
      double r = std::clamp(std::fabs(hue - 3) - 1, 0.0, 1.0);
      double g = std::clamp(2 - std::fabs(hue - 2), 0.0, 1.0);
      double b = std::clamp(2 - std::fabs(hue - 4), 0.0, 1.0);
      double v = 0.35 + 0.65 * (1 - double(y) / height);
      img.Set(x, y, Rgb{255 * r * v, 255 * g * v, 255 * b * v});
    }
  }
  return img;
}

bool WriteJpeg(const Image& img, const std::string& path, int quality) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  // The error manager must be set before the compressor is created, as creation itself can report
  // errors.
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = JDIMENSION(img.width);
  cinfo.image_height = JDIMENSION(img.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; the quality follows, because the
  // defaults would overwrite it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // The library advances next_scanline itself with each row written.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&img.rgb[size_t(cinfo.next_scanline) * img.width * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // libjpeg leaves the file open. Closing it flushes the last buffered bytes, so a failure to
  // write those shows here.
  return std::fclose(f) == 0;
}

// Low byte first, whatever the machine's own order: 1024 goes out as 0x00, 0x04.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, unsigned v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

bool WriteBytes(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

// Uncompressed 24-bit Targa, bottom-up rows as the format's default origin.
bool WriteTga(const Image& img, const std::string& path) {
  std::vector<std::uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(out, unsigned(img.width));
  Put16(out, unsigned(img.height));
  out.push_back(24);
  out.push_back(0);
  for (int y = img.height - 1; y >= 0; --y) {
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* p = &img.rgb[(size_t(y) * img.width + x) * 3];
      out.insert(out.end(), {p[2], p[1], p[0]});
    }
  }
  return WriteBytes(out, path);
}

// 24-bit Windows bitmap, bottom-up, rows padded to four bytes.
bool WriteBmp(const Image& img, const std::string& path) {
  // Rounds up to a multiple of four: a width of 5 needs 15 bytes and gets 16, while 512 needs 1536
  // and stays as it is.
  unsigned rowBytes = (unsigned(img.width) * 3 + 3) & ~3u;
  unsigned dataSize = rowBytes * unsigned(img.height);
  std::vector<std::uint8_t> out = {'B', 'M'};
  // The pixels begin after 54 bytes of headers, so this is the size of the whole file.
  Put32(out, 54 + dataSize);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, unsigned(img.width));
  Put32(out, unsigned(img.height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, dataSize);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = img.height - 1; y >= 0; --y) {
    size_t start = out.size();
    for (int x = 0; x < img.width; ++x) {
      const std::uint8_t* p = &img.rgb[(size_t(y) * img.width + x) * 3];
      out.insert(out.end(), {p[2], p[1], p[0]});
    }
    // Pads from the row's start, so each row takes exactly the rowBytes counted in dataSize.
    out.resize(start + rowBytes, 0);
  }
  return WriteBytes(out, path);
}

}  // namespace

bool WritePictures(const std::string& folder) {
  return WriteJpeg(Landscape(1024, 768), folder + "/lake.jpg", 90) &&
         WriteTga(Tiles(512), folder + "/tiles.tga") &&
         WriteBmp(Bands(512, 256), folder + "/bands.bmp");
}

}  // namespace mediagen
