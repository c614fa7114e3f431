"""Shared pytest set-up of the Python suites: the leak-check plugin (refleak.py), active with --refleak."""

pytest_plugins = ["refleak"]
