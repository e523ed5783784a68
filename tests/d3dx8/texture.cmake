# Texture creation and the image readers. The tests reach the readers through
find_package(ZLIB REQUIRED)
# the library's internal headers.
vx_test(d3dx8_texture_tests
  SOURCES
    texture/test_support.cpp
    texture/conformance_test.cpp
    texture/readers_test.cpp
    texture/fake_device.cpp
    texture/create_texture_test.cpp
    texture/dxt_encode_test.cpp
  LIBS d3dx8 ZLIB::ZLIB)
target_include_directories(d3dx8_texture_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/d3dx8/src/texture)
target_compile_definitions(d3dx8_texture_tests PRIVATE
  VX_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/../shared/testdata"
  VX_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/images")

# The same creation on the reference device.
vx_test(d3dx8_texture_ref_tests
  SOURCES
    texture/test_support.cpp
    texture/ref_device_test.cpp
  LIBS d3dx8 vx_test_support)
target_include_directories(d3dx8_texture_ref_tests PRIVATE ${CMAKE_SOURCE_DIR}/platform/d3dx8/src/texture)
target_compile_definitions(d3dx8_texture_ref_tests PRIVATE
  VX_FIXTURE_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fixtures/images")
