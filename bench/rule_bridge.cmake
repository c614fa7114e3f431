# Rule bridge benchmarks: AC saturation and transitive closure written
# through the rule builder, run to their fixed point at 1 and 15 threads.
add_executable(rule_bridge_bench ${CMAKE_CURRENT_SOURCE_DIR}/rule_bridge_bench.cpp)
target_link_libraries(rule_bridge_bench PRIVATE sarvik_bridge)
