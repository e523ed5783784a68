set(VX_PART_SOURCES current.cpp headless.cpp)
list(APPEND VX_PART_SOURCES dialogs/current_dialogs.cpp dialogs/file_patterns.cpp
     dialogs/headless_dialogs.cpp)
