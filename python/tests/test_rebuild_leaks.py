"""A model built and compiled again and again keeps no memory: every round makes fresh names (one per lambda built,
one per binder the type checker opens), and they are given back with what held them. The resident size shows what
the interpreter's traced memory cannot see: native nodes and the names' table."""

import pytest

import corvane as cv
import leakcheck

DATA = {"N": 3, "v": [1.0, 2.0, 3.0]}
WARMUP_ROUNDS = 2000
WINDOWS = 5
WINDOW_ROUNDS = 10000
# Before fresh names were given back a round kept about 650 bytes; the
# target is flat, 8 bytes a round at most over the 50,000 measured rounds.
ALLOWED_BYTES_PER_ROUND = 8


def build_and_compile():
    p = cv.Problem("p")
    N = p.Length("N")
    v = p.Float("v", shape=[N])
    x = p.ContinuousVar("x", shape=[N], lower_bound=0, upper_bound=1)
    p += cv.sum(N, lambda i: cv.sum(N, lambda j: v[i] * x[j]))
    p += p.Constraint("c", lambda i: cv.sum(N, lambda j: x[j]) <= 1, domain=N)
    return p.eval(DATA, constraint_detection=False)


def test_the_model_compiles():
    instance = build_and_compile()
    assert len(instance.constraints) == 3


@pytest.mark.no_refleak(reason="a leak check of its own: tens of thousands of rounds with the resident size compared")
@pytest.mark.skipif(leakcheck.SANITIZED, reason="the sanitizer's quarantine holds freed memory")
def test_rounds_of_building_and_compiling_keep_resident_memory_flat():
    for _ in range(WARMUP_ROUNDS):  # the allocator's pools and the caches settle first
        build_and_compile()
    growths = []
    for _ in range(WINDOWS):
        before = leakcheck.resident_bytes()
        for _ in range(WINDOW_ROUNDS):
            build_and_compile()
        growths.append(leakcheck.resident_bytes() - before)
    # A leak grows every window; the allocator taking one more arena shows
    # in one window at most, so the largest window is left out of the sum.
    kept = sum(growths) - max(growths)
    assert kept <= ALLOWED_BYTES_PER_ROUND * WINDOW_ROUNDS * WINDOWS, growths


@pytest.mark.no_refleak(reason="a leak check of its own: thousands of calls with the traced memory and the reference counts compared")
def test_rounds_of_building_and_compiling_keep_no_python_objects():
    leakcheck.assert_no_leak(build_and_compile, watched=(cv.Problem,), measured_calls=1000)
