// mediagen FOLDER: writes the sample mirror shapes and pictures into FOLDER.
// The files in media/ were made with it; run it again to remake them.
#include <cstdio>

#include "pictures.h"
#include "shapes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mediagen FOLDER\n");
    return 2;
  }
  if (!mediagen::WriteShapes(argv[1]) || !mediagen::WritePictures(argv[1])) {
    std::fprintf(stderr, "mediagen: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
