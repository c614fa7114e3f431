# Evaluation benchmarks: folding a 10^6-element array placeholder, and the
# rows of a 10^3 x 10^3 data matrix times 10^3 decision variables
# evaluated into linear functions and converted into instance functions.
add_executable(eval_bench ${CMAKE_CURRENT_SOURCE_DIR}/eval_bench.cpp)
target_link_libraries(eval_bench PRIVATE corvane_zelqa_compiler benchmark::benchmark)
