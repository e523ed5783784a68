list(APPEND VX_PART_SOURCES command_line.cpp entry.cpp password_hooks.cpp run_mode.cpp
     settings.cpp)
list(APPEND VX_PART_SOURCES config_dialog.cpp)
