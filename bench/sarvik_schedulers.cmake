# E-graph extensions: plain against back-off scheduled runs of an AC rule
# set through the scheduler-aware run-schedule, at 1 and 15 threads.
add_executable(sarvik_schedulers_bench ${CMAKE_CURRENT_SOURCE_DIR}/sarvik_schedulers_bench.cpp)
target_link_libraries(sarvik_schedulers_bench PRIVATE sarvik_experimental benchmark::benchmark)
