# Collection inference benchmarks: a filter-map-sum pipeline over a range
# (two sizes) and over a list literal, and a million-entry dictionary literal
# alone, with its items() view and with a subscript.
add_executable(collections_bench ${CMAKE_CURRENT_SOURCE_DIR}/collections_bench.cpp)
target_link_libraries(collections_bench PRIVATE corvane_typing benchmark::benchmark)
