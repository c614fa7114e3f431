# The free join on one edge table of m seeded pairs over m/100 nodes, for
# m = 10^5 and 10^6: the triangle rule counted, and inserting its matches
# into an output table, at 1 and at 15 threads, beside a reference that
# intersects sorted adjacency lists.
add_executable(join_bench ${CMAKE_CURRENT_SOURCE_DIR}/join_bench.cpp)
target_link_libraries(join_bench PRIVATE sarvik_core_relations benchmark::benchmark)
