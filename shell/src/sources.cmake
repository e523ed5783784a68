list(APPEND VX_PART_SOURCES run_mode.cpp)
