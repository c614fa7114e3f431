# E-graph storage benchmarks: merges, union-find, interning, index refreshes
# and rebuilds, each case at 1 and at 15 worker threads.
add_executable(sarvik_storage_bench ${CMAKE_CURRENT_SOURCE_DIR}/sarvik_storage_bench.cpp)
target_link_libraries(sarvik_storage_bench PRIVATE sarvik_core_relations benchmark::benchmark)
