"""Subscript items of constraint instances as Python objects (_corvane_testing.subscript_item builds an item from a small
description and converts it): scalars, tuples, NumPy object arrays, nested lists, failures and deep nesting."""

import math

import numpy as np
import pytest

import testing_module


@pytest.fixture(scope="module")
def t():
    return testing_module.load()


@pytest.mark.parametrize(
    "description, expected",
    [
        (5, 5),
        (-(2**63), -(2**63)),
        (2.0, 2.0),
        ("a\"b\n", "a\"b\n"),
        ("Ωμέγα", "Ωμέγα"),
        (True, True),
        (False, False),
        ((), ()),
        ((1, "a", (2.5, False)), (1, "a", (2.5, False))),
    ],
)
def test_scalars_and_tuples(t, description, expected):
    got = t.subscript_item(description)
    assert got == expected
    # The Python class is exact: a float stays a float, a boolean never becomes an int and vice versa.
    stack = [(got, expected)]
    while stack:
        g, e = stack.pop()
        assert type(g) is type(e)
        if isinstance(g, tuple):
            stack.extend(zip(g, e))


def test_special_floats(t):
    assert math.isnan(t.subscript_item(float("nan")))
    negative_zero = t.subscript_item(-0.0)
    assert negative_zero == 0.0 and math.copysign(1.0, negative_zero) == -1.0
    assert t.subscript_item(float("inf")) == float("inf")


def test_tensor_becomes_object_array_of_its_shape(t):
    log = []
    got = t.subscript_item({"shape": [2, 3], "data": [0, 1, (2, "x"), 3.5, True, "s"], "log": log})
    assert isinstance(got, np.ndarray)
    assert got.dtype == object
    assert got.shape == (2, 3)
    # Each element computed once, in row-major order; a tuple element stays one object.
    assert log == [0, 1, 2, 3, 4, 5]
    assert got[0, 2] == (2, "x")
    assert [type(x) for x in got.reshape(-1)] == [int, int, tuple, float, bool, str]


@pytest.mark.parametrize(
    "shape, data, expected_shape",
    [([], [7], ()), ([0], [], (0,)), ([2, 0], [], (2, 0))],
)
def test_tensor_edge_shapes(t, shape, data, expected_shape):
    got = t.subscript_item({"shape": shape, "data": data})
    assert got.dtype == object and got.shape == expected_shape
    if expected_shape == ():
        assert got[()] == 7


def test_nested_arrays_in_tuples(t):
    inner = {"shape": [2], "data": [1, 2]}
    got = t.subscript_item((0, {"shape": [1], "data": [inner]}))
    assert got[0] == 0
    assert got[1].shape == (1,)
    assert isinstance(got[1][0], np.ndarray) and list(got[1][0]) == [1, 2]


def test_jagged_array_becomes_nested_lists(t):
    got = t.subscript_item({"jagged": [[1, (2, "b")], [], [3.0]]})
    assert got == [[1, (2, "b")], [], [3.0]]
    assert type(got) is list and all(type(row) is list for row in got)
    assert t.subscript_item({"jagged": []}) == []
    # Zero levels: the element itself.
    assert t.subscript_item({"jagged": 4}) == 4


@pytest.mark.parametrize(
    "description",
    [
        b"\xff",
        (1, b"\xff"),
        {"shape": [3], "data": [1, b"\xff", 2]},
        {"jagged": [[1], [b"\xff"]]},
    ],
)
def test_first_failure_raises_its_python_error(t, description):
    with pytest.raises(UnicodeDecodeError):
        t.subscript_item(description)


def test_failing_element_stops_the_walk(t):
    log = []
    with pytest.raises(UnicodeDecodeError):
        t.subscript_item({"shape": [3], "data": [1, b"\xff", 2], "log": log})
    assert log == [0, 1]


def test_deeply_nested_tuple(t):
    depth = 100_000
    got = t.deep_subscript_tuple(depth)
    for _ in range(depth):
        assert type(got) is tuple and len(got) == 1
        got = got[0]
    assert got == 0
