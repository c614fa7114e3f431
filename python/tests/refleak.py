"""Leak check of the pytest suites: `make refleak` (pytest option --refleak).

Each test body runs a few times to warm up, then a few times more while
sys.getallocatedblocks() is read after every run (the garbage collector and
the interpreter's caches cleared first). A test fails when the count grew
in every measured run: that is how CPython's own `-R` check judges leaks. A
cache filled on first use grows during the warm-ups only, and noise moves
the count both ways, so neither fails a test. A reference the extension
forgets to release keeps its object, and the object's blocks, forever.

Fixtures are set up once; the body is repeated with the same fixture values.
A test whose body cannot run twice in one process is marked
`@pytest.mark.no_refleak(reason="...")` and skipped under --refleak.
"""

import gc
import inspect
import re
import sys
import typing

import pytest


def pytest_addoption(parser):
    group = parser.getgroup("refleak", "leak check of test bodies")
    group.addoption("--refleak", action="store_true", default=False,
                    help="run each test body repeatedly and fail it when allocated memory blocks keep growing")
    group.addoption("--refleak-runs", default="3:3", metavar="WARMUPS:RUNS",
                    help="warm-up runs, then measured runs (default 3:3)")


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "no_refleak(reason): the test body cannot be repeated in one process; --refleak skips it")
    if not config.getoption("refleak"):
        return
    if sys.getallocatedblocks() == 0:
        raise pytest.UsageError("--refleak needs Python's own allocator: unset PYTHONMALLOC")
    warmups, runs = _parse_runs(config.getoption("refleak_runs"))
    config.stash[_RUNS] = (warmups, runs)


def pytest_collection_modifyitems(config, items):
    if not config.getoption("refleak"):
        return
    for item in items:
        marker = item.get_closest_marker("no_refleak")
        if marker is not None:
            reason = marker.kwargs.get("reason") or (marker.args[0] if marker.args else "no reason given")
            item.add_marker(pytest.mark.skip(reason=f"not checked for leaks: {reason}"))
        elif "monkeypatch" in _own_arguments(item):
            # The body runs again and again inside one fixture scope, and
            # monkeypatch keeps every change it made for the undo at teardown:
            # its own record grows with each run and would read as a leak.
            item.add_marker(pytest.mark.skip(
                reason="not checked for leaks: monkeypatch keeps each run's changes until teardown"))


def _own_arguments(item):
    """The fixtures the test function itself asks for (not autouse ones)."""
    function = getattr(item, "function", None)
    if function is None:
        return ()
    return inspect.signature(function).parameters


_RUNS = pytest.StashKey[typing.Tuple[int, int]]()


def _parse_runs(text):
    match = re.fullmatch(r"(\d+):(\d+)", text)
    if not match or int(match.group(2)) < 1:
        raise pytest.UsageError(f"--refleak-runs wants WARMUPS:RUNS with RUNS >= 1, not {text!r}")
    return int(match.group(1)), int(match.group(2))


def _clear_caches():
    # What CPython's -R check clears between runs: caches that fill on use
    # and would otherwise read as growth.
    re.purge()
    for cleanup in typing._cleanups:
        cleanup()
    sys._clear_type_cache()
    for _ in range(3):
        gc.collect()


def _allocated_blocks():
    _clear_caches()
    return sys.getallocatedblocks()


def _leaked(deltas):
    return all(delta >= 1 for delta in deltas)


@pytest.hookimpl(tryfirst=True)
def pytest_pyfunc_call(pyfuncitem):
    config = pyfuncitem.config
    if not config.getoption("refleak"):
        return None
    function = pyfuncitem.obj
    if inspect.iscoroutinefunction(function):
        return None
    arguments = {name: pyfuncitem.funcargs[name] for name in pyfuncitem._fixtureinfo.argnames}
    warmups, runs = config.stash[_RUNS]

    # The list is filled in place, so that storing a delta allocates nothing
    # the next reading would count.
    deltas = [0] * (warmups + runs)
    before = _allocated_blocks()
    # What is alive now is left out of the collections that follow: each
    # reading then walks only the objects made since, not the whole heap of
    # a process that has imported NumPy, the protobuf classes and the
    # modules of the tests before (a full walk cost a third of a second a
    # reading). Garbage the body makes is new, so it is still found.
    gc.freeze()
    try:
        for i in range(warmups + runs):
            function(**arguments)
            after = _allocated_blocks()
            deltas[i] = after - before
            before = after
    finally:
        gc.unfreeze()
    measured = deltas[warmups:]
    if _leaked(measured):
        pytest.fail(f"leaked memory blocks: {sum(measured)} over {runs} runs, deltas {measured} "
                    f"(after {warmups} warm-up runs: {deltas[:warmups]})", pytrace=False)
    return True
