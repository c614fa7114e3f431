# Decision-variable domain benchmarks: enumerating the subscripts of a
# shape and of product and explicit key domains, and looking keys up.
add_executable(domain_bench ${CMAKE_CURRENT_SOURCE_DIR}/domain_bench.cpp)
target_link_libraries(domain_bench PRIVATE corvane_zelqa_compiler benchmark::benchmark)
