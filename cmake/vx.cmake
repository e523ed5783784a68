# Shared build settings and helpers for every target of the project.

add_library(vx_warnings INTERFACE)
target_compile_options(vx_warnings INTERFACE -Wall -Wextra)
if(VX_COUNT_LIVE_OBJECTS)
  target_compile_definitions(vx_warnings INTERFACE VX_COUNT_LIVE_OBJECTS=1)
endif()

if(VX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# vx_library(NAME SOURCES... [DEPS targets...] [PRIVATE_DEPS targets...])
# A layer library: public headers in ./include/<name>/, sources anywhere below.
function(vx_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE vx_warnings ${ARG_PRIVATE_DEPS})
endfunction()

# vx_test(NAME SOURCES... LIBS targets... [LABELS labels...] [PROPERTIES name value...])
function(vx_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} vx_warnings GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE VX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # Tests on the one virtual display take turns: focus and key presses are shared.
  set(lock "")
  if("display" IN_LIST ARG_LABELS)
    set(lock RESOURCE_LOCK vx_display)
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${ARG_LABELS}" ${lock} ${ARG_PROPERTIES}
                       DISCOVERY_TIMEOUT 60)
endfunction()

if(VX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# vx_layer(NAME SOURCES... [DEPS ...] [PRIVATE_DEPS ...]): a layer library that
# may still be header-only while it is being built up.
function(vx_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_SOURCES)
    vx_library(${name} SOURCES ${ARG_SOURCES} DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Adds each listed sub-folder that exists (parts of a layer land one by one).
macro(vx_optional_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()

# Reads the file list of one part of a layer: PART/sources.cmake sets
# VX_PART_SOURCES relative to that folder.
function(vx_collect_sources out)
  set(all "")
  foreach(part ${ARGN})
    set(VX_PART_SOURCES "")
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${part}/sources.cmake)
      include(${CMAKE_CURRENT_SOURCE_DIR}/${part}/sources.cmake)
      foreach(s ${VX_PART_SOURCES})
        list(APPEND all ${CMAKE_CURRENT_SOURCE_DIR}/${part}/${s})
      endforeach()
    endif()
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
