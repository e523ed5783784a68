// A small shared library that the module tests load through LoadLibraryA.
extern "C" int ProbeAnswer() {
  return 42;
}
