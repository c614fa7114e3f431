"""Range parameters of random generation: the forms a size or value range may
take, the bound readers, and the coded refusals with their exact texts."""

import math

import pytest

import corvane as cv
import testing_module
from coded_errors import HINT, doc_url

T = testing_module.load()
STANDARD_VALUE = {"start": {"Included": -5.0}, "end": {"Included": 5.0}}


def inc(x):
    return {"Included": x}


def exc(x):
    return {"Excluded": x}


U = "Unbounded"


def options(**entries):
    return T.extract_generation_options(entries)


def test_empty_and_none_entries_give_the_standard_options():
    standard = {"size": None, "value": STANDARD_VALUE, "keys": None}
    assert T.extract_generation_options({}) == standard
    assert T.extract_generation_options({"size": None, "value": None, "keys": None, "other": 3}) == standard
    assert list(T.extract_generation_options({})) == ["size", "value", "keys"]


@pytest.mark.parametrize("size,expected", [
    (3, {"start": inc(3), "end": inc(3)}),
    (True, {"start": inc(1), "end": inc(1)}),
    (range(2, 10), {"start": inc(2), "end": exc(10)}),
    (range(-3, 4), {"start": inc(0), "end": exc(4)}),
    ((2, None), {"start": inc(2), "end": U}),
    ((None, 5), {"start": U, "end": exc(5)}),
    (({"Included": 1}, {"Excluded": 5}), {"start": inc(1), "end": exc(5)}),
    ({"start": {"Included": 1}, "end": "Unbounded"}, {"start": inc(1), "end": U}),
    (cv.generation.size.closed(2, 4), {"start": inc(2), "end": inc(4)}),
    (range(3, 3), {"start": inc(3), "end": exc(3)}),   # empty, but ordered
])
def test_size_forms(size, expected):
    assert options(size=size)["size"] == expected


@pytest.mark.parametrize("value,expected", [
    (2, {"start": inc(2.0), "end": inc(2.0)}),
    (-2, {"start": inc(-2.0), "end": inc(-2.0)}),
    (1.5, {"start": inc(1.5), "end": inc(1.5)}),
    (range(10, 20), {"start": inc(10.0), "end": exc(20.0)}),
    ((None, None), {"start": U, "end": U}),
    ((0.5, 0.5), {"start": inc(0.5), "end": exc(0.5)}),
    (cv.generation.open(2.0, 3.0), {"start": exc(2.0), "end": exc(3.0)}),
    (({"Excluded": 1}, {"Included": 2.5}), {"start": exc(1.0), "end": inc(2.5)}),
])
def test_value_forms(value, expected):
    got = options(value=value)["value"]
    assert got == expected
    for b in got.values():
        if b != U:
            assert type(next(iter(b.values()))) is float


def test_keys_are_kept_in_order():
    assert options(keys=["b", "a", "b"])["keys"] == ["b", "a", "b"]
    assert options(keys=("x",))["keys"] == ["x"]


@pytest.mark.parametrize("reader", [T.value_bound_from_python, T.size_bound_from_python])
def test_bound_readers(reader):
    assert reader({"Included": 3}) == ("Included", 3.0 if reader is T.value_bound_from_python else 3)
    assert reader({"Unbounded": None}) == ("Unbounded",)
    for bad in ["x", 3, {"Open": 1}, {"Included": 1, "Excluded": 2}, "Unbounded"]:
        with pytest.raises(ValueError) as info:
            reader(bad)
        assert str(info.value) == "failed to convert into bound"
    assert T.value_bound_from_python({"Excluded": 2.5}) == ("Excluded", 2.5)


def coded(code, text):
    return f"error[{code}] {text}\n\n{HINT}{doc_url(code)}"


SIZE_FIX = ("Possible fix: pass one of the following:\n  - a non-negative integer\n  - a `range` with step 1\n"
            "  - a `(lower, upper)` tuple (either side may be `None`; the upper bound is exclusive)\n  - `None`\n"
            "  - a bounds dict")
SIZE_DICT_FIX = ("Possible fix: use a bounds dict of the form `{\"start\": {\"Included\": 0}, \"end\": "
                 "{\"Included\": 10}}` with non-negative integer endpoints, or pass a `(lower, upper)` tuple (the "
                 "upper bound is exclusive).")
VALUE_DICT_FIX = ("Possible fix: use a bounds dict of the form `{\"start\": {\"Included\": 0.0}, \"end\": "
                  "{\"Included\": 1.0}}`, or pass a `(lower, upper)` tuple (the upper bound is exclusive).")
HINT_FIX = ("Possible fix: pass a dict with optional `size`, `value`, and `keys` entries, such as "
            "`{\"value\": (0.0, 1.0)}`.")
VALUE_BOUNDS_FIX = ("Possible fix: adjust the bounds so that the lower bound does not exceed the upper bound and "
                    "neither bound is `NaN`.")
SIZE_BOUNDS_FIX = "Possible fix: adjust the bounds so that the lower bound does not exceed the upper bound."


def value_bounds(r):
    return coded("E-IG0106", f"The value range `{r}` has a lower bound greater than its upper bound, or a bound "
                 f"that is not a number.\n\n{VALUE_BOUNDS_FIX}")


# (keyword arguments, class, code or None, text). Built-in TypeErrors are
# prefixed with the argument and lose their code.
REFUSALS = [
    (dict(default=[]), ValueError, "E-IG0100",
     coded("E-IG0100", f"Unsupported value of type `list` for a data generation hint.\n\n{HINT_FIX}")),
    (dict(default=None), ValueError, "E-IG0100",
     coded("E-IG0100", f"Unsupported value of type `NoneType` for a data generation hint.\n\n{HINT_FIX}")),
    (dict(options={"c": "x"}), ValueError, "E-IG0100",
     coded("E-IG0100", f"Unsupported value of type `str` for a data generation hint.\n\n{HINT_FIX}")),
    (dict(options={"c": {"value": range(0, 10, 2)}}), ValueError, "E-IG0101",
     coded("E-IG0101", "A Python `range` used as a value range hint must have step 1, but this one has step `2`."
           "\n\nPossible fix: rewrite it as `range(start, stop)`.")),
    (dict(options={"c": {"size": range(0, 10, 2)}}), ValueError, "E-IG0101",
     coded("E-IG0101", "A Python `range` used as a size range hint must have step 1, but this one has step `2`."
           "\n\nPossible fix: rewrite it as `range(start, stop)`.")),
    # a negative stop reads as 0: [2, 0)
    (dict(options={"c": {"size": range(2, -3)}}), ValueError, "E-IG0103",
     coded("E-IG0103", f"The size range `[2, 0)` has a lower bound greater than its upper bound.\n\n{SIZE_BOUNDS_FIX}")),
    (dict(options={"c": {"size": range(5, 2)}}), ValueError, "E-IG0103",
     coded("E-IG0103", f"The size range `[5, 2)` has a lower bound greater than its upper bound.\n\n{SIZE_BOUNDS_FIX}")),
    (dict(options={"c": {"size": -1}}), TypeError, None,
     "argument 'options': " + coded("E-IG0102", f"Cannot interpret a value of type `int` as a size range.\n\n{SIZE_FIX}")),
    (dict(default={"size": -1}), TypeError, None,
     "argument 'default': " + coded("E-IG0102", f"Cannot interpret a value of type `int` as a size range.\n\n{SIZE_FIX}")),
    (dict(default={"size": (1, 2, 3)}), TypeError, None,
     "argument 'default': " + coded("E-IG0102", f"Cannot interpret a value of type `tuple` as a size range.\n\n{SIZE_FIX}")),
    (dict(options={"c": {"size": 2.0}}), TypeError, None,
     "argument 'options': " + coded("E-IG0102", f"Cannot interpret a value of type `float` as a size range.\n\n{SIZE_FIX}")),
    (dict(options={"c": {"size": ({"Included": 1}, "Unbounded")}}), TypeError, None,
     "argument 'options': " + coded("E-IG0102", f"Cannot interpret a value of type `tuple` as a size range.\n\n{SIZE_FIX}")),
    (dict(default={"size": {"start": {"Included": 1}}}), TypeError, None,
     "argument 'default': " + coded("E-IG0107", "Cannot interpret the given dict as a size range (missing field "
                                    f"`end`).\n\n{SIZE_DICT_FIX}")),
    (dict(default={"size": {"start": "Open", "end": "Unbounded"}}), TypeError, None,
     "argument 'default': " + coded("E-IG0107", "Cannot interpret the given dict as a size range (unknown variant "
                                    f"`Open`, expected one of `Unbounded`, `Included`, `Excluded`).\n\n{SIZE_DICT_FIX}")),
    (dict(default={"size": {"start": {"Included": -1}, "end": "Unbounded"}}), TypeError, None,
     "argument 'default': " + coded("E-IG0107", "Cannot interpret the given dict as a size range (OverflowError: "
                                    f"can't convert negative int to unsigned).\n\n{SIZE_DICT_FIX}")),
    (dict(default={"value": {"end": "Unbounded"}}), TypeError, None,
     "argument 'default': " + coded("E-IG0104", "Cannot interpret the given dict as a value range (missing field "
                                    f"`start`).\n\n{VALUE_DICT_FIX}")),
    (dict(default={"value": {"start": {"Included": "a"}, "end": "Unbounded"}}), TypeError, None,
     "argument 'default': " + coded("E-IG0104", "Cannot interpret the given dict as a value range (TypeError: must "
                                    f"be real number, not str).\n\n{VALUE_DICT_FIX}")),
    (dict(default={"value": object()}), TypeError, None,
     "argument 'default': " + coded("E-IG0105", "Cannot interpret a value of type `object` as a value range.\n\n"
                                    + SIZE_FIX.replace("a non-negative integer", "a number"))),
    (dict(default={"value": (1.0, 0.5)}), ValueError, "E-IG0106", value_bounds("[1, 0.5)")),
    (dict(default={"value": math.nan}), ValueError, "E-IG0106", value_bounds("[NaN, NaN]")),
    # NaN next to an unbounded end is refused too: it would draw NaN
    (dict(default={"value": (math.nan, None)}), ValueError, "E-IG0106", value_bounds("[NaN, inf)")),
    (dict(default={"value": {"start": "Unbounded", "end": {"Excluded": math.nan}}}), ValueError, "E-IG0106",
     value_bounds("(-inf, NaN)")),
    # a size error wins over a value error in the same dict
    (dict(default={"size": 2.5, "value": "x"}), TypeError, None,
     "argument 'default': " + coded("E-IG0102", f"Cannot interpret a value of type `float` as a size range.\n\n{SIZE_FIX}")),
    (dict(default={"keys": "ab"}), TypeError, None, "argument 'default': Can't extract `str` to `Vec`"),
    (dict(default={"keys": ["a", 1]}), TypeError, None,
     "argument 'default': 'int' object cannot be converted to 'PyString'"),
    (dict(default={"keys": [1]}), TypeError, None,
     "argument 'default': 'int' object cannot be converted to 'PyString'"),
    (dict(default={"keys": 3}), TypeError, None, "argument 'default': 'int' object cannot be cast as 'Sequence'"),
    (dict(options=[]), TypeError, None, "argument 'options': 'list' object cannot be converted to 'PyDict'"),
    (dict(options=None), TypeError, None, "argument 'options': 'NoneType' object cannot be converted to 'PyDict'"),
    (dict(options={"c": {"value": (1, 2, 3)}}), TypeError, None,
     "argument 'options': " + coded("E-IG0105", "Cannot interpret a value of type `tuple` as a value range.\n\n"
                                    + SIZE_FIX.replace("a non-negative integer", "a number"))),
    (dict(seed=-1), OverflowError, None, "can't convert negative int to unsigned"),
    (dict(seed=1.5), TypeError, None, "argument 'seed': 'float' object cannot be interpreted as an integer"),
]


@pytest.mark.parametrize("kwargs,cls,code,text", REFUSALS)
def test_refusals_through_generate_random_dataset(kwargs, cls, code, text):
    p = cv.Problem("p")
    p.Float("c")
    before = repr(p)
    with pytest.raises(cls) as info:
        p.generate_random_dataset(**kwargs)
    assert type(info.value) is cls
    assert str(info.value) == text
    assert getattr(info.value, "error_code", None) == code
    assert repr(p) == before


def test_unknown_names_in_options_are_ignored():
    p = cv.Problem("p")
    p.Float("c")
    plain = p.generate_random_dataset(options={"c": {"value": (0.0, 1.0)}}, seed=3)
    assert p.generate_random_dataset(options={"zz": {"value": 2}, "c": {"value": (0.0, 1.0)}, "": {}}, seed=3) == plain
