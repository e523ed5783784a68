// Texture creation from a generated 4000x3000 photograph-like JPEG: into
// textures of 256 and 1024 texels with full mip chains (where the decoder can
// scale), and at the picture's own size as the scene asks for it.
#include <benchmark/benchmark.h>
#include <d3dx8/texture.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <cmath>
#include <cstdlib>
#include <vector>

#include "fake_device.h"
#include "readers/readers.h"
#include "resample.h"

namespace {

// Smooth gradients with fine ripples and a little noise, so the encoder and
// the decoder do the work a real photograph takes.
std::vector<std::uint8_t> MakePhotoJpeg(unsigned w, unsigned h) {
  std::vector<std::uint8_t> rgb(std::size_t{w} * h * 3);
  unsigned seed = 12345;
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps by definition, and the seed is a constant, so each run encodes
      // the same picture and its timings can be compared.
      seed = seed * 1103515245u + 12345u;
      // Takes bits 16 to 19, since the low bits of such a generator repeat after short periods.
      // Values 0 to 15 become -7.5 to 7.5, centred on zero so that the noise does not shift the
      // brightness.
      double noise = ((seed >> 16) & 15) - 7.5;
      std::uint8_t* p = &rgb[(std::size_t{y} * w + x) * 3];
      p[0] = static_cast<std::uint8_t>(
          std::clamp(128 + 100 * std::sin(x * 0.003) + noise, 0.0, 255.0));
      p[1] = static_cast<std::uint8_t>(
          std::clamp(128 + 90 * std::cos(y * 0.004 + x * 0.05) + noise, 0.0, 255.0));
      // Blue is the channel that needs the clamp: at the far corner of 4000x3000, x + y is 6998
      // and the sum about 340. Converting a double beyond 255 to a byte would be undefined. Red
      // peaks near 235.5 and green near 225.5.
      p[2] = static_cast<std::uint8_t>(std::clamp(60 + 0.04 * (x + y) + noise, 0.0, 255.0));
    }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  // The error manager must be in place before the compressor is created, as creation itself can
  // report errors. The standard one ends the process on a fatal error, so the calls below have no
  // results to check.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // Starting from a null pointer, the library allocates the output buffer itself; the caller owns
  // it and hands it back with free. Pointer and size are final only after jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; the quality comes after, because
  // the defaults would overwrite its tables.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 88, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < h) {
    JSAMPROW row = &rgb[std::size_t{cinfo.next_scanline} * w * 3];
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<std::uint8_t> bytes(out, out + outSize);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

const std::vector<std::uint8_t>& Photo() {
  // Encoded at the first call and then shared. The benchmarks call this ahead of their timing
  // loops, which keeps the encoding out of the measurements.
  static const std::vector<std::uint8_t> bytes = MakePhotoJpeg(4000, 3000);
  return bytes;
}

void CreateFromPhoto(benchmark::State& state, UINT side) {
  const auto& bytes = Photo();
  auto* device = new vx::d3dx::testing::FakeDevice;
  device->caps.MaxTextureWidth = device->caps.MaxTextureHeight = 4096;
  for (auto _ : state) {
    IDirect3DTexture8* texture = nullptr;
    HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
        device, bytes.data(), static_cast<UINT>(bytes.size()), side, side, D3DX_DEFAULT, 0,
        D3DFMT_UNKNOWN, D3DPOOL_MANAGED, 0x70004, 0x70004, 0, nullptr, nullptr, &texture);
    if (FAILED(hr)) state.SkipWithError("texture creation failed");
    if (texture) texture->Release();
  }
  device->Release();
}

void BM_TextureFromLargeJpeg(benchmark::State& state) {
  CreateFromPhoto(state, static_cast<UINT>(state.range(0)));
}
BENCHMARK(BM_TextureFromLargeJpeg)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_TextureFromLargeJpegAtItsOwnSize(benchmark::State& state) {
  CreateFromPhoto(state, D3DX_DEFAULT);
}
BENCHMARK(BM_TextureFromLargeJpegAtItsOwnSize)->Unit(benchmark::kMillisecond);

void BM_DecodeLargeJpeg(benchmark::State& state) {
  const auto& bytes = Photo();
  for (auto _ : state) {
    vx::d3dx::Image image;
    benchmark::DoNotOptimize(vx::d3dx::ReadJpeg(bytes.data(), bytes.size(), {}, image));
  }
}
BENCHMARK(BM_DecodeLargeJpeg)->Unit(benchmark::kMillisecond);

void BM_HalvePicture(benchmark::State& state) {
  const UINT w = 4000, h = 3000;
  std::vector<std::uint8_t> src(std::size_t{w} * h * 4), dst(std::size_t{w / 2} * (h / 2) * 4);
  // The second term keeps rows from repeating: a row is 16000 bytes, and 16000 * 7 leaves 128
  // modulo 256, so with the first term alone every other row would be identical.
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 7 + i / 4093);
  vx::d3dx::FilterSpec spec{vx::d3dx::FilterKind::Triangle, true, true, false};
  for (auto _ : state) {
    vx::d3dx::Resample(src.data(), w, h, dst.data(), w / 2, h / 2, spec);
    benchmark::DoNotOptimize(dst.data());
  }
}
BENCHMARK(BM_HalvePicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
