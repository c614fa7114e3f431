"""The native generator against the pure-Python reference (random_reference.py),
draw for draw through the test entry, for seeds 0 to 99."""

import pytest

import random_reference as ref
import testing_module
from sizes import size

T = testing_module.load()
MAX = 1.7976931348623157e308


def rng(lo, hi):
    return {"start": lo, "end": hi}


def inc(x):
    return {"Included": x}


def exc(x):
    return {"Excluded": x}


U = "Unbounded"

# The nine bound pairs of the float draw, with both branches (scaled width
# or blend) where a pair has two.
FLOAT_RANGES = [
    rng(inc(-1.0), inc(1.0)),       # included both ends: a + w * U52
    rng(inc(-MAX), inc(MAX)),       # width overflows: the blend
    rng(inc(0.5), exc(2.0)),        # included to excluded
    rng(inc(1.0), U),               # included to unbounded, finite width
    rng(inc(-3.0), U),              # included to unbounded, width overflows
    rng(exc(-2.0), inc(3.0)),       # excluded to included: Uoc
    rng(exc(-2.0), exc(3.0)),       # excluded both ends: Uopen
    rng(exc(4.0), U),               # excluded to unbounded
    rng(U, inc(-1e308)),            # unbounded to included, finite width
    rng(U, inc(2.5)),               # unbounded to included, blend
    rng(U, exc(7.0)),               # unbounded to excluded
    rng(U, U),                      # unbounded both: U53
]


def reference_run(seed, calls):
    r = ref.Rng(seed)
    out = []
    for call in calls:
        op, args = call[0], call[1:]
        if op == "sample_float":
            out.append(ref.sample_float(r, *args))
        elif op == "sample_natural":
            out.append(ref.sample_natural(r, *args))
        elif op == "index_subset":
            out.append(ref.index_subset(r, *args))
        else:
            out.append(getattr(r, op)(*args))
    return out


FLOAT_CALLS = [("sample_float", r) for r in FLOAT_RANGES for _ in range(3)]
NATURAL_CALLS = [("sample_natural", rng(inc(-2.5), exc(3.0)))] * 30
INTEGER_CALLS = [
    ("uniform_inclusive", 0, 2**32 - 1),   # r = 0 in 32 bits
    ("uniform_inclusive", 0, 2**64 - 1),   # r = 0 in 64 bits
    ("uniform_inclusive", 5, 2**32 - 1),   # the last 32-bit bound
    ("uniform_inclusive", 0, 2**32),       # the first 64-bit one
    ("uniform_inclusive", 3, 9),
    ("uniform_below", 0, 2**32),           # the width is chosen on hi
    ("below_u64", 10),
    ("next_u32",),
]
# (n, k) on both sides of each threshold of the subset procedures.
SUBSETS = [
    (350, 11), (350, 12), (351, 12),             # k 11/12 and (A k + B) k
    (43610, 162), (43611, 162),                  # k 162 and (A k + B) k
    (44009, 163), (44010, 163),                  # k 163 and C k
    (499999, 12), (500000, 12),                  # n 499999/500000
    (733333, 20000), (733334, 20000),            # C k with n >= 500000
    (2**32 - 1, 3), (2**32, 3),                  # 32- and 64-bit indices
    (5, 5),
]


@pytest.mark.parametrize("calls", [FLOAT_CALLS, NATURAL_CALLS, INTEGER_CALLS], ids=["float", "natural", "integer"])
def test_draws_match_the_reference(calls):
    for seed in range(100):
        assert T.generation_rng_run(seed, calls) == reference_run(seed, calls), seed


@pytest.mark.parametrize("n,k", SUBSETS)
def test_index_subsets_match_the_reference(n, k):
    calls = [("index_subset", n, k)]
    # The reference is plain Python: under the sanitizers a draw of 20,000
    # indices takes it most of a second, so ten seeds run there.
    for seed in range(size(100, 10)):
        assert T.generation_rng_run(seed, calls) == reference_run(seed, calls), seed


def test_reference_gives_the_published_vector():
    r = ref.Rng(123)
    assert ref.sample_natural(r, rng(inc(10.0), exc(20.0))) == 11
    floats = [ref.sample_float(r, rng(inc(-1.0), inc(1.0))) for _ in range(11)]
    assert floats == [0.9391445850004434, -0.06511935276658232, -0.7460324048682914, -0.3244370577929385,
                      0.9998145067841699, -0.24407534521565966, 0.31329468992315457, 0.5220645290926087,
                      -0.12919360384851108, 0.30443086831711375, 0.531258381213684]


def test_natural_draws_on_a_half_integer_range_are_0_1_2():
    drawn = set(T.generation_rng_run(0, NATURAL_CALLS * 5))
    assert drawn == {0, 1, 2}
