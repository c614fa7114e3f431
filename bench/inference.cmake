# Inference benchmarks: a list literal of 1,000,000 floats, a 1,000 x 1,000
# nested list literal, and a 1,000,000-deep application chain f(f(...x)).
add_executable(inference_bench ${CMAKE_CURRENT_SOURCE_DIR}/inference_bench.cpp)
target_link_libraries(inference_bench PRIVATE corvane_typing benchmark::benchmark)
