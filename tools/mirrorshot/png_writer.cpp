// PNG output through libpng's simplified writing interface.
#include "png_writer.h"

#include <png.h>

namespace mirrorshot {

// Checks that the pixel count matches a non-empty size, repacks each 32-bit pixel into three bytes
// and hands the rows to libpng, passing on its message when writing fails.
bool WritePng(const std::string& path, std::uint32_t width, std::uint32_t height,
              const std::vector<std::uint32_t>& pixels, std::string& error) {
  if (pixels.size() != std::size_t(width) * height || width == 0 || height == 0) {
    error = "no frame was presented";
    return false;
  }
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Red is in bits 16 to 23, so 0x00FF8000 becomes the bytes FF, 80, 00; the top byte is
    // dropped.
    rgb[i * 3 + 0] = std::uint8_t(pixels[i] >> 16);
    rgb[i * 3 + 1] = std::uint8_t(pixels[i] >> 8);
    rgb[i * 3 + 2] = std::uint8_t(pixels[i]);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    error = image.message;
    return false;
  }
  return true;
}

}  // namespace mirrorshot
