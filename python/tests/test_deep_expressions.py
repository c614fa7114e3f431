"""A million-term chain built by `e = e + xb[i]` in a Python loop: it builds,
infers, prints, compares and joins the objective without running out of
stack, and dropping it gives its memory back."""

import os

import pytest

import corvane as cv
from leakcheck import resident_bytes

# The sanitizer run lowers the depth to keep within its time budget.
DEPTH = int(os.environ.get("CORVANE_DEEP_TEST_DEPTH", 10**6))


def chain(xb, depth):
    e = xb[0]
    for i in range(1, depth):
        e = e + xb[i]
    return e


@pytest.fixture(scope="module")
def deep():
    p = cv.Problem("p")
    N = p.Length("N")
    xb = p.BinaryVar("xb", shape=[N])
    return p, xb, chain(xb, DEPTH)


@pytest.mark.no_refleak(reason="builds a million-node chain; too slow to repeat six times")
def test_deep_chain_infers_prints_and_compares(deep):
    p, xb, e = deep
    assert str(p.infer(e)) == "natural!"
    text = repr(e)
    assert text.startswith("Expression(xb[0] + xb[1] + ")
    assert text.endswith(f" + xb[{DEPTH - 1}])")
    assert cv.is_same(e, chain(xb, DEPTH))
    assert not cv.is_same(e, chain(xb, DEPTH) + 0)


@pytest.mark.no_refleak(reason="builds a million-node chain; too slow to repeat six times")
def test_deep_chain_joins_the_objective(deep):
    p, xb, e = deep
    p += e
    assert cv.is_same(p.objective, e)
    assert repr(p).startswith('Problem(name="p", sense=MINIMIZE, objective=xb[0] + xb[1] + ')


@pytest.mark.no_refleak(reason="builds a million-node chain; too slow to repeat six times")
def test_dropping_deep_chains_gives_their_memory_back():
    # Native nodes are invisible to tracemalloc: the process's resident size
    # is what shows a leak. After one build-and-drop round the allocator has
    # its working set; a second round must not grow it by much.
    p = cv.Problem("p")
    N = p.Length("N")
    xb = p.BinaryVar("xb", shape=[N])
    after = []
    for _ in range(2):
        e = chain(xb, DEPTH)
        assert str(p.infer(e)) == "natural!"
        del e
        after.append(resident_bytes())
    assert after[1] <= after[0] * 1.10, after
