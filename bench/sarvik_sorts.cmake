# E-graph primitive sorts: calls of primitives through the backend copy, at
# 1 and at 15 threads calling at once.
add_executable(sarvik_sorts_bench ${CMAKE_CURRENT_SOURCE_DIR}/sarvik_sorts_bench.cpp)
target_link_libraries(sarvik_sorts_bench PRIVATE sarvik benchmark::benchmark)
