// Pixel buffer allocation for decoded pictures.
#include "image.h"

#include <new>

namespace vx::d3dx {

bool AllocatePixels(Image& image, UINT width, UINT height) {
  try {
    image.bgra.assign(std::size_t{width} * height * 4, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  image.width = width;
  image.height = height;
  return true;
}

}  // namespace vx::d3dx
