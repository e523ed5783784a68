set(VX_PART_SOURCES vector.cpp matrix.cpp transform.cpp quaternion.cpp)
