// Writes the benchmark grid as a .x file, for frame benchmarks of large meshes.
//   write_grid SIDE text|binary|compressed OUT.x    (2 * SIDE^2 triangles)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "large_mesh.h"

int main(int argc, char** argv) {
  const int side = argc == 4 ? std::atoi(argv[1]) : 0;
  if (side < 1 || side > 2000) {
    std::fprintf(stderr, "usage: write_grid SIDE text|binary|compressed OUT.x\n");
    return 2;
  }
  vx::bench::XForm form = vx::bench::XForm::Text;
  if (std::strcmp(argv[2], "binary") == 0) form = vx::bench::XForm::Binary;
  if (std::strcmp(argv[2], "compressed") == 0) form = vx::bench::XForm::CompressedText;
  std::ofstream out(argv[3], std::ios::binary);
  out << vx::bench::LargeGridX(side, form);
  return out ? 0 : 1;
}
