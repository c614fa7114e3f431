"""The class Type: its text, its structural and span-blind equality, and
what it refuses."""

import pytest

import corvane._corvane as cv


# Every body makes its own problem, so that it can run again in one process.


def test_text_and_equality():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=10)
    one = p.infer(1)
    also_one = p.infer(cv.Expression(1))  # a node made on another line
    assert type(one) is cv.Type
    assert repr(one) == str(one) == "binary"
    for value, text in [(x, "float!"), ([1, 2.5], "Array[2; float]"), ((1, "a"), 'Tuple[binary, Literal["a"]]')]:
        t = p.infer(value)
        assert repr(t) == str(t) == text
    assert one == also_one and not (one != also_one)
    assert one != p.infer(2) and not (one == p.infer(2))
    assert p.infer(x) == p.type_of("x")
    assert (one == 1) is False and (one != "binary") is True


def test_refusals():
    p = cv.Problem("p")
    t = p.infer(1)
    for compare in (lambda: t < t, lambda: t <= t, lambda: t > t, lambda: t >= t):
        with pytest.raises(TypeError):
            compare()
    with pytest.raises(TypeError, match="unhashable type"):
        hash(t)
    with pytest.raises(TypeError):
        cv.Type()
    with pytest.raises(TypeError):
        type("Sub", (cv.Type,), {})
    assert cv.Type.__module__ == "corvane"
    assert cv.Type.__doc__ is None
