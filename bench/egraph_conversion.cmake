# A model expression's road through the e-graph, stage by stage, for a
# 10^6-term sum as a left-deep chain and as one sum over a list: into
# nodes (with and without a type table), encoding, adding and extracting
# at 1 and 15 threads, decoding and back; ns a node and peak RSS rise.
# Beside them detection's 10^4 rows, converted and written as steps.
add_executable(egraph_conversion_bench ${CMAKE_CURRENT_SOURCE_DIR}/egraph_conversion_bench.cpp)
target_link_libraries(egraph_conversion_bench PRIVATE corvane_sarvik sarvik_experimental benchmark::benchmark)
