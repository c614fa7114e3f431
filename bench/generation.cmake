# Random generation: draws per second of the generator's float, natural and
# size draws, and generate_random_data of 10^6-element float and natural
# arrays.
add_executable(generation_bench ${CMAKE_CURRENT_SOURCE_DIR}/generation_bench.cpp)
target_link_libraries(generation_bench PRIVATE corvane_zelqa_compiler benchmark::benchmark)
