# E-graph universes: a new engine instance alone, with the analysis universe
# and the condition relations, with the LaTeX universe; lists of 10^5 and
# 10^6 elements through encode, insert, extract and decode, stage by stage.
add_executable(sarvik_universe_bench ${CMAKE_CURRENT_SOURCE_DIR}/sarvik_universe_bench.cpp)
target_link_libraries(sarvik_universe_bench PRIVATE corvane_sarvik sarvik_experimental benchmark::benchmark)
