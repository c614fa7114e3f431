"""ConstraintDetectionConfig and ConstraintHintName: the constructor and its
defaults, the hint-name conversion with its exact refusals, the static
methods, read-only properties, identity semantics, the text signatures, and
the settings a compilation uses for each form of `constraint_detection`."""

import builtins
import inspect

import numpy as np
import pytest

import corvane as cv
import corvane._corvane as core
from coded_errors import HINT, doc_url

Config = cv.ConstraintDetectionConfig
Name = cv.ConstraintHintName

UNKNOWN_HINT_TAIL = ("\n\nPossible fix: use `\"onehot\"` or `\"sos1\"` (case-insensitive; `-` and `_` spellings are "
                     "also accepted), or pass a `ConstraintHintName` value.")


def fields(config):
    return (config.max_iter, config.max_hints, [int(h) for h in config.constraint_hints], config.match_limit,
            config.ban_length, config.disabled)


CONSTRUCTOR_DEFAULTS = (10, None, [0, 1], 500, 2, False)
DEFAULT_SETTINGS = (5, None, [0, 1], 500, 2, False)
DISABLED_SETTINGS = (None, None, [], 500, 2, True)


def test_constructor_defaults():
    config = Config()
    assert (config.max_iter, config.max_hints, config.match_limit, config.ban_length, config.disabled) == \
        (10, None, 500, 2, False)
    assert [repr(h) for h in config.constraint_hints] == ["ConstraintHintName.OneHot", "ConstraintHintName.Sos1"]
    assert all(type(h) is Name for h in config.constraint_hints)


@pytest.mark.parametrize("kwargs,expected", [
    # None is "no limit" for the two optional limits and the default for the others.
    ({"max_iter": None}, (None, None, [0, 1], 500, 2, False)),
    ({"max_hints": None, "match_limit": None, "ban_length": None, "constraint_hints": None}, CONSTRUCTOR_DEFAULTS),
    ({"max_iter": 3, "max_hints": 4, "match_limit": 7, "ban_length": 0}, (3, 4, [0, 1], 7, 0, False)),
    # The index conversion: bool and integer-like objects count, up to 2**64 - 1.
    ({"max_iter": True, "max_hints": np.int64(9), "match_limit": 2**64 - 1}, (1, 9, [0, 1], 2**64 - 1, 2, False)),
    # Order and repetitions kept; any case of the six spellings.
    ({"constraint_hints": ["SOS_1", "One-Hot", "onehot"]}, (10, None, [1, 0, 0], 500, 2, False)),
    ({"constraint_hints": ("sos1", "SOS-1", "Sos_1", "ONEHOT", "one-hot", "One_Hot")},
     (10, None, [1, 1, 1, 0, 0, 0], 500, 2, False)),
    ({"constraint_hints": [Name.Sos1, Name.Sos1, "one_hot"]}, (10, None, [1, 1, 0], 500, 2, False)),
    # No hints at all is still an enabled record.
    ({"constraint_hints": []}, (10, None, [], 500, 2, False)),
], ids=["max_iter None", "Nones", "values", "index conversion", "mixed spellings", "tuple of all spellings",
        "members", "empty"])
def test_constructor_arguments(kwargs, expected):
    assert fields(Config(**kwargs)) == expected


def test_hint_strings_are_read_by_str_lower_only():
    class Shouting(str):
        def lower(self):
            return "sos1"

    # A subclass of str is read through str.lower itself, never its own.
    assert fields(Config(constraint_hints=[Shouting("OneHot")]))[2] == [0]


@pytest.mark.parametrize("name", ["sos", "sos 1", "one hot", "sos1 ", " onehot", "", "SOS 1", "sos2", "hot-one"])
def test_unknown_hint_names(name):
    with pytest.raises(builtins.ValueError) as info:
        Config(constraint_hints=["onehot", name])
    e = info.value
    assert type(e) is builtins.ValueError
    assert e.error_code == "E-CE0603"
    assert e.doc_url == doc_url("E-CE0603")
    # The name as given, not lower-cased; no argument prefix on a ValueError.
    assert str(e) == (f"error[E-CE0603] `{name}` is not a recognized constraint hint name." + UNKNOWN_HINT_TAIL
                      + "\n\n" + HINT + doc_url("E-CE0603"))


def test_sos_message():
    with pytest.raises(builtins.ValueError, match="`sos` is not a recognized constraint hint name."):
        Config(constraint_hints=["sos"])


@pytest.mark.parametrize("item,type_name", [(3, "int"), (None, "NoneType"), (1.0, "float"), (b"sos1", "bytes"),
                                            (Config(), "ConstraintDetectionConfig")])
def test_hint_items_of_the_wrong_type(item, type_name):
    with pytest.raises(builtins.TypeError) as info:
        Config(constraint_hints=[item])
    e = info.value
    assert type(e) is builtins.TypeError
    assert str(e).startswith("argument 'constraint_hints': ")
    assert (f"Expected a `ConstraintHintName` or a string naming a constraint hint, but got `{type_name}`."
            "\n\nPossible fix: pass values such as `\"onehot\"` or `\"sos1\"` in `constraint_hints`.") in str(e)
    # The re-worded error no longer describes the coded text.
    assert not hasattr(e, "error_code")


@pytest.mark.parametrize("kwargs,exception,text", [
    ({"constraint_hints": "onehot"}, builtins.TypeError, "argument 'constraint_hints': Can't extract `str` to `Vec`"),
    ({"constraint_hints": {"onehot"}}, builtins.TypeError,
     "argument 'constraint_hints': 'set' object cannot be cast as 'Sequence'"),
    ({"constraint_hints": 1}, builtins.TypeError,
     "argument 'constraint_hints': 'int' object cannot be cast as 'Sequence'"),
    ({"max_iter": 1.5}, builtins.TypeError, "argument 'max_iter': 'float' object cannot be interpreted as an integer"),
    ({"max_hints": "3"}, builtins.TypeError, "argument 'max_hints': 'str' object cannot be interpreted as an integer"),
    ({"ban_length": 2.0}, builtins.TypeError,
     "argument 'ban_length': 'float' object cannot be interpreted as an integer"),
    # Overflow passes unchanged.
    ({"max_iter": -1}, builtins.OverflowError, "can't convert negative int to unsigned"),
    ({"match_limit": 2**64}, builtins.OverflowError, "int too big to convert"),
    # The binding layer's own refusals.
    ({"max_iters": 1}, builtins.TypeError, "ConstraintDetectionConfig() got an unexpected keyword argument 'max_iters'"),
], ids=["str", "set", "int", "float max_iter", "str max_hints", "float ban_length", "negative", "too large",
        "unknown keyword"])
def test_constructor_refusals(kwargs, exception, text):
    with pytest.raises(exception) as info:
        Config(**kwargs)
    assert type(info.value) is exception
    assert str(info.value) == text


def test_arguments_are_keyword_only_and_converted_in_order():
    with pytest.raises(builtins.TypeError, match="positional"):
        Config(10)
    # max_iter is converted before constraint_hints, which comes before match_limit.
    with pytest.raises(builtins.TypeError, match="^argument 'max_iter': "):
        Config(max_iter=1.5, constraint_hints=[3], match_limit=-1)
    with pytest.raises(builtins.ValueError):
        Config(constraint_hints=["sos"], match_limit=1.5)


def test_disable_and_default_hints():
    off = Config.disable()
    assert type(off) is Config
    assert off.max_iter is None
    assert fields(off) == DISABLED_SETTINGS
    assert Config.disable() is not off
    hints = Config.default_hints()
    assert [repr(h) for h in hints] == ["ConstraintHintName.OneHot", "ConstraintHintName.Sos1"]
    again = Config.default_hints()
    assert hints is not again and hints[0] is not again[0]
    # Only the static methods make a disabled record.
    assert Config(max_iter=None, constraint_hints=[]).disabled is False


def test_properties_are_read_only():
    config = Config(max_iter=3)
    for name, value in [("max_iter", 4), ("max_hints", 1), ("constraint_hints", []), ("match_limit", 1),
                        ("ban_length", 1), ("disabled", True)]:
        with pytest.raises(AttributeError, match="not writable"):
            setattr(config, name, value)
    assert fields(config) == (3, None, [0, 1], 500, 2, False)
    # Each read makes a new list of new members.
    assert config.constraint_hints is not config.constraint_hints


def test_hint_name_members():
    assert int(Name.OneHot) == 0 and int(Name.Sos1) == 1
    assert repr(Name.OneHot) == "ConstraintHintName.OneHot" and str(Name.Sos1) == "ConstraintHintName.Sos1"
    assert Name.Sos1 is Name.Sos1
    assert Name.Sos1 == Name.Sos1
    # Objects from lists are new and compare by identity only.
    listed = Config.default_hints()[1]
    assert int(listed) == 1
    assert listed != Name.Sos1 and not (listed == Name.Sos1)
    assert Name.OneHot != 0
    assert len({Name.OneHot, Name.Sos1, listed}) == 3
    with pytest.raises(builtins.TypeError, match="cannot create"):
        Name()
    assert "constraint_hints" in Name.__doc__


def test_config_has_no_text_form_or_equality_of_its_own():
    a, b = Config(), Config()
    assert repr(a).startswith("<corvane.ConstraintDetectionConfig object at ")
    assert a != b and a == a


def test_surface():
    assert Config.__text_signature__ == (
        "(*, max_iter=..., max_hints=None, constraint_hints=None, match_limit=None, ban_length=None)")
    assert Config.__doc__ is None or Config.__doc__ == ""
    assert Config.disable.__text_signature__ == "()"
    assert Config.disable.__doc__ == "Disables automatic constraint hint detection."
    assert Config.default_hints.__text_signature__ == "()"
    assert Config.default_hints.__doc__ == "A default list of constraint hints to be detected."
    assert list(inspect.signature(Config).parameters) == ["max_iter", "max_hints", "constraint_hints",
                                                          "match_limit", "ban_length"]
    for name in ("ConstraintDetectionConfig", "ConstraintHintName"):
        assert name in core.__all__
        assert getattr(cv, name) is getattr(core, name)
    assert "_constraint_detection_settings" not in core.__all__


def settings(*args, **kwargs):
    return core._constraint_detection_settings(*args, **kwargs)


@pytest.mark.parametrize("value,expected", [
    ((), DEFAULT_SETTINGS),
    ((None,), DEFAULT_SETTINGS),
    ((True,), DEFAULT_SETTINGS),
    ((np.bool_(True),), DEFAULT_SETTINGS),
    ((Config(),), CONSTRUCTOR_DEFAULTS),
    ((False,), DISABLED_SETTINGS),
    ((np.bool_(False),), DISABLED_SETTINGS),
    ((Config.disable(),), DISABLED_SETTINGS),
    ((Config(max_iter=None, max_hints=2, constraint_hints=["sos1", "SOS1"], match_limit=1, ban_length=0),),
     (None, 2, [1, 1], 1, 0, False)),
], ids=["absent", "None", "True", "numpy True", "config", "False", "numpy False", "disable()", "config copied"])
def test_constraint_detection_argument(value, expected):
    result = settings(*value)
    assert type(result) is Config
    assert fields(result) == expected
    if value and type(value[0]) is Config:
        assert result is not value[0]


@pytest.mark.parametrize("value,type_name", [(1, "int"), (0, "int"), ("yes", "str"), (1.0, "float"),
                                             (Name.OneHot, "ConstraintHintName"), ([], "list")])
def test_constraint_detection_argument_refusals(value, type_name):
    with pytest.raises(builtins.TypeError) as info:
        settings(constraint_detection=value)
    e = info.value
    assert type(e) is builtins.TypeError
    assert str(e).startswith("argument 'constraint_detection': ")
    assert (f"Expected a `ConstraintDetectionConfig` or a `bool` for `constraint_detection`, but got `{type_name}`."
            "\n\nPossible fix: pass `ConstraintDetectionConfig(...)`, `True`, or `False` (`False` disables "
            "constraint hint detection).") in str(e)
