"""Shared pytest set-up of the Python suites: the leak-check plugin (refleak.py), active with --refleak."""

pytest_plugins = ["refleak"]

import sys

import pytest


@pytest.fixture(autouse=True)
def plain_terminal(monkeypatch):
    """Error texts depend on the terminal: every test starts without TERM,
    TERM_PROGRAM and IPython unless it sets them itself."""
    monkeypatch.delenv("TERM", raising=False)
    monkeypatch.delenv("TERM_PROGRAM", raising=False)
    monkeypatch.delitem(sys.modules, "IPython", raising=False)
