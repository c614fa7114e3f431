# Expression-tree benchmarks: building, copying, hashing, comparing and
# walking a balanced 1,000,000-node tree and a 1,000,000-deep chain.
add_executable(tree_bench ${CMAKE_CURRENT_SOURCE_DIR}/tree_bench.cpp)
target_link_libraries(tree_bench PRIVATE corvane_ast benchmark::benchmark)
