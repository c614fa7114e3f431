"""Shared pytest set-up of the Python suites: the leak-check plugin (refleak.py), active with --refleak."""

pytest_plugins = ["refleak"]

import os
import pathlib
import sys

import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]


# The files whose tests take longest, longest first, with their seconds in
# one plain run. pytest-xdist (--dist loadfile) hands the files to its
# processes in collection order, so these are collected first: one handed
# out late, behind the short files, ran on alone at the end of a pass while
# the other processes sat idle. The rest keep their order.
LONG_FILES = (
    "test_detected_hints_family_c.py",  # 187 s
    "test_detected_hints_family_b.py",  # 133 s
    "test_decorator_leaks.py",  # 104 s
    "test_stubs.py",  # 98 s
    "test_detected_hints_family_a.py",  # 93 s
    "test_detected_hints_family_d.py",  # 72 s
    "test_egraph_round_trip.py",  # 50 s
    "test_convert_leaks.py",  # 47 s
    "test_compile_function.py",  # 39 s
    "test_problem_eval.py",  # 38 s
    "test_detected_hints.py",  # 36 s
    "test_compile_digests.py",  # 34 s
    "test_quadratic_sum_kernel.py",  # 31 s
    "test_latex_index_ranges.py",  # 28 s
)


def pytest_collection_modifyitems(config, items):
    rank = {name: index for index, name in enumerate(LONG_FILES)}
    items.sort(key=lambda item: rank.get(item.path.name, len(LONG_FILES)))


@pytest.fixture(autouse=True)
def plain_terminal(monkeypatch):
    """Error texts depend on the terminal: every test starts without TERM,
    TERM_PROGRAM and IPython unless it sets them itself."""
    monkeypatch.delenv("TERM", raising=False)
    monkeypatch.delenv("TERM_PROGRAM", raising=False)
    monkeypatch.delitem(sys.modules, "IPython", raising=False)


def built_tool(*parts):
    """A program of the build directory named by CORVANE_BUILD_DIR (default:
    build/ of the repository); the test is skipped when it is not built."""
    path = pathlib.Path(os.environ.get("CORVANE_BUILD_DIR", REPO / "build")).joinpath(*parts)
    if not path.exists():
        pytest.skip(f"{path} is not built (set CORVANE_BUILD_DIR to the build directory)")
    return path


@pytest.fixture(scope="module")
def sarvik_runner():
    """The engine's program runner sarvik-run."""
    return built_tool("src", "sarvik", "sarvik-run")


@pytest.fixture(scope="module")
def corvane_sarvik_runner():
    """The e-graph layer's program runner corvane-sarvik-run."""
    return built_tool("src", "corvane_sarvik", "tools", "corvane-sarvik-run")
