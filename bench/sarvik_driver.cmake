# E-graph driver: whole programs saturated through the command loop (AC
# rewriting with extraction of the root, transitive closures), at 1 and 15
# threads.
add_executable(sarvik_driver_bench ${CMAKE_CURRENT_SOURCE_DIR}/sarvik_driver_bench.cpp)
target_link_libraries(sarvik_driver_bench PRIVATE sarvik benchmark::benchmark)
