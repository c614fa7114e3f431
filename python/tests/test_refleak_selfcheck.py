"""The leak pass (make refleak) still finds what it exists to find: with its
default warm-up and measured runs, a body that leaks one reference per call
fails, and so does one that leaks 100 bytes per call, while a body that
only allocates and releases passes, and so does one whose garbage only the
cycle collector frees."""

import os
import pathlib
import re
import subprocess
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent

pytestmark = [
    pytest.mark.no_refleak(reason="it runs the leak pass itself, in a child process"),
    pytest.mark.skipif(os.environ.get("CORVANE_SANITIZED_PYTHON") == "1",
                       reason="the leak pass counts the blocks of Python's own allocator, "
                              "which the sanitizer pass replaces"),
]


def test_the_leak_pass_fails_both_leaks_and_passes_the_control():
    env = dict(os.environ)
    env.pop("PYTHONMALLOC", None)
    result = subprocess.run(
        [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "-p", "no:xdist", "--refleak",
         "-rA", str(HERE / "refleak_selfcheck_cases.py")],
        cwd=HERE, env=env, capture_output=True, text=True, timeout=300)
    out = result.stdout
    assert result.returncode == 1, out + result.stderr
    outcomes = {name: outcome for outcome, name in re.findall(r"^(PASSED|FAILED) \S+::(\w+)", out, re.M)}
    assert outcomes == {
        "test_leaks_one_reference_per_call": "FAILED",
        "test_leaks_100_bytes_per_call": "FAILED",
        "test_allocates_and_releases": "PASSED",
        "test_makes_cyclic_garbage": "PASSED",
    }, out
    assert len(re.findall(r"leaked memory blocks: \d+ over 3 runs", out)) == 2, out
