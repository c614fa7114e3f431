# Model-serialisation benchmark: writing, wire decoding (beside protoc's
# generated parser of the same schema, built here for this comparison only)
# and full reading of two models.
set(serialisation_gen_dir ${CMAKE_CURRENT_BINARY_DIR}/serialisation_gen)
set(serialisation_proto ${CMAKE_SOURCE_DIR}/proto/corvane_schema/model.proto)
add_custom_command(
  OUTPUT ${serialisation_gen_dir}/corvane_schema/model.pb.cc ${serialisation_gen_dir}/corvane_schema/model.pb.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${serialisation_gen_dir}
  COMMAND protobuf::protoc -I ${CMAKE_SOURCE_DIR}/proto --cpp_out=${serialisation_gen_dir} ${serialisation_proto}
  DEPENDS ${serialisation_proto} protobuf::protoc
  COMMENT "Generating the corvane_schema C++ message classes for the benchmark"
  VERBATIM)
set_source_files_properties(${serialisation_gen_dir}/corvane_schema/model.pb.cc PROPERTIES COMPILE_OPTIONS "-w")
add_executable(serialisation_bench ${CMAKE_CURRENT_SOURCE_DIR}/serialisation_bench.cpp
               ${serialisation_gen_dir}/corvane_schema/model.pb.cc)
target_include_directories(serialisation_bench PRIVATE ${serialisation_gen_dir})
target_link_libraries(serialisation_bench PRIVATE corvane_protobuf protobuf::libprotobuf benchmark::benchmark)
