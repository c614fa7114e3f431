"""Shared pytest set-up of the Python suites: the leak-check plugin (refleak.py), active with --refleak."""

pytest_plugins = ["refleak"]

import os
import pathlib
import sys

import pytest

REPO = pathlib.Path(__file__).resolve().parents[2]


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
