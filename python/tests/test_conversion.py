"""The conversion of Python values into expressions: the order of the
tests, the nodes each value becomes, callables, NumPy values, the errors,
and containers nested far deeper than the C stack would allow by
recursion."""

import functools
import inspect

import numpy as np
import pytest

import corvane._corvane as cv

E = cv.Expression


def error_text(value):
    """The message of the conversion error, without the argument prefix."""
    with pytest.raises(TypeError) as info:
        E(value)
    text = str(info.value)
    assert text.startswith("argument 'obj': ")
    return text[len("argument 'obj': "):]


@pytest.mark.parametrize(
    "value, text",
    [
        (True, "1"),
        (False, "0"),
        (2**63, "9223372036854776000"),
        (-(2**63), "-9223372036854775808"),
        (float("nan"), "NaN"),
        ("ab", '"ab"'),
        (b"ab", "97, 98"),
        (range(3), "0, 1, 2"),
        ([], ""),
        ((E(1), "s", 2.5), '(1, "s", 2.5)'),
        ({"k": [1]}, '{"k": 1}'),
        ({1: 2, 1.0: 3}, "{1: 3}"),
        (slice(None, 3), "(:3)"),
        (slice(1, 2, 3), "1:2:3"),
        (np.int64(2), "2"),
        (np.float64(2.5), "2.5"),
        (np.array(4), "4"),
        (np.array([1.0, 2.0]), "1, 2"),
        # A one-element array stays a list, never the scalar it also converts to.
        (np.array([3.0]), "3"),
        (np.array([[1, 2], [3, 4]]), "1, 2, 3, 4"),
    ],
)
def test_values_and_their_nodes(value, text):
    assert repr(E(value)) == f"Expression({text})"


def test_lists_and_arrays_keep_their_nesting():
    # The printer shows a list without brackets; the nesting shows in the
    # subscripts a lambda parameter receives.
    assert repr(E([[1, 2], [3, 4]])) == repr(E(np.array([[1, 2], [3, 4]])))
    assert repr(E([np.array([1.0]), 2])) == "Expression(1, 2)"


@pytest.mark.parametrize(
    "value, start",
    [
        ((E(1), object()), "error[E-TE0601] Expected a tuple of expressions, but the element at position `1` "
                           "(counting from 0) has type `object`, which cannot be interpreted as an expression."),
        (((1, (2, None)),), "error[E-TE0601] Expected a tuple of expressions, but the element at position `0` "
                            "(counting from 0) has type `tuple`"),
        ([1, object()], "error[E-TE0600] Cannot interpret a value of type `list` as an expression."),
        ({1: object()}, "error[E-TE0600] Cannot interpret a value of type `object` as an expression."),
        ({object(): 1}, "error[E-TE0600] Cannot interpret a value of type `object` as an expression."),
        (slice(object()), "error[E-TE0600] Cannot interpret a value of type `slice` as an expression."),
        (None, "error[E-TE0600] Cannot interpret a value of type `NoneType` as an expression."),
        (1 + 2j, "error[E-TE0600] Cannot interpret a value of type `complex` as an expression."),
        (np.complex128(1), "error[E-TE0600] Cannot interpret a value of type `complex128` as an expression."),
        (10**400, "error[E-TE0600] Cannot interpret a value of type `int` as an expression."),
        (lambda: 1, "error[E-TE0602] A callable used as an expression must take at least one argument, "
                    "but this one takes none.\n\nPossible fix: add index parameters (e.g. `lambda i: ...`)."),
    ],
)
def test_conversion_errors(value, start):
    assert error_text(value).startswith(start)


def test_tuple_error_message_in_full():
    assert error_text((1, 2, None)).startswith(
        "error[E-TE0601] Expected a tuple of expressions, but the element at position `2` (counting from 0) has "
        "type `NoneType`, which cannot be interpreted as an expression.\n\nPossible fix: make every element of the "
        "tuple a number, a placeholder, a decision variable, or an expression.")


def test_a_callable_is_called_once_with_fresh_variables():
    calls = []

    def f(i, j):
        calls.append((i, j))
        return i * j + 1

    assert repr(E(f)) == "Expression(lambda (i, j): i * j + 1)"
    assert len(calls) == 1
    i, j = calls[0]
    assert type(i) is E and type(j) is E
    assert repr(i).startswith("Expression(i_") and repr(j).startswith("Expression(j_")
    E(f)
    assert repr(calls[1][0]) != repr(i)  # every conversion draws new names

    seen = []
    assert repr(E(lambda i: seen.append(i) or i + 1)) == "Expression(lambda i: i + 1)"
    assert len(seen) == 1


def test_parameters_of_every_kind_count():
    calls = []

    def variadic(*args):
        calls.append(args)
        return args[0]

    assert repr(E(variadic)) == "Expression(lambda args: args)"
    assert len(calls[0]) == 1
    # Every parameter counts, so a keyword-only one is handed a positional
    # argument and Python refuses the call.
    def keyword_only(i, *, j):
        return i

    with pytest.raises(TypeError, match="takes 1 positional argument but 2 were given"):
        E(keyword_only)
    assert repr(E(lambda i, j=0: i)) == "Expression(lambda (i, j): i)"


def _wrapped(f):
    @functools.wraps(f)
    def wrapper(*args):
        return f(*args)
    return wrapper


def _with_signature_of(f, other):
    f.__signature__ = inspect.signature(other)
    return f


class _CallableObject:
    def __call__(self, z):
        return z + 1

    def method(self, w):
        return w + 1


@pytest.mark.parametrize(
    "callable_, text",
    [
        (lambda i, /, j=2: i, "lambda (i, j): i"),
        (lambda i, *rest: i, "lambda (i, rest): i"),
        # What the signature says wins over the code: a wrapper reports the
        # function it wraps, and an explicit signature is taken as given.
        (_wrapped(lambda k: k + 1), "lambda k: k + 1"),
        (_with_signature_of(lambda q: q + 1, lambda r: 0), "lambda r: r + 1"),
        (functools.partial(lambda a, b: b + 1, 0), "lambda b: b + 1"),
        (_CallableObject(), "lambda z: z + 1"),
        (_CallableObject().method, "lambda w: w + 1"),
    ],
)
def test_parameter_names_are_the_signatures(callable_, text):
    assert repr(E(callable_)) == f"Expression({text})"


def test_the_callables_own_errors_pass_unchanged():
    class Boom(Exception):
        pass

    def boom(i):
        raise Boom("no")

    with pytest.raises(Boom):
        E(boom)
    # Inside a list or a slice the failure makes that reading fail.
    assert error_text([boom]).startswith("error[E-TE0600] Cannot interpret a value of type `list`")
    assert error_text(slice(boom)).startswith("error[E-TE0600] Cannot interpret a value of type `slice`")
    with pytest.raises(Boom):
        E({1: boom})
    assert error_text(lambda i: None).startswith("error[E-TE0600] Cannot interpret a value of type `NoneType`")


def test_sequences_and_dictionaries_come_before_callables():
    class CallableList(list):
        def __call__(self, i):
            return i

    class CallableDict(dict):
        def __call__(self, i):
            return i

    assert repr(E(CallableList([1, 2]))) == "Expression(1, 2)"
    assert repr(E(CallableDict({1: 2}))) == "Expression({1: 2})"

    class NotASequence:
        def __call__(self, i):
            return i

    assert repr(E(NotASequence())) == "Expression(lambda i: i)"


def test_a_dictionary_changed_by_its_own_entries_stops_the_conversion():
    d = {1: 0, 2: 0}

    def grow(i):
        d[3] = 0
        return i

    d[1] = grow
    with pytest.raises(RuntimeError, match="dictionary changed size during iteration"):
        E(d)

    d = {1: 0, 2: 0}

    def swap(i):
        del d[2]
        d[4] = 0
        return i

    d[1] = swap
    with pytest.raises(RuntimeError, match="dictionary keys changed during iteration"):
        E(d)


DEPTH = 100_000


@pytest.mark.parametrize(
    "wrap, head",
    [
        (lambda v: [v], "Expression(1)"),
        (lambda v: (v,), "Expression(((((("),
        (lambda v: {1: v}, "Expression({1: {1: "),
        (lambda v: slice(v, None), "Expression(((("),
    ],
)
def test_deeply_nested_containers_convert(wrap, head):
    value = 1
    for _ in range(DEPTH):
        value = wrap(value)
    assert repr(E(value)).startswith(head)


def test_a_deep_container_with_a_bad_leaf_fails_cleanly():
    value = object()
    for _ in range(DEPTH):
        value = [value]
    assert error_text(value).startswith("error[E-TE0600] Cannot interpret a value of type `list`")
    value = (object(),)
    for _ in range(DEPTH):
        value = (value,)
    assert error_text(value).startswith(
        "error[E-TE0601] Expected a tuple of expressions, but the element at position `0` (counting from 0) has "
        "type `tuple`")


# Every body makes its own problem, so that it can run again in one process.


def test_inferred_types_of_python_values():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=10)
    b = p.BinaryVar("b")
    L = p.CategoryLabel("L")
    ne = p.NamedExpr("ne", x * 2)
    cases = [
        (-1, "int"), (0, "binary"), (1, "binary"), (2, "natural"), (2.5, "float"), (True, "binary"),
        ("a", 'Literal["a"]'), (np.int64(2), "natural"), (np.float64(2.5), "float"), (2**63, "float"),
        ([1, 2, 3], "Array[3; natural]"), ([[1, 2], [3, 4]], "Array[2, 2; natural]"),
        (np.array([[1, 2], [3, 4]]), "Array[2, 2; natural]"), ((1, 2.0), "Tuple[binary, float]"),
        ({1: 2.0, 2: 3.0}, "PartialDict[natural; float]"), ([b, 2], "Array[2; natural!]"),
        (x, "float!"), (ne, "float!"), (L, 'Set[CategoryLabel("L")]'), (x <= 1, "Comparison[float!, float!]"),
    ]
    assert [(v, str(p.infer(v))) for v, _ in cases] == cases


@pytest.mark.parametrize(
    "value, code, text",
    [
        ([], "E-TE0007", "Could not infer the element type of an empty list.\n\n"
                         "Possible fix: annotate the expected type or use a non-empty list."),
        ({}, "E-TE0008", "Could not infer the key/value types of an empty dict."),
        ([1, "a"], "E-TE0009", "Elements of the list "),
    ],
)
def test_inference_failures_of_python_values(value, code, text):
    p = cv.Problem("p")
    with pytest.raises(cv.TypeError) as info:
        p.infer(value)
    assert info.value.error_code == code
    assert text in str(info.value)


def test_nodes_are_located_where_they_are_built():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=10)
    line = test_nodes_are_located_where_they_are_built.__code__.co_firstlineno
    bad = E([x, "a"])  # built four lines below the def
    with pytest.raises(cv.TypeError) as info:
        p.infer(bad)
    assert f'line {line + 4}, col ' in str(info.value)
    with pytest.raises(cv.TypeError) as info:
        p.infer([x, "a"])  # a Python value is located at the call that converts it
    assert f'line {line + 9}, col ' in str(info.value)


def test_a_container_that_holds_itself_is_refused():
    a = [1]
    a.append(a)
    assert error_text(a).startswith("error[E-TE0600] Cannot interpret a value of type `list` as an expression.")
    d = {}
    d[1] = d
    assert error_text(d).startswith("error[E-TE0600] Cannot interpret a value of type `dict` as an expression.")

    def itself(i):
        return itself

    assert error_text(itself).startswith("error[E-TE0600] Cannot interpret a value of type `function`")
    # The same object twice side by side is no cycle.
    b = [1, 2]
    assert repr(E([b, b])) == "Expression(1, 2, 1, 2)"


def test_with_latex_keeps_the_span_and_new_nodes_take_the_callers():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=10)
    line = test_with_latex_keeps_the_span_and_new_nodes_take_the_callers.__code__.co_firstlineno
    bad = E([x, "a"])  # line + 4
    marked = bad.with_latex("N")  # line + 5
    with pytest.raises(cv.TypeError) as info:
        p.infer(marked)
    assert f"line {line + 4}, col " in str(info.value) and f"line {line + 5}, col " not in str(info.value)
    picked = bad[0]  # line + 9
    with pytest.raises(cv.TypeError) as info:
        p.infer(picked)
    assert f"line {line + 9}, col " in str(info.value) and f"line {line + 4}, col " in str(info.value)


def test_numpy_booleans_are_the_integers_one_and_zero_under_any_warning_filter():
    import warnings

    p = cv.Problem("p")
    for action in ("error", "ignore"):
        with warnings.catch_warnings():
            warnings.simplefilter(action)
            cases = [(np.True_, "1", "binary"), (np.False_, "0", "binary"), ([np.True_, 2], "1, 2", "Array[2; natural]")]
            for value, text, inferred in cases:
                assert repr(E(value)) == f"Expression({text})", action
                assert str(p.infer(value)) == inferred, action
            assert cv.is_same(np.True_, True) and not cv.is_same(np.True_, 1.0)
    with warnings.catch_warnings(record=True) as seen:
        warnings.simplefilter("always")
        E(np.True_)
    assert seen == []
