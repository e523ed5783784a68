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
