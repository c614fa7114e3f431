# E-graph primitive sorts: calls of primitives through the backend copy and
# the batch entry, at 1 and at 15 threads calling at once, and a rule
# calling "+" over a million rows through the command loop at 1 and 15
# worker threads.
add_executable(sarvik_sorts_bench ${CMAKE_CURRENT_SOURCE_DIR}/sarvik_sorts_bench.cpp)
target_link_libraries(sarvik_sorts_bench PRIVATE sarvik benchmark::benchmark)
