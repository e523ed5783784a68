// Writes the committed .x fixtures: fixturegen OUTPUT_DIR.
#include <cstdio>
#include <string>

#include "fixture_scenes.h"

// Writes every fixture into an output directory that must already exist, since fopen creates none.
// Wrong usage returns 2; the first file that fails returns 1 and leaves the earlier ones on disk.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  for (const vx::testing::Fixture& f : vx::testing::AllFixtures()) {
    const std::string path = std::string(argv[1]) + "/" + f.fileName;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) != f.bytes.size()) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    std::fclose(out);
  }
  return 0;
}
