# Set optimisation on the engine: one optimize_sets call and its phases,
# conversions of 10^3 and 10^4 constraint families one at a time, and one
# expression of 10^3 sums sharing a type table; at 1 and 15 threads.
if(TARGET corvane_sarvik_simplifier)
  add_executable(set_optimisation_bench ${CMAKE_CURRENT_SOURCE_DIR}/set_optimisation_bench.cpp)
  target_link_libraries(set_optimisation_bench PRIVATE corvane_sarvik_simplifier sarvik_experimental)
endif()
