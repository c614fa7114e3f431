# Typing benchmarks: normalisation of a long range bound, and the join,
# meet and equivalence of typical declaration types.
add_executable(typing_bench ${CMAKE_CURRENT_SOURCE_DIR}/typing_bench.cpp)
target_link_libraries(typing_bench PRIVATE corvane_typing benchmark::benchmark)
