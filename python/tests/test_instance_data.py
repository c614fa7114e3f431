"""Instance data read from Python objects: placeholders' data converted
through _corvane_testing.convert_instance_data (which takes the category
labels' data first, then converts every placeholder in declaration order),
category-label definitions, the instance-data map, and the numeric bridge
against the item-by-item path.

Problems are declared through the test module's own Problem class
(t.problem_class()): objects of the extension module's classes cannot be
read by another extension module. Errors are therefore raised as the test
module's own classes, which the tests name by class name."""

import json

import numpy as np
import pytest

import leakcheck
import testing_module
from coded_errors import HINT, doc_url


@pytest.fixture(scope="module")
def t():
    return testing_module.load()


@pytest.fixture()
def bridge(t):
    """Restores the numeric bridge after a test that switches it."""
    yield lambda on: t.set_numeric_bridge(on)
    t.set_numeric_bridge(True)


def convert(t, declare, data):
    p = t.problem_class()("p")
    declare(p)
    return {name: json.loads(text) for name, text in t.convert_instance_data(p, data).items()}


def outcome(t, declare, data):
    """The converted values, or (class name, code, message) of the error."""
    try:
        return convert(t, declare, data)
    except Exception as e:  # noqa: BLE001 - the outcome is compared whole
        return (type(e).__name__, getattr(e, "error_code", None), str(e))


def coded(code, text):
    return f"error[{code}] {text}\n\n" + HINT + doc_url(code)


def labelled(p):
    C = p.CategoryLabel("C")
    p.Placeholder("c", dtype=C)


SHAPE_TAIL = ".\n\nPossible fix: ensure the data matches the declared shape."

REFUSED = [
    (lambda p: p.Binary("a"), 2, "TypeError", "E-TE0500",
     "Could not convert value from unsigned integer 2 to binary value"),
    (lambda p: p.Binary("a"), -1, "ValueError", "E-TE0501",
     "Value `-1` is out of the valid range: non-negative integers"),
    (lambda p: p.Natural("a", less_than=5), 5, "ValueError", "E-TE0501",
     "Value `5` is out of the valid range: natural number less than 5"),
    (lambda p: p.Integer("a"), 4.5, "TypeError", "E-TE0500",
     "Could not convert value from floating point number 4.5 to i64"),
    (lambda p: p.Float("a", ndim=2), [[1, 2], [3]], "TypeError", "E-TE0503",
     "Invalid array shape while constructing an array: incompatible shapes" + SHAPE_TAIL),
    (lambda p: p.Float("a", ndim=2), [], "TypeError", "E-TE0503",
     "Invalid array shape while constructing an array: unsupported operation" + SHAPE_TAIL),
    (lambda p: p.Float("a", shape=[3, 2]), [[1, 2], [3, 4]], "TypeError", "E-TE0500",
     "Could not convert value from list of length 2 to array of shape [Some(3), Some(2)]"),
    (lambda p: p.Float("a", shape=[0, 2]), np.zeros((0, 3)), "TypeError", "E-TE0500",
     "Could not convert value from list of length 3 to array of shape [Some(2)]"),
    (lambda p: p.Float("a", ndim=3, jagged=True), np.zeros((2, 3), dtype=object), "TypeError", "E-TE0500",
     "Could not convert value from tensor of dimension 2 to jagged array of dimension 3"),
    (lambda p: p.Float("a", dict_keys=int, partial_dict=True), [1, 2], "TypeError", "E-TE0500",
     "Could not convert value from Python object of type <class 'list'> to dict"),
    # A str is never a list, for arrays as for tuples.
    (lambda p: p.Float("a", ndim=1), "ab", "TypeError", "E-TE0500",
     "Could not convert value from Python object of type <class 'str'> to vector"),
    (lambda p: p.Placeholder("a", dtype=(int, float)), "ab", "TypeError", "E-TE0500",
     "Could not convert value from Python object of type <class 'str'> to vector"),
    (lambda p: p.Float("a"), [1.0], "TypeError", "E-TE0500",
     "Could not convert value from Python object of type <class 'list'> to scalar"),
    (lambda p: p.Float("a"), np.arange(3), "TypeError", "E-TE0500",
     "Could not convert value from Tensor with shape [3] to scalar"),
    (lambda p: p.Float("a"), np.arange(4, dtype=np.int32), "TypeError", "E-TE0500",
     "Could not convert value from Python object of type <class 'numpy.ndarray'> to scalar"),
    (lambda p: p.Float("a"), 1j, "TypeError", "E-TE0500",
     "Could not convert value from Python object of type <class 'complex'> to scalar"),
]


@pytest.mark.parametrize("declare, value, cls, code, text", REFUSED)
def test_refused_data(t, declare, value, cls, code, text):
    assert outcome(t, declare, {"a": value}) == (cls, code, coded(code, text))


LABEL_ROWS = [
    ({"C": ["a", "b", "a"], "c": "z"}, "ValueError", "E-TE0501",
     'Value `String("z")` is out of the valid range: one of {String("a"), String("b")}'),
    ({"C": "ab", "c": "a"}, "TypeError", "E-TE0500",
     "Could not convert value from Python object of type <class 'str'> to vector"),
    ({"C": [None], "c": "a"}, "TypeError", "E-TE0500",
     "Could not convert value from Python object of type <class 'NoneType'> to category label value"),
    # The integer 1 is not the label "1".
    ({"C": ["1"], "c": 1}, "ValueError", "E-TE0501",
     'Value `Integer(1)` is out of the valid range: one of {String("1")}'),
]


@pytest.mark.parametrize("data, cls, code, text", LABEL_ROWS)
def test_refused_label_data(t, data, cls, code, text):
    assert outcome(t, labelled, data) == (cls, code, coded(code, text))


ACCEPTED = [
    # True, 1 and 1.0 are the integer 1 for Binary; a Float keeps an int.
    (lambda p: p.Binary("a"), True, {"kind": "Scalar", "value": 1}),
    (lambda p: p.Binary("a"), 1.0, {"kind": "Scalar", "value": 1}),
    (lambda p: p.Float("a"), 3, {"kind": "Scalar", "value": 3}),
    (lambda p: p.Float("a"), np.float32(0.5), {"kind": "Scalar", "value": 0.5}),
    (lambda p: p.Integer("a"), np.int16(-7), {"kind": "Scalar", "value": -7}),
    (lambda p: p.Integer("a"), np.bool_(True), {"kind": "Scalar", "value": 1}),
    # Beyond 64 bits an int reads as a float.
    (lambda p: p.Float("a"), 2**70, {"kind": "Scalar", "value": float(2**70)}),
    (lambda p: p.Float("a"), np.array(2.5), {"kind": "Scalar", "value": 2.5}),
    (lambda p: p.Float("a", shape=[2, None]), ((1, 2, 3), [4, 5, 6]),
     {"kind": "Array", "storage": "elements", "shape": [2, 3], "data": [1, 2, 3, 4, 5, 6]}),
    (lambda p: p.Float("a", ndim=1), range(3),
     {"kind": "Array", "storage": "elements", "shape": [3], "data": [0, 1, 2]}),
    (lambda p: p.Float("a", ndim=1), [],
     {"kind": "Array", "storage": "elements", "shape": [0], "data": []}),
    # Empty arrays of a declared shape, from a list and from NumPy.
    (lambda p: p.Float("a", shape=[0, 3]), [],
     {"kind": "Array", "storage": "elements", "shape": [0, 3], "data": []}),
    (lambda p: p.Float("a", shape=[0, 3]), np.zeros((0, 3)),
     {"kind": "Array", "storage": "numbers", "shape": [0, 3], "data": []}),
    (lambda p: p.Float("a", shape=[2, 0, 3]), np.zeros((2, 0, 3)),
     {"kind": "Array", "storage": "numbers", "shape": [2, 0, 3], "data": []}),
    # An object array is read as a whole, in logical order.
    (lambda p: p.Integer("a", ndim=2), np.array([[1, 2], [3, 4]], dtype=object).T,
     {"kind": "Array", "storage": "elements", "shape": [2, 2], "data": [1, 3, 2, 4]}),
    (lambda p: p.Float("a", ndim=2, jagged=True), [[1, 2, 3], [4]],
     {"kind": "JaggedArray", "dim": 2, "data": [[1, 2, 3], [4]]}),
    (lambda p: p.Float("a", ndim=2, jagged=True), np.array([[1, 2], [3, 4]], dtype=object),
     {"kind": "JaggedArray", "dim": 2, "data": [[1, 2], [3, 4]]}),
    (lambda p: p.Placeholder("a", dtype=(int, float), ndim=1), [(1, 2.5), [3, 4]],
     {"kind": "Array", "storage": "elements", "shape": [2], "data": [[1, 2.5], [3, 4]]}),
]


@pytest.mark.parametrize("declare, value, expected", ACCEPTED)
def test_accepted_data(t, declare, value, expected):
    assert convert(t, declare, {"a": value}) == {"a": expected}


def test_dict_data_keys(t):
    declare = lambda p: p.Float("a", dict_keys=(int, str), partial_dict=True)  # noqa: E731
    # Integral floats and bools are integer keys; a repeated key keeps its
    # first position and takes the later value; the dict's order is kept.
    data = {(2.0, "y"): 1, (1, "x"): 2.5, (True, "z"): 3, (2, "y"): 4}
    assert convert(t, declare, {"a": data}) == {
        "a": {"kind": "Dict", "entries": [[[2, "y"], 4], [[1, "x"], 2.5], [[1, "z"], 3]]}}
    single = lambda p: p.Float("a", dict_keys=int, partial_dict=True)  # noqa: E731
    assert convert(t, single, {"a": {}}) == {"a": {"kind": "Dict", "entries": []}}
    assert convert(t, single, {"a": {np.int64(3): 1.5}}) == {"a": {"kind": "Dict", "entries": [[3, 1.5]]}}


@pytest.mark.parametrize("key, type_text", [
    (2.5, "float"),
    (float("nan"), "float"),
    (float("inf"), "float"),
    # Outside the signed 64-bit range: refused rather than saturated, which
    # would merge 1e20 and 1e21 into one entry.
    (1e20, "float"),
    (-1e19, "float"),
    (frozenset(), "frozenset"),
    (None, "NoneType"),
    # A tuple component that is a tuple or a fractional float is refused.
    ((1, (2, 3)), "tuple"),
    ((1, 0.5), "float"),
])
def test_refused_dict_keys(t, key, type_text):
    declare = lambda p: p.Float("a", dict_keys=int, partial_dict=True)  # noqa: E731
    text = f"Could not convert value from Python object of type <class '{type_text}'> to dict key"
    assert outcome(t, declare, {"a": {key: 1.0}}) == ("TypeError", "E-TE0500", coded("E-TE0500", text))


def test_labels_then_placeholders(t):
    def declare(p):
        C = p.CategoryLabel("C")
        p.Placeholder("c", dtype=C, ndim=1)
    assert convert(t, declare, {"c": ["b", "a"], "C": ("a", "b")}) == {
        "c": {"kind": "Array", "storage": "elements", "shape": [2], "data": ["b", "a"]}}
    assert outcome(t, declare, {"c": ["a"]}) == (
        "CompileError", "E-CE0003", "Missing value for category label `C`.\n\nPossible fix: provide its labels in the "
        "instance data or generation config.")


def two_placeholders(p):
    p.Float("b")
    p.Float("a")


CONFLICT = "\n\nOnly placeholders and category labels can receive instance data."


@pytest.mark.parametrize("declare, data, cls, code, text", [
    # Candidates listed sorted; every name is checked before any data.
    (two_placeholders, {"a": 1, "b": 2, "zz": 3}, "ModelingError", "E-CE0002",
     "Unknown instance data entry `zz`; expected one of: a, b"),
    (lambda p: p.Float("N"), {"zz": 1}, "ModelingError", "E-CE0002",
     "Unknown instance data entry `zz`; expected one of: N"),
    (lambda p: (p.Float("N"), p.CategoryLabel("C")), {"C": ["x"], "zz": 1, "N": "refused later"}, "ModelingError",
     "E-CE0002", "Unknown instance data entry `zz`; expected one of: C, N"),
    (lambda p: None, {"zz": 1}, "ModelingError", "E-CE0002",
     "Unknown instance data entry `zz`; the model declares no placeholders or category labels, so it accepts no "
     "instance data"),
    (lambda p: p.ContinuousVar("x", lower_bound=0, upper_bound=1), {"x": 1}, "ModelingError", "E-CE0004",
     "Instance data entry `x` conflicts with an existing decision variable of the same name." + CONFLICT),
    (lambda p: p.NamedExpr("e", 4), {"e": 1}, "ModelingError", "E-CE0004",
     "Instance data entry `e` conflicts with an existing named expression of the same name." + CONFLICT),
    # The first refused name in the dict's order is reported.
    (lambda p: p.ContinuousVar("x", lower_bound=0, upper_bound=1), {"zz": 1, "x": 1}, "ModelingError", "E-CE0002",
     "Unknown instance data entry `zz`; the model declares no placeholders or category labels, so it accepts no "
     "instance data"),
])
def test_instance_data_names(t, declare, data, cls, code, text):
    assert outcome(t, declare, data) == (cls, code, text)


def test_empty_problem_and_data(t):
    assert convert(t, lambda p: None, {}) == {}


@pytest.mark.parametrize("value, labels", [
    (["a", "b", "a"], ["a", "b"]),
    (("x", 1), ["x", 1]),
    (["1", 1], ["1", 1]),
    ([1, True], [1]),
    (range(3), [0, 1, 2]),
    (b"ab", [97, 98]),
    ([], []),
    (np.array([3, 1, 3]), [3, 1]),
])
def test_category_label_definitions(t, value, labels):
    assert t.category_label_def(value) == labels


@pytest.mark.parametrize("value, text", [
    ("ab", "Python object of type <class 'str'> to vector"),
    ({"a"}, "Python object of type <class 'set'> to vector"),
    ({"a": 1}, "Python object of type <class 'dict'> to vector"),
    (3, "Python object of type <class 'int'> to vector"),
    (["a", None, "b"], "Python object of type <class 'NoneType'> to category label value"),
    ([2**64], "Python object of type <class 'int'> to category label value"),
    ([1.0], "Python object of type <class 'float'> to category label value"),
])
def test_refused_category_label_definitions(t, value, text):
    with pytest.raises(Exception) as info:
        t.category_label_def(value)
    assert type(info.value).__name__ == "TypeError"
    assert str(info.value) == coded("E-TE0500", "Could not convert value from " + text)


def test_instance_data_map(t):
    # One entry per name in the dict's order, each at the caller's span.
    values = [1, [2]]
    entries = t.instance_data_names({"b": values[0], "a": values[1]})
    assert [(name, span) for name, _, span in entries] == [("b", "real"), ("a", "real")]
    assert entries[1][1] is values[1]
    assert t.instance_data_names({}) == []
    with pytest.raises(TypeError, match="instance data names must be str, not 'int'"):
        t.instance_data_names({1: 2})
    with pytest.raises(TypeError, match="instance data must be a dict, not 'list'"):
        t.instance_data_names([("a", 1)])


# Numeric NumPy arrays for a declared number of axes: read through the
# numeric bridge into compact storage, or item by item with the bridge off;
# the values and the errors must be the same.
BRIDGE_CASES = [
    ("float64", lambda p: p.Float("a", ndim=2), np.arange(6.0).reshape(2, 3)),
    ("int64", lambda p: p.Integer("a", ndim=2), np.arange(-3, 3).reshape(3, 2)),
    ("int32", lambda p: p.Float("a", ndim=1), np.array([7, -8, 9], dtype=np.int32)),
    ("float32", lambda p: p.Float("a", ndim=1), np.array([0.1, -2.5], dtype=np.float32)),
    ("transposed", lambda p: p.Float("a", ndim=2), np.arange(6.0).reshape(2, 3).T),
    ("0-d", lambda p: p.Float("a"), np.array(4.5)),
    ("0-d for one axis", lambda p: p.Float("a", ndim=1), np.array(4.5)),
    ("first axis length", lambda p: p.Float("a", shape=[3, None]), np.zeros((2, 2))),
    ("second axis length", lambda p: p.Float("a", shape=[None, 3]), np.zeros((2, 2))),
    ("binary holding 2", lambda p: p.Binary("a", ndim=1), np.array([0, 1, 2])),
    ("natural negative", lambda p: p.Natural("a", ndim=1), np.array([1, -1])),
    ("integer from float", lambda p: p.Integer("a", ndim=1), np.array([1.0, 2.5])),
    ("range", lambda p: p.Natural("a", ndim=1, less_than=3), np.array([0, 3])),
    ("too many axes", lambda p: p.Float("a", ndim=1), np.zeros((2, 2))),
    ("empty", lambda p: p.Float("a", ndim=2), np.zeros((0, 3))),
    ("empty of a declared shape", lambda p: p.Float("a", shape=[0, 3]), np.zeros((0, 3))),
    ("empty inner axis", lambda p: p.Float("a", shape=[None, 0, 3]), np.zeros((2, 0, 3))),
    ("bool", lambda p: p.Binary("a", ndim=1), np.array([True, False])),
]


@pytest.mark.parametrize("declare, array", [c[1:] for c in BRIDGE_CASES], ids=[c[0] for c in BRIDGE_CASES])
def test_bridge_against_item_path(t, bridge, declare, array):
    bridge(True)
    on = outcome(t, declare, {"a": array})
    bridge(False)
    off = outcome(t, declare, {"a": array})
    if isinstance(off, dict) and off["a"]["kind"] == "Array":
        # Only the storage differs: compact numbers with the bridge on.
        assert off["a"].pop("storage") == "elements"
        on["a"].pop("storage")
    assert on == off


def test_bridge_storage(t, bridge):
    bridge(True)
    declare = lambda p: p.Float("a", ndim=2)  # noqa: E731
    assert convert(t, declare, {"a": np.arange(6.0).reshape(2, 3).T}) == {
        "a": {"kind": "Array", "storage": "numbers", "shape": [3, 2], "data": [0.0, 3.0, 1.0, 4.0, 2.0, 5.0]}}
    # The element type is checked on every number read by the bridge.
    assert outcome(t, lambda p: p.Binary("a", ndim=1), {"a": np.array([0, 1, 2])}) == (
        "TypeError", "E-TE0500", coded("E-TE0500", "Could not convert value from unsigned integer 2 to binary value"))
    # Lists and object arrays are never read by the bridge.
    assert convert(t, declare, {"a": [[1.0]]})["a"]["storage"] == "elements"
    assert t.set_numeric_bridge(False) is True
    assert t.set_numeric_bridge(True) is False


ROW = [1.0, 2.0]
INNER = np.array([ROW, ROW], dtype=object)
KEY_VALUE = 2.5


@pytest.mark.parametrize("declare, value", [
    (lambda p: p.Float("a", ndim=2), [ROW, ROW]),
    (lambda p: p.Float("a", ndim=2), [ROW, [1.0]]),
    (lambda p: p.Float("a", ndim=2), INNER),
    (lambda p: p.Float("a", ndim=2), np.zeros((3, 2))),
    (lambda p: p.Binary("a", ndim=2), np.full((2, 2), 2)),
    (lambda p: p.Float("a", ndim=2, jagged=True), [ROW, [ROW]]),
    (lambda p: p.Float("a", dict_keys=(int, str), partial_dict=True), {(1, "x"): KEY_VALUE, (2, "y"): ROW}),
    (lambda p: p.Float("a", dict_keys=int, partial_dict=True), {0.5: KEY_VALUE}),
    (labelled, None),
], ids=["nested", "ragged", "object array", "numeric", "binary 2", "jagged", "dict", "bad key", "labels"])
@pytest.mark.no_refleak(reason="a leak check of its own: thousands of calls with the traced memory and the reference counts compared")
def test_no_leak(t, declare, value):
    p = t.problem_class()("p")
    declare(p)
    data = {"C": ["a", "b"], "c": ROW} if value is None else {"a": value}
    watched = [ROW, KEY_VALUE] + ([value] if value is not None else [])
    leakcheck.assert_no_leak(t.convert_instance_data, (p, data), watched=watched)
    leakcheck.assert_no_leak(t.category_label_def, (["a", ROW],), watched=[ROW])
