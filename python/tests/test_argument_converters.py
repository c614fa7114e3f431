"""The converters of arguments that are not plain expressions: `axis`,
the `shape` of decision variables and of placeholders, and `dtype`."""

import pytest

import corvane._corvane as cv

AXIS_ERROR = ("argument 'axis': error[E-TE0603] An `axis` must be a non-negative integer or a tuple/list of "
              "non-negative integers, but got `{}`.\n\nPossible fix: count axes from 0 (negative axes are not "
              "supported).")


@pytest.mark.parametrize(
    "axis, text",
    [(2, "e.sum(2)"), ((0, 1), "e.sum(0, 1)"), ([1, 0], "e.sum(1, 0)"), ([], "e.sum()"), (True, "e.sum(1)"),
     (range(2), "e.sum(0, 1)")],
)
def test_axes(axis, text):
    assert repr(cv.Expression(lambda e: e.sum(axis=axis))) == f"Expression(lambda e: {text})"


@pytest.mark.parametrize(
    "axis, shown",
    [(-1, "-1"), (1.5, "1.5"), ("0", "'0'"), ([0, -1], "[0, -1]"), ([0, "1"], "[0, '1']"),
     ("a" * 100, "'" + "a" * 76 + "...")],
)
def test_invalid_axes(axis, shown):
    with pytest.raises(TypeError) as info:
        cv.Expression([1]).sum(axis=axis)
    assert not hasattr(info.value, "error_code")
    assert str(info.value).startswith(AXIS_ERROR.format(shown))


def test_the_short_text_of_an_unrepresentable_value():
    class NoRepr:
        def __repr__(self):
            raise ValueError("no")

    with pytest.raises(TypeError) as info:
        cv.Expression([1]).sum(axis=NoRepr())
    assert str(info.value).startswith(AXIS_ERROR.format("<unrepresentable>"))


def test_decision_variable_shapes():
    p = cv.Problem("p")
    cases = [(3, "3"), ((2, 4), "2, 4"), ([], ""), (cv.Expression(3), "3"), (True, "1")]
    for k, (shape, text) in enumerate(cases):
        assert repr(p.BinaryVar(f"b{k}", shape=shape)).startswith(f'DecisionVariable(name="b{k}", kind=BINARY, '
                                                                  f'shape={text}, ')
    for shape, message in [("3", "argument 'shape': Can't extract `str` to `Vec`"),
                           (2.5, "argument 'shape': 'float' object cannot be cast as 'Sequence'"),
                           ([1, object()], "argument 'shape': error[E-TE0600] Cannot interpret a value of type "
                                           "`object` as an expression.")]:
        with pytest.raises(TypeError) as info:
            p.BinaryVar("bad", shape=shape)
        assert str(info.value).startswith(message)
    assert "bad" not in repr(p.decision_vars)


def test_placeholder_dtypes():
    np = pytest.importorskip("numpy")
    p = cv.Problem("p")
    N = p.Length("N")
    L = p.CategoryLabel("L")
    cases = [
        (int, "Scalar(Integer)"), (float, "Scalar(Float)"), (bool, "Scalar(Binary)"),
        (cv.DataType.NATURAL, "Scalar(Natural)"), (np.uint8, "Scalar(Natural)"), (np.dtype("int64"), "Scalar(Integer)"),
        ((int, float), "Tuple([Scalar(Integer), Scalar(Float)])"),
        (tuple[int, float], "Tuple([Scalar(Integer), Scalar(Float)])"),
        ((int, (bool, L)), 'Tuple([Scalar(Integer), Tuple([Scalar(Binary), CategoryLabel("L")])])'),
        (L, 'CategoryLabel("L")'), (N, "RangeNat(StaticNaturalExpression("), (5, "RangeNat(StaticNaturalExpression("),
    ]
    for k, (dtype, text) in enumerate(cases):
        assert repr(p.Placeholder(f"q{k}", dtype=dtype)).startswith(f"Placeholder(name=q{k}, ndim=0, dtype={text}")


@pytest.mark.parametrize(
    "dtype, start",
    [
        (None, "`None` of type `NoneType` is not a valid placeholder data type.\n\nPossible fix: use one of the "
               "following:\n  - `corvane.DataType`\n  - a Python or NumPy scalar type such as `int` or `float`\n"
               "  - a `CategoryLabel`\n  - a tuple of these\n  - an expression for a natural number"),
        (object, "`<class 'object'>` of type `type` is not a valid placeholder data type."),
        ((int, None), "`None` of type `NoneType` is not a valid placeholder data type."),
    ],
)
def test_invalid_placeholder_dtypes(dtype, start):
    p = cv.Problem("p")
    with pytest.raises(TypeError) as info:
        p.Placeholder("q", dtype=dtype)
    assert str(info.value).startswith("argument 'dtype': error[E-TE0608] " + start)
    assert "q" not in p.placeholders


def test_placeholder_shapes():
    p = cv.Problem("p")
    N = p.Length("N")
    cases = [([None, 3], "ndim=2, shape=[:, 3]"), (3, "ndim=1, shape=[3]"), (N, "ndim=1, shape=[N]"),
             ((N, None), "ndim=2, shape=[N, :]"), ([], "ndim=0, shape=[]")]
    for k, (shape, text) in enumerate(cases):
        assert repr(p.Float(f"s{k}", shape=shape)).startswith(f"Placeholder(name=s{k}, {text}, ")
    x = p.BinaryVar("x")
    for shape, message in [("3", "Can't extract `str` to `Vec`"),
                           (2.5, "'float' object cannot be cast as 'Sequence'"),
                           (x, "'corvane.DecisionVar' object cannot be cast as 'Sequence'"),
                           ([1, object()], "error[E-TE0600] Cannot interpret a value of type `object`")]:
        with pytest.raises(TypeError) as info:
            p.Float("bad", shape=shape)
        assert str(info.value).startswith("argument 'shape': " + message)
