set(VX_PART_SOURCES installer.cpp)
