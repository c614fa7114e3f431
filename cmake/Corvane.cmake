# Helpers shared by the library directories under src/.

# Unity batches: the sources of each library and test binary are compiled a
# batch at a time, each batch one compiler run that includes its files. Most
# of a unit's cost is the headers (parsing them, and instantiating and
# optimising the variants and containers they define again in every unit),
# so a batch of eight costs about a quarter of its eight separate units. A
# batch includes its files by their path under src/, never an absolute one,
# so that a clone in another folder hashes to the same ccache entries. The
# files of one batch share a unit: names at namespace scope (anonymous
# namespaces included) must not collide across the files of a directory.
option(CORVANE_UNITY "Compile the sources of each target in batches of CORVANE_UNITY_BATCH" ON)
set(CORVANE_UNITY_BATCH 8 CACHE STRING "Number of sources per unity batch")

# corvane_unity_sources(OUT NAME SOURCES...): the sources to compile for
# target NAME: the batch files in place of the given sources (which stay
# listed, as headers, for IDEs), or the sources themselves when batching is
# off. The batches follow the sorted file list, so they are the same on
# every machine.
function(corvane_unity_sources out name)
  set(sources ${ARGN})
  if(NOT CORVANE_UNITY OR NOT sources)
    set(${out} ${sources} PARENT_SCOPE)
    return()
  endif()
  list(SORT sources)
  list(LENGTH sources total)
  set(batches "")
  set(content "")
  set(count 0)
  set(index 0)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/src ${source})
    string(APPEND content "#include \"${relative}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR total "${total} - 1")
    if(count EQUAL CORVANE_UNITY_BATCH OR total EQUAL 0)
      set(batch ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${index}.cpp)
      # Written only when its text changes, so that a re-run of CMake
      # recompiles nothing that did not change.
      file(CONFIGURE OUTPUT ${batch} CONTENT "// ${name}, batch ${index}\n${content}" @ONLY)
      list(APPEND batches ${batch})
      set(content "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out} ${batches} ${sources} PARENT_SCOPE)
endfunction()

# corvane_library(NAME [DEPS ...]): the static library of one directory,
# made of every .cpp beside its CMakeLists.txt; headers sit beside the
# sources and are included as "<dir>/<header>.h". SUBDIRS names
# sub-folders whose .cpp files belong to the library too (those that exist
# are compiled; their names share the batches). Extra SOURCES (generated
# files) may be added; they are compiled on their own. NO_UNITY compiles
# every source on its own; SEPARATE names the sources (file names beside the
# CMakeLists.txt) to keep out of the batches.
#
# A batch is one object in the static library, so a binary that needs one
# of its functions links all of it. That matters for the code that reaches
# the generated zelqa.v1 messages: the test-only module _corvane_testing
# runs in one process with _corvane, and if both carried the messages,
# protobuf would refuse to register them twice when the second module loads
# ("CHECK failed: GeneratedDatabase()->Add"). Such sources stay SEPARATE, so
# that a module links them only when it calls them.
function(corvane_library name)
  cmake_parse_arguments(ARG "NO_UNITY" "" "SOURCES;DEPS;SEPARATE;SUBDIRS" ${ARGN})
  file(GLOB lib_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(subdir IN LISTS ARG_SUBDIRS)
    file(GLOB sub_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subdir}/*.cpp)
    list(APPEND lib_sources ${sub_sources})
  endforeach()
  set(separate "")
  foreach(file IN LISTS ARG_SEPARATE)
    list(APPEND separate ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  list(REMOVE_ITEM lib_sources ${separate})
  if(NOT ARG_NO_UNITY)
    corvane_unity_sources(lib_sources ${name} ${lib_sources})
  endif()
  # A directory of headers alone is an interface library, linked the same way.
  if(NOT lib_sources AND NOT separate AND NOT ARG_SOURCES)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${TSL_ORDERED_MAP_INCLUDE})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${lib_sources} ${separate} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${TSL_ORDERED_MAP_INCLUDE})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# The ThreadSanitizer build (make tsan) configures with CORVANE_TSAN: it
# builds and registers only the test binaries that start threads (marked
# THREADS below), every one labelled `tsan`, and the target
# corvane_tsan_tests builds them all. Code that hands work to a thread pool
# reads the macro CORVANE_TSAN: the engine's pool then runs on std::thread,
# since Debian's oneTBB is not instrumented and its hand-offs would be
# reported as races.
option(CORVANE_TSAN "Build only the thread-starting test binaries, for ThreadSanitizer" OFF)
if(CORVANE_TSAN)
  add_compile_definitions(CORVANE_TSAN=1)
  add_custom_target(corvane_tsan_tests)
endif()

# corvane_test_costs(ENTRIES...): gives each ctest entry named in
# cmake/TestCosts.cmake its measured seconds in this build's pass as its
# COST, so that ctest -j starts the longest entries first. A fresh clone has
# no timings of an earlier run, and ctest would otherwise start them in the
# order they were added: the longest shards, started last, ran alone at the
# end of each pass while the other cores sat idle. Entries not listed cost
# 0 and start after the listed ones. Call it in the directory that added
# the entries (set_tests_properties sees only those).
# The pass whose figures this build's entries take.
if(CORVANE_TSAN)
  set(CORVANE_TEST_PASS tsan)
elseif(CMAKE_CXX_FLAGS MATCHES "-fsanitize=[^ ]*address")
  set(CORVANE_TEST_PASS asan)
else()
  set(CORVANE_TEST_PASS plain)
endif()

function(corvane_test_costs)
  foreach(entry IN LISTS ARGN)
    set(cost "${CORVANE_TEST_COST_${CORVANE_TEST_PASS}_${entry}}")
    if(cost)
      set_tests_properties(${entry} PROPERTIES COST ${cost})
    endif()
  endforeach()
endfunction()

# corvane_register_test(NAME TARGET [SHARDS N] [THREADS]): the ctest entries
# of a test binary. With SHARDS, ctest runs it as N processes (NAME/0 ...
# NAME/N-1), each taking every N-th test through GoogleTest's sharding, so
# that a long suite, above all under the sanitizers, spreads over the cores
# like the short ones. THREADS labels them `tsan`.
function(corvane_register_test name)
  cmake_parse_arguments(ARG "THREADS" "SHARDS" "" ${ARGN})
  set(test_names ${name})
  if(ARG_SHARDS AND ARG_SHARDS GREATER 1)
    set(test_names "")
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(index RANGE ${last})
      add_test(NAME ${name}/${index} COMMAND ${name})
      set_tests_properties(${name}/${index} PROPERTIES
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
      list(APPEND test_names ${name}/${index})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(ARG_THREADS)
    set_tests_properties(${test_names} PROPERTIES LABELS tsan)
  endif()
  corvane_test_costs(${test_names})
  if(CORVANE_TSAN)
    add_dependencies(corvane_tsan_tests ${name})
  endif()
endfunction()

# corvane_tests(NAME [SHARDS N] [THREADS] [BATCH N] [DEPS ...]): one
# GoogleTest binary made of every .cpp in the directory's tests/ folder,
# registered with ctest (corvane_register_test). THREADS marks a suite whose
# tests start threads: the ThreadSanitizer build runs it, and only such
# suites. BATCH puts fewer sources in a batch than CORVANE_UNITY_BATCH, for
# a suite whose batches of eight would take more memory than the heavy
# compile pool allows a run (cmake/CompilePools.cmake).
function(corvane_tests name)
  cmake_parse_arguments(ARG "THREADS" "SHARDS;BATCH" "SOURCES;DEPS" ${ARGN})
  if(CORVANE_TSAN AND NOT ARG_THREADS)
    return()
  endif()
  if(ARG_BATCH AND ARG_BATCH LESS CORVANE_UNITY_BATCH)
    set(CORVANE_UNITY_BATCH ${ARG_BATCH})
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  corvane_unity_sources(test_sources ${name} ${test_sources})
  add_executable(${name} ${test_sources} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  set(options "")
  if(ARG_SHARDS)
    list(APPEND options SHARDS ${ARG_SHARDS})
  endif()
  if(ARG_THREADS)
    list(APPEND options THREADS)
  endif()
  corvane_register_test(${name} ${options})
endfunction()
