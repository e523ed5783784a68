set(VX_PART_SOURCES current.cpp headless.cpp)
