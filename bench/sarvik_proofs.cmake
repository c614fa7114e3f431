# E-graph proof mode: whole programs in the plain engine, the term encoding
# and the term encoding with proofs, their time and memory as multiples of
# the plain run, and one prove after each saturation.
add_executable(sarvik_proofs_bench ${CMAKE_CURRENT_SOURCE_DIR}/sarvik_proofs_bench.cpp)
target_link_libraries(sarvik_proofs_bench PRIVATE sarvik benchmark::benchmark)
