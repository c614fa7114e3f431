# The entry points of the README: `make example` and `make test`, and the
# checks `make sanitize`, `make tsan`, `make refleak` and `make fuzz`.
# Each installs missing Debian packages first, so a fresh machine needs nothing else.

SHELL := /bin/bash
PYTHON := /usr/bin/python3
BUILD_DIR := build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# The Python suites run in this many processes (pytest-xdist), one per core
# as far as the memory available allows: a process of the plain pass peaks
# near 1.5 GiB (the million-term compilations), one of the sanitizer pass
# near 3 GiB. Each file's tests stay in one process, so fixtures of a module
# are built once.
PYTEST_JOBS ?= $(shell scripts/test-jobs.sh 1536)
SANITIZE_PYTEST_JOBS ?= $(shell scripts/test-jobs.sh 3072)
PYTEST_PARALLEL = -n $(PYTEST_JOBS) --dist loadfile
# The C++ test binaries run side by side the same way, priced from their
# peaks in a cold CI run: under AddressSanitizer the heaviest shards (the
# compiler's, the test universe's and the codecs', at depth 100,000) reach
# 2.2 to 2.6 GiB and 15 binaries at once took 18.6 GiB; under
# ThreadSanitizer the storage tests' deep join reaches 1.7 GiB. Recursive
# variables, so that the memory is read when each pass starts, after its
# build.
CTEST_JOBS = $(shell scripts/test-jobs.sh 1024)
SANITIZE_CTEST_JOBS = $(shell scripts/test-jobs.sh 1536)
export PYTHONPATH := $(CURDIR)/python
# ccache hashes paths under the work tree relative to it, and not the build
# directory, so that a fresh clone elsewhere (as CI makes one) reuses the
# objects of an earlier one. Debug info may then name the earlier tree.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true
# Room for the normal, sanitizer and ThreadSanitizer builds together (about
# 1.5 GiB compressed each), so that no build evicts another's objects.
export CCACHE_MAXSIZE ?= 8G

.PHONY: deps configure build test test-cpp test-python test-package example bench stubs latex-check clean \
        sanitize sanitize-build sanitize-cpp sanitize-python tsan tsan-build tsan-cpp refleak fuzz fuzz-build

deps:
	@bash scripts/install-deps.sh

# Every build keeps line tables only (-g1): gdb and perf name each frame,
# inlined ones too, with its file and line, and the sanitizers' reports read
# nothing else. Full information (-g) costs a heavy batch of the compiler
# 60% more time and 50% more memory (81 s and 2.3 GiB against 51 s and
# 1.6 GiB), and with it the sanitizer tree was 21 GB. For a debugging
# session with locals and types: `make build DEBUG_INFO=-g`.
DEBUG_INFO ?= -g1
# CXX_LAUNCHER runs before the compiler (scripts/compile-peak.sh measures
# with it).
CXX_LAUNCHER ?= ccache

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $(DEBUG_INFO) -DNDEBUG" \
	  "-DCMAKE_CXX_COMPILER_LAUNCHER=$(CXX_LAUNCHER)" \
	  -DPython3_EXECUTABLE=$(PYTHON) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@$(MAKE) --no-print-directory test-cpp test-python test-package

test-cpp:
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(CTEST_JOBS)

# CORVANE_BUILD_DIR tells the tests where the test-only extension modules are.
test-python:
	@CORVANE_BUILD_DIR=$(CURDIR)/$(BUILD_DIR) $(PYTHON) -m pytest -q $(PYTEST_PARALLEL) python/tests

# The installable package (python/package_tests): a wheel built from this
# build tree (only the module's target, so seconds), installed into a
# throwaway virtual environment and imported from outside the tree; and the
# README's first model. A folder of its own, so the sanitizer and leak
# passes, which re-run python/tests, leave it out.
test-package:
	@CORVANE_BUILD_DIR=$(CURDIR)/$(BUILD_DIR) CMAKE_BUILD_PARALLEL_LEVEL=$(JOBS) \
	  $(PYTHON) -m pytest -q -p no:cacheprovider python/package_tests

# The package's type stubs (python/corvane/**/*.pyi and py.typed), written
# from the records the built module carries. They are committed; a test
# keeps them equal to a fresh run.
stubs: build
	@$(PYTHON) scripts/stubgen.py python

example: build
	@$(PYTHON) examples/example.py
	@$(PYTHON) examples/knapsack.py
	@$(BUILD_DIR)/examples/tree_demo

bench: build
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b; done
	@$(PYTHON) -c "import pulp" 2>/dev/null || apt-get install -y python3-pulp >/dev/null 2>&1 || \
	  (apt-get update >/dev/null && apt-get install -y python3-pulp >/dev/null)
	@echo "== bench/python_build_bench.py"; $(PYTHON) bench/python_build_bench.py
	@echo "== bench/compile_bench.py"; $(PYTHON) bench/compile_bench.py
	@echo "== bench/compile_vs_peer.py"; $(PYTHON) bench/compile_vs_peer.py
	@echo "== bench/decorator_bench.py"; $(PYTHON) bench/decorator_bench.py
	@echo "== bench/random_data_bench.py"; $(PYTHON) bench/random_data_bench.py
	@echo "== bench/latex_bench.py"; $(PYTHON) bench/latex_bench.py
	@echo "== bench/detection_bench.py"; $(PYTHON) bench/detection_bench.py

# The real TeX check (not part of `test`): every display formula of the
# LaTeX tests compiles with pdflatex, installed from Debian when missing.
latex-check: build
	@command -v pdflatex >/dev/null || apt-get install -y texlive-latex-base >/dev/null 2>&1 || \
	  (apt-get update >/dev/null && apt-get install -y texlive-latex-base >/dev/null)
	@CORVANE_BUILD_DIR=$(CURDIR)/$(BUILD_DIR) $(PYTHON) -m pytest -q python/tests/test_latex_compiles.py

# ---- sanitize: AddressSanitizer (with leak checking) and UndefinedBehaviorSanitizer
#
# A build of its own with every error fatal, at -O1: its tests run several
# times faster than at -O0 and report the same faults (assertions stay on:
# the build type is Debug). g++ leaves float-cast-overflow out of
# `undefined`, so it is named. The extension module goes to
# build-sanitize/python/corvane/ (beside copies of the package's Python
# files), never over the normal build's module.
# Instrumented batches take more memory than plain ones: the compile pools
# (cmake/CompilePools.cmake) are sized from their own measured peaks, below.
SANITIZE_POOLS := -DCORVANE_HEAVY_JOB_MIB=2150 -DCORVANE_COMPILE_JOB_MIB=1250 -DCORVANE_HEAVY_SHARE=60
SANITIZE_DIR := build-sanitize
SANITIZE_FLAGS := -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer
# At -O1 g++ inlines every static function called once into its caller, and
# AddressSanitizer gives each inlined local a slot of its own: the recursive
# walks that dispatch over the node kinds (the debug writer, set iteration)
# grew from a few hundred bytes a level to over 10 KB, and the deep tests
# ran out of stack. Without that inlining their frames are as at -O0.
SANITIZE_CXX_FLAGS := $(SANITIZE_FLAGS) -fno-inline-functions-called-once
# The benchmarks are not built here: nothing runs them under the sanitizers.
LIBASAN := $(shell g++ -print-file-name=libasan.so)
LIBSTDCXX := $(shell g++ -print-file-name=libstdc++.so)
# detect_stack_use_after_return stays off: it moves locals to a heap "fake
# stack", and the stack guards of the recursive walks read frame addresses.
SANITIZE_ASAN_OPTIONS := detect_leaks=1:detect_stack_use_after_return=0:check_initialization_order=1:strict_init_order=1
SANITIZE_ENV := \
  ASAN_OPTIONS=$(SANITIZE_ASAN_OPTIONS) \
  LSAN_OPTIONS=suppressions=$(CURDIR)/.ci/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  CORVANE_DEEP_TEST_DEPTH=100000 CORVANE_SANITIZED=1

# The Python pass runs even when a C++ test fails (-k), so that one run
# shows every report; the target fails if either pass does.
sanitize: deps
	@$(MAKE) --no-print-directory sanitize-build
	@$(MAKE) --no-print-directory -k sanitize-cpp sanitize-python

sanitize-build:
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 $(DEBUG_INFO)" \
	  $(SANITIZE_POOLS) -DCORVANE_BENCH=OFF \
	  -DPython3_EXECUTABLE=$(PYTHON) "-DCMAKE_CXX_COMPILER_LAUNCHER=$(CXX_LAUNCHER)" \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_CXX_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_MODULE_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCORVANE_PYTHON_PACKAGE_ROOT=$(CURDIR)/$(SANITIZE_DIR)/python >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	@mkdir -p $(SANITIZE_DIR)/python/corvane
	@cp python/corvane/*.py $(SANITIZE_DIR)/python/corvane/

sanitize-cpp:
	@cd $(SANITIZE_DIR) && $(SANITIZE_ENV) ctest --output-on-failure -j $(SANITIZE_CTEST_JOBS)

# The interpreter is not instrumented: the ASan runtime is preloaded, and
# PYTHONMALLOC=malloc sends Python's own allocations through it as well.
# libstdc++ is preloaded too: the interpreter does not link it, and ASan
# finds the C++ throw it intercepts only in libraries loaded at start-up.
# Leak detection is off for this process: at exit the interpreter leaves
# NumPy's import-time state unreachable, and Debian builds CPython and NumPy
# without frame pointers, so those reports end in interpreter frames and no
# suppression could tell them from others. The C++ tests keep LSan on, and
# the Python tests check their own references (leakcheck.py, make refleak).
sanitize-python:
	@$(SANITIZE_ENV) ASAN_OPTIONS=$(SANITIZE_ASAN_OPTIONS):detect_leaks=0 CORVANE_SANITIZED_PYTHON=1 \
	  LD_PRELOAD="$(LIBASAN) $(LIBSTDCXX)" PYTHONMALLOC=malloc \
	  PYTHONPATH=$(CURDIR)/$(SANITIZE_DIR)/python:$(CURDIR)/python \
	  CORVANE_BUILD_DIR=$(CURDIR)/$(SANITIZE_DIR) $(PYTHON) -m pytest -q -p no:cacheprovider \
	  -n $(SANITIZE_PYTEST_JOBS) --dist loadfile python/tests

# ---- tsan: ThreadSanitizer over the test binaries that start threads
#
# Its own build (CORVANE_TSAN, see cmake/Corvane.cmake) holds only those
# binaries and what they link. Under it the engine's worker pool runs on a
# std::thread backend with the same interface, because Debian's oneTBB is
# not built with ThreadSanitizer: its task hand-offs and the reuse of task
# memory inside the uninstrumented library read as races. The normal and
# sanitizer builds keep oneTBB. ctest --no-tests=error fails a pass that
# selected nothing. TSAN_SELFCHECK=1 adds a deliberate race, to see the
# pass fail.
TSAN_DIR := build-tsan
TSAN_FLAGS := -fsanitize=thread
# The compile pools' measured peaks under ThreadSanitizer (see SANITIZE_POOLS).
TSAN_POOLS := -DCORVANE_HEAVY_JOB_MIB=1250 -DCORVANE_COMPILE_JOB_MIB=950
TSAN_SELFCHECK ?= 0
# The deep-input tests go 50,000 levels deep here: ThreadSanitizer records
# each thread's calls in a fixed record of 64Ki entries, and a deeper
# recursion overruns it (a crash of the runtime, not a report).
TSAN_ENV := TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/.ci/tsan.supp \
  CORVANE_DEEP_TEST_DEPTH=50000 CORVANE_SANITIZED=1

tsan: deps
	@$(MAKE) --no-print-directory tsan-build
	@$(MAKE) --no-print-directory tsan-cpp

tsan-cpp:
	@cd $(TSAN_DIR) && $(TSAN_ENV) ctest --output-on-failure --no-tests=error -L tsan -j $(SANITIZE_CTEST_JOBS)

tsan-build:
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 $(DEBUG_INFO)" \
	  $(TSAN_POOLS) \
	  -DPython3_EXECUTABLE=$(PYTHON) "-DCMAKE_CXX_COMPILER_LAUNCHER=$(CXX_LAUNCHER)" -DCORVANE_TSAN=ON \
	  -DCORVANE_TSAN_SELFCHECK=$(if $(filter 1,$(TSAN_SELFCHECK)),ON,OFF) \
	  -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)" \
	  -DCORVANE_PYTHON_PACKAGE_ROOT=$(CURDIR)/$(TSAN_DIR)/python >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target corvane_tsan_tests \
	  $(if $(filter 1,$(TSAN_SELFCHECK)),corvane_tsan_selfcheck)

# ---- refleak: every Python test body run again and again, with allocated
# blocks counted (python/tests/refleak.py)
REFLEAK_ARGS ?=

refleak: build
	@CORVANE_BUILD_DIR=$(CURDIR)/$(BUILD_DIR) $(PYTHON) -m pytest -q -p no:cacheprovider $(PYTEST_PARALLEL) \
	  --refleak $(REFLEAK_ARGS) python/tests

# ---- fuzz: libFuzzer targets of fuzz/, built with clang-19 (the default
# clang cannot compile the project), ASan and UBSan on
FUZZ_DIR := build-fuzz
FUZZ_RUNS ?= 100000
FUZZ_TARGETS := $(notdir $(basename $(wildcard fuzz/*_fuzz.cpp)))

# Each target starts from its checked-in seeds and adds what it finds to a
# working corpus in the build directory (the seeds are never rewritten). A
# crashing input is written to build-fuzz/findings/<target>/; the progress
# lines are left out, the final statistics and any report are shown.
FUZZ_SYMBOLIZER := $(firstword $(shell command -v llvm-symbolizer-19 llvm-symbolizer))
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow \
  -fno-sanitize-recover=all -fno-omit-frame-pointer

fuzz-build:
	@bash scripts/install-deps.sh fuzz
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_CXX_COMPILER=clang++-19 -DPython3_EXECUTABLE=$(PYTHON) \
	  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCORVANE_FUZZ=ON \
	  -DCORVANE_PYTHON_PACKAGE_ROOT=$(CURDIR)/$(FUZZ_DIR)/python >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)

fuzz: fuzz-build
	@set -eo pipefail; for t in $(FUZZ_TARGETS); do \
	  echo "== $$t ($(FUZZ_RUNS) runs)"; \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t $(FUZZ_DIR)/findings/$$t; \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_SYMBOLIZER_PATH=$(FUZZ_SYMBOLIZER) \
	  $(FUZZ_DIR)/fuzz/$$t -runs=$(FUZZ_RUNS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_DIR)/findings/$$t/ \
	    $(FUZZ_DIR)/corpus/$$t fuzz/corpus/$$t 2>&1 \
	    | { grep -vE '^(#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|RELOAD)|[[:space:]]+NEW_FUNC)' || true; }; \
	done

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR) $(FUZZ_DIR)
