# The engine's language front end: reading and parsing a generated program
# of about 10 MB, desugaring it, the whole front end on a 1 MB one, a deep
# expression parsed, printed and dropped, the type check of deep call
# chains, and the term DAG interning and printing 10^6 nodes.
add_executable(sarvik_front_end_bench ${CMAKE_CURRENT_SOURCE_DIR}/sarvik_front_end_bench.cpp)
target_link_libraries(sarvik_front_end_bench PRIVATE sarvik benchmark::benchmark)
