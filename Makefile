# The two entry points of the README: `make example` and `make test`.
# Both install missing Debian packages first, so a fresh machine needs nothing else.

PYTHON := /usr/bin/python3
BUILD_DIR := build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
export PYTHONPATH := $(CURDIR)/python

.PHONY: deps configure build test test-cpp test-python example bench clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DPython3_EXECUTABLE=$(PYTHON) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@$(MAKE) --no-print-directory test-cpp test-python

test-cpp:
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# CORVANE_BUILD_DIR tells the tests where the test-only extension modules are.
test-python:
	@CORVANE_BUILD_DIR=$(CURDIR)/$(BUILD_DIR) $(PYTHON) -m pytest -q python/tests

example: build
	@$(PYTHON) examples/example.py
	@$(BUILD_DIR)/examples/tree_demo

bench: build
	@for b in $(BUILD_DIR)/bench/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD_DIR)
