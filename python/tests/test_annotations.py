"""Data types written in Python terms (DataType members, Python and NumPy classes, NumPy dtypes), as the
element types and key types of placeholder declarations read them, and element types read back."""

import numpy as np
import pytest

import corvane as cv

INTEGER, FLOAT, BINARY, NATURAL = cv.DataType.INTEGER, cv.DataType.FLOAT, cv.DataType.BINARY, cv.DataType.NATURAL

# A class a user's script defines under the name of a built-in: its module "__main__" is left out of
# its qualified name, so it reads as that built-in.
MainInt = type("int", (), {"__module__": "__main__"})
# A class of another module with a recognised bare name is not recognised.
OtherInt = type("int", (), {"__module__": "mymodule"})


class Unnamed(type):
    """A metaclass whose classes refuse to tell their module."""

    def __getattribute__(cls, name):
        if name == "__module__":
            raise RuntimeError("no module")
        return type.__getattribute__(cls, name)


@pytest.mark.parametrize("annotation, data_type", [
    (int, INTEGER), (np.int64, INTEGER), (np.dtype("int64"), INTEGER), (np.int8, INTEGER), (np.int32, INTEGER),
    (np.signedinteger, INTEGER), (np.integer, INTEGER), (MainInt, INTEGER),
    (np.uint8, NATURAL), (np.uint64, NATURAL), (np.dtype("uint16"), NATURAL), (np.unsignedinteger, NATURAL),
    (bool, BINARY),
    (float, FLOAT), (np.floating, FLOAT), (np.number, FLOAT), (np.inexact, FLOAT),
    (INTEGER, INTEGER), (FLOAT, FLOAT), (BINARY, BINARY), (NATURAL, NATURAL),
])
def test_recognised_data_types(annotation, data_type):
    p = cv.Problem("p")
    x = p.Placeholder("x", dtype=annotation)
    assert type(x.dtype) is cv.DataType and x.dtype == data_type


@pytest.mark.parametrize("annotation, text", [
    # NumPy's float64 and bool_ are not among the names.
    (np.float64, "`<class 'numpy.float64'>` of type `type`"),
    (np.dtype("float64"), "`dtype('float64')` of type `dtype[float64]`"),
    (np.bool_, "`<class 'numpy.bool_'>` of type `type`"),
    (OtherInt, "`<class 'mymodule.int'>` of type `type`"),
    (Unnamed("U", (), {}), None),
])
def test_unrecognised_classes(annotation, text):
    p = cv.Problem("p")
    with pytest.raises(TypeError) as e:
        p.Placeholder("x", dtype=annotation)
    message = str(e.value)
    assert message.startswith("argument 'dtype': error[E-TE0608] ")
    assert "is not a valid placeholder data type." in message
    if text is not None:
        assert message.startswith(f"argument 'dtype': error[E-TE0608] {text} is not a valid placeholder data type.")


def test_a_text_is_no_data_type():
    # "int" is not a class: it is read as a bound, which is no natural.
    p = cv.Problem("p")
    with pytest.raises(cv.TypeError) as e:
        p.Placeholder("x", dtype="int")
    assert e.value.error_code == "E-TE0004"


@pytest.mark.parametrize("keys, text", [
    (int, "integer"), (np.int64, "integer"), (np.dtype("int64"), "integer"), (MainInt, "integer"),
    (np.uint8, "natural"), (bool, "binary"), (BINARY, "binary"), (str, "String"),
])
def test_key_kinds(keys, text):
    p = cv.Problem("p")
    d = p.PartialDict("d", dtype=float, dict_keys=keys)
    assert f"dict_keys={text}, " in repr(d)


@pytest.mark.parametrize("keys", [float, np.floating, FLOAT])
def test_float_is_no_key_kind(keys):
    # Not a key kind: the expression conversion decides, and it refuses.
    p = cv.Problem("p")
    with pytest.raises(TypeError) as e:
        p.PartialDict("d", dtype=float, dict_keys=keys)
    assert str(e.value).startswith("argument 'dict_keys': ")


def test_element_types_read_back():
    p = cv.Problem("p")
    N = p.Length("N")
    L = p.CategoryLabel("L")
    x = p.Placeholder("x", dtype=(np.int64, (bool, L), N), ndim=1)
    integer, (binary, label), bound = x.dtype
    assert (integer, binary) == (INTEGER, BINARY)
    assert type(label) is cv.CategoryLabel and repr(label) == 'CategoryLabel(name="L")'
    assert type(bound) is cv.Expression and cv.is_same(bound, cv.Expression(N))
    # Nested tuples read back level by level; nested beyond Python's recursion limit they are refused with
    # RecursionError rather than a crash.
    def nested(depth):
        annotation = int
        for _ in range(depth):
            annotation = (annotation,)
        return annotation

    y = p.Placeholder("y", dtype=nested(200))
    level = y.dtype
    for _ in range(200):
        assert type(level) is tuple and len(level) == 1
        level = level[0]
    assert level == INTEGER
    with pytest.raises(RecursionError):
        p.Placeholder("z", dtype=nested(100_000))
