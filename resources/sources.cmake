list(APPEND VX_PART_SOURCES app/app_window.cpp app/app_icon.cpp)
list(APPEND VX_PART_SOURCES config_dialog.cpp)
