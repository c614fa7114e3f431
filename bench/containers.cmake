# Delayed-container benchmarks: numeric storage of 10^7 doubles built and
# read through a delayed array, delayed dictionaries of 10^6 entries built,
# looked up and cloned; each reports its peak memory growth beside its time.
add_executable(containers_bench ${CMAKE_CURRENT_SOURCE_DIR}/containers_bench.cpp)
target_link_libraries(containers_bench PRIVATE corvane_model benchmark::benchmark)
