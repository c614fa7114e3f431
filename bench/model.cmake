# Model benchmark: declaring decision variables and registering constraints
# on a problem through the full path, with cost per item and memory.
add_executable(model_bench ${CMAKE_CURRENT_SOURCE_DIR}/model_bench.cpp)
target_link_libraries(model_bench PRIVATE corvane_model benchmark::benchmark)
