"""A million-term chain `e = e + x[i % 1000]` built in a Python loop compiles into a zelqa.v1.Function
without running out of stack: one linear term per element of x, each with the number of times it was
added; the same chain whose innermost operand fails raises its coded error."""

import os

import pytest

import corvane._corvane as cv
import testing_module

# The sanitizer run lowers the depth to keep within its time budget; a multiple of the extent.
DEPTH = int(os.environ.get("CORVANE_DEEP_TEST_DEPTH", 10**6))
EXTENT = 1000
# A failure carries one frame per level, and each frame costs far more than a level of a successful
# evaluation: the failing chain is a tenth as deep.
FAILING_DEPTH = max(DEPTH // 10, EXTENT)


@pytest.fixture(scope="module")
def t():
    return testing_module.load()


@pytest.fixture(scope="module")
def model():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", shape=[EXTENT], lower_bound=0, upper_bound=1)
    N = p.Length("N")
    v = p.Float("v", shape=[N])
    k = p.Natural("k")
    return p, x, v, k


def chain(first, x, depth=DEPTH):
    e = first
    for i in range(1, depth):
        e = e + x[i % EXTENT]
    return e


@pytest.mark.no_refleak(reason="builds a million-node chain; too slow to repeat six times")
def test_deep_chain_compiles_to_one_term_per_element(t, model):
    assert DEPTH % EXTENT == 0
    p, x, v, k = model
    function = t.compile_function(p, {"N": 1, "v": [2.0], "k": 0}, chain(x[0], x))
    assert function.kind == "linear"
    linear = function.raw.linear
    assert linear.constant == 0.0
    assert sorted(term.id for term in linear.terms) == list(range(EXTENT))
    assert {term.coefficient for term in linear.terms} == {float(DEPTH // EXTENT)}


@pytest.mark.no_refleak(reason="builds a million-node chain; too slow to repeat six times")
def test_deep_chain_failing_at_its_innermost_subscript_raises(t, model):
    p, x, v, k = model
    with pytest.raises(cv.ModelingError) as raised:
        t.compile_function(p, {"N": 2, "v": [1.0, 2.0], "k": 5}, chain(v[k], x, FAILING_DEPTH))
    text = str(raised.value)
    assert "E-CE0008" in text
    assert "Index 5 is out of bounds for axis 0, which has size 2" in text
    assert "while evaluating expression `v[k]`," in text
