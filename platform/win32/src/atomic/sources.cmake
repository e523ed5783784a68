set(VX_PART_SOURCES atomic_file.cpp)
