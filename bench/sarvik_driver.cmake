# E-graph driver: whole programs saturated through the command loop (AC
# rewriting with extraction of the root, transitive closures), at 1 and 15
# threads, and small runs on a declared universe.
add_executable(sarvik_driver_bench ${CMAKE_CURRENT_SOURCE_DIR}/sarvik_driver_bench.cpp)
# The small run on the analysis universe needs that universe's declaration.
target_link_libraries(sarvik_driver_bench PRIVATE corvane_sarvik sarvik_experimental sarvik benchmark::benchmark)
