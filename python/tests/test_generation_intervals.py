"""The interval functions of corvane.generation, corvane.generation.size and
corvane.generation.value: values and their types, keywords, refusals,
signatures and docstrings."""

import pytest

import corvane as cv

G = cv.generation
NAMES = ["at_least", "at_most", "open", "open_closed", "closed_open", "closed", "greater_than", "less_than"]


def typed(d):
    """The dict with each number replaced by (type, value), so int 1 and float 1.0 differ."""
    def bound(b):
        if b == "Unbounded":
            return b
        (k, v), = b.items()
        return {k: (type(v), v)}
    return {k: bound(v) for k, v in d.items()}


def inc(x):
    return {"Included": x}


def exc(x):
    return {"Excluded": x}


@pytest.mark.parametrize("call,expected", [
    # unsigned arguments, also a float equal to one, give ints
    (lambda: G.closed(1, 5), {"start": inc(1), "end": inc(5)}),
    (lambda: G.closed(2.0, 5), {"start": inc(2), "end": inc(5)}),
    # a negative or fractional argument makes both ends floats
    (lambda: G.closed(-1, 5), {"start": inc(-1.0), "end": inc(5.0)}),
    (lambda: G.closed(1, 5.5), {"start": inc(1.0), "end": inc(5.5)}),
    (lambda: G.closed(0.5, 2), {"start": inc(0.5), "end": inc(2.0)}),
    (lambda: G.at_least(True), {"start": inc(1), "end": "Unbounded"}),
    # past 64 bits: the nearest float; 2**64 itself is no unsigned integer
    (lambda: G.less_than(2**70), {"start": "Unbounded", "end": exc(1.1805916207174113e21)}),
    (lambda: G.at_least(2**64), {"start": inc(1.8446744073709552e19), "end": "Unbounded"}),
    (lambda: G.at_least(2.0**64), {"start": inc(1.8446744073709552e19), "end": "Unbounded"}),
    (lambda: G.value.at_most(3), {"start": "Unbounded", "end": inc(3.0)}),
    (lambda: G.size.open(1, 5), {"start": exc(1), "end": exc(5)}),
    (lambda: G.size.open_closed(1, 5), {"start": exc(1), "end": inc(5)}),
    (lambda: G.size.less_than(6), {"start": "Unbounded", "end": exc(6)}),
    (lambda: G.size.open(True, 2), {"start": exc(1), "end": exc(2)}),
    (lambda: G.value.greater_than(2), {"start": exc(2.0), "end": "Unbounded"}),
    (lambda: G.size.closed_open(2, 9), {"start": inc(2), "end": exc(9)}),
    # inverted intervals come back unchanged
    (lambda: G.size.open(5, 1), {"start": exc(5), "end": exc(1)}),
    (lambda: G.value.closed(5.0, 1.0), {"start": inc(5.0), "end": inc(1.0)}),
    # keywords
    (lambda: G.open(lb=1, ub=3), {"start": exc(1), "end": exc(3)}),
    (lambda: G.size.open(ub=5, lb=1), {"start": exc(1), "end": exc(5)}),
    (lambda: G.size.less_than(bd=6), {"start": "Unbounded", "end": exc(6)}),
    (lambda: G.value.at_least(arg=1), {"start": inc(1.0), "end": "Unbounded"}),
])
def test_values_and_types(call, expected):
    got = call()
    assert typed(got) == typed(expected)
    assert list(got) == ["start", "end"]


def test_every_call_returns_new_dicts():
    a, b = G.size.closed(1, 2), G.size.closed(1, 2)
    assert a is not b and a["start"] is not b["start"]


@pytest.mark.parametrize("call,cls,message", [
    (lambda: G.at_least(lb=1), TypeError, "at_least() got an unexpected keyword argument 'lb'"),
    (lambda: G.size.less_than(ub=6), TypeError, "less_than() got an unexpected keyword argument 'ub'"),
    (lambda: G.size.closed(1.0, 2), TypeError, "argument 'lb': 'float' object cannot be interpreted as an integer"),
    (lambda: G.size.open(-1, 3), OverflowError, "can't convert negative int to unsigned"),
    (lambda: G.size.open(2**64, 3), OverflowError, "int too big to convert"),
    (lambda: G.value.closed("a", 1), TypeError, "argument 'lb': must be real number, not str"),
    (lambda: G.value.closed(1, None), TypeError, "argument 'ub': must be real number, not NoneType"),
    (lambda: G.closed("3", 1), TypeError,
     "argument 'lb': failed to extract enum PyIntOrFloat ('Int | Float')\n"
     "- variant Int (Int): TypeError: failed to extract field PyIntOrFloat::Int.0, caused by TypeError: "
     "'str' object cannot be interpreted as an integer\n"
     "- variant Float (Float): TypeError: failed to extract field PyIntOrFloat::Float.0, caused by TypeError: "
     "must be real number, not str"),
    (lambda: G.closed(1), TypeError, "closed() missing 1 required positional argument: 'ub'"),
])
def test_refusals(call, cls, message):
    with pytest.raises(cls) as info:
        call()
    assert type(info.value) is cls
    assert str(info.value) == message
    assert not hasattr(info.value, "error_code")


def test_signatures_docstrings_and_order():
    assert G.__all__ == NAMES + ["value", "size"]
    for module in (G.size, G.value):
        assert module.__all__ == NAMES
    for name in NAMES:
        fs = [getattr(m, name) for m in (G, G.size, G.value)]
        two = name in ("open", "open_closed", "closed_open", "closed")
        one = "(arg)" if name in ("at_least", "greater_than") else "(bd)"
        assert fs[0].__text_signature__ == ("(lb, ub)" if two else "(bd)")
        for f in fs[1:]:
            assert f.__text_signature__ == ("(lb, ub)" if two else one)
        assert fs[0].__doc__ == fs[1].__doc__ == fs[2].__doc__
    assert G.size.open.__doc__ == (
        r"`open(lb, ub)` returns an open interval $(\mathtt{lb}, \mathtt{ub})$; that is, "
        r"$x \in \mathtt{open(lb, ub)} \iff \mathtt{lb} < x < \mathtt{ub}$")
    assert G.size.open_closed.__doc__ == (
        r"`open_closed(lb, ub)` returns a lower half-open interval $(\mathtt{lb}, \mathtt{ub}]$; that is, "
        r"$x \in \mathtt{open\_closed(lb, ub)} \iff \mathtt{lb} < x \leq \mathtt{ub}$.")
    assert G.size.less_than.__doc__ == (
        r"`less_than(ub)` returns an open interval $(-\infty, \mathtt{ub})$; that is, "
        r"$x \in \mathtt{less\_than(ub)} \iff x < \mathtt{ub}$. For size range, it is same as the python's "
        r"standard `range(ub)` function.")


def test_modules_are_importable_by_their_dotted_names():
    import corvane.generation.size
    import corvane.generation.value
    assert corvane.generation.size is G.size and corvane.generation.value is G.value
