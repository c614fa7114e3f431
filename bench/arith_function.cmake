# Arithmetic-function benchmarks: linear functions of 1,000 terms built one
# term at a time and converted into instance functions.
add_executable(arith_function_bench ${CMAKE_CURRENT_SOURCE_DIR}/arith_function_bench.cpp)
target_link_libraries(arith_function_bench PRIVATE corvane_zelqa_compiler benchmark::benchmark)
