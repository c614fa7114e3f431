# Decision-variable record benchmarks: the records of a block of 1,000,000
# binaries (name, one subscript, the "subscripts" parameter) made from the
# namespace, then encoded and released as a compiled instance hands them over.
add_executable(variable_records_bench ${CMAKE_CURRENT_SOURCE_DIR}/variable_records_bench.cpp)
target_link_libraries(variable_records_bench PRIVATE corvane_zelqa_compiler benchmark::benchmark)
