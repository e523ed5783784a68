set(VX_PART_SOURCES live_objects.cpp)
