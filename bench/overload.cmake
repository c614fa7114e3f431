# Overload-resolution benchmarks: binary numeric resolution over scalars,
# arrays and nested arrays, and inference of a million-term sum.
add_executable(overload_bench ${CMAKE_CURRENT_SOURCE_DIR}/overload_bench.cpp)
target_link_libraries(overload_bench PRIVATE corvane_typing benchmark::benchmark)
