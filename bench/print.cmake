# Printing benchmarks: the text form and the debug form of 1,000,000-node
# expressions (a balanced tree and a left chain).
add_executable(print_bench ${CMAKE_CURRENT_SOURCE_DIR}/print_bench.cpp)
target_link_libraries(print_bench PRIVATE corvane_ast benchmark::benchmark)
