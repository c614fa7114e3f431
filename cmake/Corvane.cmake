# Helpers shared by the library directories under src/.

# corvane_library(NAME [DEPS ...]): the static library of one directory,
# made of every .cpp beside its CMakeLists.txt; headers sit beside the
# sources and are included as "<dir>/<header>.h". Extra SOURCES (generated
# files) may be added.
function(corvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  file(GLOB lib_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${lib_sources} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${TSL_ORDERED_MAP_INCLUDE})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# corvane_tests(NAME [SHARDS N] [DEPS ...]): one GoogleTest binary made of
# every .cpp in the directory's tests/ folder, registered with ctest. With
# SHARDS, ctest runs it as N processes (NAME/0 ... NAME/N-1), each taking
# every N-th test through GoogleTest's sharding, so that a long suite, above
# all under the sanitizers, spreads over the cores like the short ones.
function(corvane_tests name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;DEPS" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  add_executable(${name} ${test_sources} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name})
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${name}/${index} COMMAND ${name})
    set_tests_properties(${name}/${index} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()
