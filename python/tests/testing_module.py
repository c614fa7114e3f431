"""Loads _corvane_testing, the test-only extension module, from the build directory (CORVANE_BUILD_DIR, default build/)."""

import importlib
import os
import pathlib
import sys

import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]


def testing_directory():
    build = pathlib.Path(os.environ.get("CORVANE_BUILD_DIR", REPO / "build"))
    if not build.is_absolute():
        build = REPO / build
    return build / "python_testing"


def load():
    directory = testing_directory()
    if not any(directory.glob("_corvane_testing*.so")):
        pytest.fail(f"_corvane_testing is not built in {directory}; build the _corvane_testing target")
    sys.path.insert(0, str(directory))
    try:
        return importlib.import_module("_corvane_testing")
    finally:
        sys.path.remove(str(directory))
