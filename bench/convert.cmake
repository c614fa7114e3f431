# Python-facing conversions: extract_literal per element of a million-element
# list and NumPy array (capture included) beside plain copies, a capture at
# two stack depths beside inspect.stack(), and the typed-to-user conversion
# of a million-node tree. Embeds an interpreter.
if(TARGET corvane_python)
  find_package(Python3 COMPONENTS Interpreter Development.Embed)
  if(TARGET Python3::Python)
    add_executable(convert_bench ${CMAKE_CURRENT_SOURCE_DIR}/convert_bench.cpp)
    target_link_libraries(convert_bench PRIVATE corvane_python Python3::Python benchmark::benchmark)
  endif()
endif()
