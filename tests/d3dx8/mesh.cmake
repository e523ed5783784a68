# .x loading and the mesh object: fixtures written by fixturegen, tests.
find_package(ZLIB REQUIRED)
add_library(d3dx8_test_support STATIC xwriter.cpp fixture_scenes.cpp mesh_test_util.cpp)
target_link_libraries(d3dx8_test_support PUBLIC d3dx8 ZLIB::ZLIB GTest::gtest PRIVATE vx_warnings)
target_include_directories(d3dx8_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(d3dx8_test_support PUBLIC VX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# fixturegen tests/d3dx8/fixtures rewrites the committed fixtures.
add_executable(fixturegen fixture_gen_main.cpp)
target_link_libraries(fixturegen PRIVATE d3dx8_test_support vx_warnings)

vx_test(d3dx8_xfile_test
        SOURCES xfile_forms_test.cpp xfile_syntax_test.cpp xfile_merge_test.cpp
                xfile_bad_input_test.cpp mesh_object_test.cpp
        LIBS d3dx8_test_support)

# meshinfo on a fixture, and on a file it cannot load.
if(TARGET meshinfo)
  add_test(NAME meshinfo_reports_a_fixture
           COMMAND meshinfo ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/cube_bzip.x)
  set_tests_properties(meshinfo_reports_a_fixture PROPERTIES LABELS unit PASS_REGULAR_EXPRESSION
    "format: compressed\nvertices: 24\nfaces: 12\nsubsets: 2\nfvf: 0x152\nnormals: yes\ntexcoords: yes\ncolors: yes\nbounds: -1 -1 1 1 1 3\nmaterial.0.diffuse: 1 0 0 1\nmaterial.0.texture: shiny.bmp\nmaterial.0.texture_found: no\nmaterial.1.diffuse: 0 0 1 0.5\nmaterial.1.texture: none\nmaterial.1.texture_found: no\n$")
  add_test(NAME meshinfo_fails_on_a_broken_file
           COMMAND meshinfo ${CMAKE_CURRENT_SOURCE_DIR}/mesh_test_util.h)
  set_tests_properties(meshinfo_fails_on_a_broken_file PROPERTIES LABELS unit WILL_FAIL TRUE)
endif()

# The mesh on the reference device.
if(TARGET vx_test_support)
  vx_test(d3dx8_mesh_device_test SOURCES mesh_device_test.cpp
          LIBS d3dx8_test_support vx_test_support)
endif()
