# The compiler runs of a build share two Ninja pools sized by the memory the
# build may use, so that a cold build never asks for more than the machine
# (or the control group it runs in) has. docs/ARCHITECTURE.md ("How the
# build is laid out") gives the measured peaks these figures come from.
#
# - corvane_heavy: the targets of CORVANE_HEAVY_TARGETS below, whose
#   batches peak above 1.2 GiB each: the compiler's, the engine driver's and
#   a few test binaries'.
# - corvane_compile: every other compiler run.
#
# CORVANE_HEAVY_JOB_MIB and CORVANE_COMPILE_JOB_MIB are the largest peak of
# one run of each kind, as measured (scripts/compile-peak.sh); the Makefile
# sets them for the sanitizer builds, whose runs take more. The pools hold
# as many runs of each kind as the budget allows with every admitted run at
# its peak at once, split between the kinds as their CPU time is (below).
set(CORVANE_COMPILE_JOB_MIB 1024 CACHE STRING "Peak memory of one ordinary compiler run, in MiB")
set(CORVANE_HEAVY_JOB_MIB 1600 CACHE STRING "Peak memory of one compiler run of a heavy-pool target, in MiB")
set(CORVANE_HEAVY_SHARE 55 CACHE STRING "Percent of a cold build's compile time taken by the heavy-pool targets")
set(CORVANE_BUILD_MEMORY_MIB "" CACHE STRING
    "Memory the compiler runs may take together, in MiB (empty: 90% of what is available when configuring, less 1 GiB)")

if(CORVANE_BUILD_MEMORY_MIB)
  set(corvane_budget_mib ${CORVANE_BUILD_MEMORY_MIB})
else()
  # What is available now, not the total: a machine already busy with other
  # work, or a build limited by its control group, gets smaller pools. The
  # 10% and 1 GiB left over are for the links, Ninja and the system.
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/build-memory.sh
                  OUTPUT_VARIABLE corvane_available_mib OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE corvane_memory_status)
  if(NOT corvane_memory_status EQUAL 0 OR NOT corvane_available_mib MATCHES "^[0-9]+$")
    cmake_host_system_information(RESULT corvane_available_mib QUERY AVAILABLE_PHYSICAL_MEMORY)
  endif()
  math(EXPR corvane_budget_mib "${corvane_available_mib} * 9 / 10 - 1024")
endif()
cmake_host_system_information(RESULT corvane_cores QUERY NUMBER_OF_LOGICAL_CORES)

# The heavy targets take CORVANE_HEAVY_SHARE percent of a cold build's CPU
# time; the pools are split in that proportion, so that neither drains long
# before the other while the rest of the budget sits idle. The whole count
# is what the budget holds at that mix, at most one run a core.
math(EXPR corvane_mix_mib "(${CORVANE_HEAVY_SHARE} * ${CORVANE_HEAVY_JOB_MIB} + (100 - ${CORVANE_HEAVY_SHARE}) * ${CORVANE_COMPILE_JOB_MIB}) / 100")
math(EXPR corvane_all_jobs "${corvane_budget_mib} / ${corvane_mix_mib}")
if(corvane_all_jobs GREATER corvane_cores)
  set(corvane_all_jobs ${corvane_cores})
endif()
math(EXPR corvane_heavy_jobs "(${corvane_all_jobs} * ${CORVANE_HEAVY_SHARE} + 50) / 100")
if(corvane_heavy_jobs LESS 1)
  set(corvane_heavy_jobs 1)
endif()
math(EXPR corvane_compile_jobs
     "(${corvane_budget_mib} - ${corvane_heavy_jobs} * ${CORVANE_HEAVY_JOB_MIB}) / ${CORVANE_COMPILE_JOB_MIB}")
math(EXPR corvane_free_cores "${corvane_cores} - ${corvane_heavy_jobs}")
if(corvane_compile_jobs GREATER corvane_free_cores)
  set(corvane_compile_jobs ${corvane_free_cores})
endif()
if(corvane_compile_jobs LESS 1)
  set(corvane_compile_jobs 1)
endif()
message(STATUS "Compile pools: ${corvane_heavy_jobs} heavy runs of ${CORVANE_HEAVY_JOB_MIB} MiB, "
               "${corvane_compile_jobs} ordinary runs of ${CORVANE_COMPILE_JOB_MIB} MiB, "
               "within ${corvane_budget_mib} MiB")
set_property(GLOBAL APPEND PROPERTY JOB_POOLS
             corvane_heavy=${corvane_heavy_jobs} corvane_compile=${corvane_compile_jobs})
set(CMAKE_JOB_POOL_COMPILE corvane_compile)

# The targets of the heavy pool, with the largest peak of one of their runs
# in the optimised build and under AddressSanitizer (scripts/compile-peak.sh,
# line tables only). A target whose runs grow past its build's ordinary
# price belongs here; one listed here that a build does not define (the
# ThreadSanitizer build leaves out most test binaries) is passed over.
set(CORVANE_HEAVY_TARGETS
    corvane_zelqa_compiler         # 1.5 GiB; 2.1 GiB under AddressSanitizer
    corvane_zelqa_compiler_tests   # 1.5 GiB (batches of four); 2.0 GiB
    sarvik                         # 1.2 GiB; 1.7 GiB
    sarvik_tests                   # 1.4 GiB; 2.0 GiB
    sarvik_core_relations_tests    # 1.2 GiB; 1.7 GiB
    corvane_protobuf               # 1.0 GiB; 1.4 GiB
    corvane_model_tests            # 1.0 GiB; 1.6 GiB
    corvane_error_catalogue_tests  # 1.0 GiB; 1.4 GiB
    _corvane_testing               # 1.0 GiB; 1.4 GiB
    sarvik_bridge_tests            # 0.9 GiB; 1.3 GiB
    sarvik_experimental_tests      # 0.9 GiB; 1.1 GiB
    corvane_typing_tests           # 0.9 GiB; 1.3 GiB
    corvane_sarvik_tests           # 1.0 GiB; 1.4 GiB
    corvane_sarvik                 # 0.7 GiB; 1.0 GiB
    corvane_latex_tests)           # 1.0 GiB under AddressSanitizer

# corvane_apply_heavy_pool(): after every target is defined.
function(corvane_apply_heavy_pool)
  foreach(target IN LISTS CORVANE_HEAVY_TARGETS)
    if(TARGET ${target})
      set_property(TARGET ${target} PROPERTY JOB_POOL_COMPILE corvane_heavy)
    endif()
  endforeach()
endfunction()
