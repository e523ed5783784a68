list(APPEND VX_PART_SOURCES
  app_fault.cpp
  app_timer.cpp
  device_cursor.cpp
  device_enumeration.cpp
  device_lifecycle.cpp
  message_handling.cpp
  render_app.cpp)
