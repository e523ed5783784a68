# Matrix, vector and quaternion operations.
vx_test(d3dx8_math_test SOURCES math_test.cpp LIBS d3dx8)
