# Instance-format benchmarks: encoding an instance with 10,000,000 linear
# terms and one shaped like a compiled knapsack of 1,000,000 items, beside
# memcpy of the same number of bytes.
add_executable(zelqa_bench ${CMAKE_CURRENT_SOURCE_DIR}/zelqa_bench.cpp)
target_link_libraries(zelqa_bench PRIVATE zelqa benchmark::benchmark)
