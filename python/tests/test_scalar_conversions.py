"""The three Python scalar conversions: PyIntOrFloat, literals and category-label values, one table each."""

import inspect
import math

import numpy
import pytest

import testing_module


@pytest.fixture(scope="module")
def t():
    return testing_module.load()


class Text(str):
    pass


LONE_SURROGATE = "a\ud800"
INT_OR_FLOAT_HEAD = "failed to extract enum PyIntOrFloat ('Int | Float')"
LITERAL_ERROR = "expected an integer, float, string, or boolean literal"


@pytest.mark.parametrize("value, expected", [
    (3, ("Int", 3)),
    (True, ("Int", 1)),
    (-3, ("Float", -3.0)),
    (2**64, ("Float", 2.0**64)),
    (2**64 - 1, ("Int", 2**64 - 1)),
    (2.5, ("Float", 2.5)),
    (numpy.uint64(2**64 - 1), ("Int", 2**64 - 1)),
])
def test_int_or_float(t, value, expected):
    result = t.extract_int_or_float(value)
    assert result == expected
    assert type(result[1]) is type(expected[1])


def test_int_or_float_nan(t):
    kind, value = t.extract_int_or_float(math.nan)
    assert kind == "Float" and math.isnan(value)


@pytest.mark.parametrize("value, int_cause, float_cause", [
    ("3", "TypeError: 'str' object cannot be interpreted as an integer", "TypeError: must be real number, not str"),
    (10**400, "OverflowError: int too big to convert", "OverflowError: int too large to convert to float"),
    (None, "TypeError: 'NoneType' object cannot be interpreted as an integer",
     "TypeError: must be real number, not NoneType"),
    (1 + 2j, "TypeError: 'complex' object cannot be interpreted as an integer",
     "TypeError: must be real number, not complex"),
    # NumPy would only warn and drop the imaginary part.
    (numpy.complex64(1), "TypeError: 'numpy.complex64' object cannot be interpreted as an integer",
     "TypeError: must be real number, not numpy.complex64"),
])
def test_int_or_float_refusals_list_both_attempts(t, value, int_cause, float_cause):
    with pytest.raises(TypeError) as caught:
        t.extract_int_or_float(value)
    assert type(caught.value) is TypeError
    assert str(caught.value).split("\n") == [
        INT_OR_FLOAT_HEAD,
        "- variant Int (Int): TypeError: failed to extract field PyIntOrFloat::Int.0, caused by " + int_cause,
        "- variant Float (Float): TypeError: failed to extract field PyIntOrFloat::Float.0, caused by " + float_cause,
    ]


@pytest.mark.parametrize("value, kind, expected", [
    (True, "Integer", 1),
    (False, "Integer", 0),
    (2**63 - 1, "Integer", 2**63 - 1),
    (-2**63, "Integer", -2**63),
    (numpy.int64(3), "Integer", 3),
    (2**63, "Float", 2.0**63),
    (1.5, "Float", 1.5),
    (math.inf, "Float", math.inf),
    (-math.inf, "Float", -math.inf),
    (numpy.float64(2.5), "Float", 2.5),
    (numpy.float16(0.5), "Float", 0.5),
    (numpy.array(1.25), "Float", 1.25),
    ("text", "String", "text"),
    (Text("sub"), "String", "sub"),
    ("ünï", "String", "ünï"),
])
def test_literal(t, value, kind, expected):
    line = inspect.currentframe().f_lineno + 1
    got_kind, got, span, literal_span = t.extract_literal(value)
    assert (got_kind, got) == (kind, expected)
    assert type(got) is type(expected)
    # Every literal carries the caller's span, on the node and on the literal.
    assert span == literal_span
    assert span[:2] == (__file__, line)


def test_literal_nan(t):
    kind, value, span, _ = t.extract_literal(math.nan)
    assert kind == "Float" and math.isnan(value) and span is not None


@pytest.mark.parametrize("value", [
    None, [1], [[1], [2, 3]], numpy.array([1.0, 2.0]), numpy.array(["a"]), numpy.datetime64("2020-01-01"),
    10**400, LONE_SURROGATE, 1j, numpy.complex128(1 + 1j), numpy.complex64(2),
], ids=repr)
def test_literal_refusals(t, value):
    with pytest.raises(TypeError) as caught:
        t.extract_literal(value)
    assert type(caught.value) is TypeError
    assert str(caught.value) == LITERAL_ERROR


@pytest.mark.parametrize("value, expected", [
    ("a", ("String", "a")),
    (Text("b"), ("String", "b")),
    (7, ("Integer", 7)),
    (True, ("Integer", 1)),
    (-2**63, ("Integer", -2**63)),
])
def test_category_label_value(t, value, expected):
    assert t.extract_category_label_value(value) == expected


@pytest.mark.parametrize("value, type_text", [
    (7.0, "<class 'float'>"),
    (2**70, "<class 'int'>"),
    (LONE_SURROGATE, "<class 'str'>"),
    (None, "<class 'NoneType'>"),
])
def test_category_label_value_refusals_hand_the_object_back(t, value, type_text):
    kind, message, obj = t.extract_category_label_value(value)
    assert kind == "Error"
    assert message == f"Could not convert value from Python object of type {type_text} to category label value"
    assert obj is value
