"""The class Expression: construction from Python values, the text form,
custom LaTeX, the shape queries, subscripting and application."""

import inspect

import pytest

import corvane._corvane as cv

from coded_errors import doc_url

E = cv.Expression


@pytest.mark.parametrize(
    "value, text",
    [
        (3, "Expression(3)"),
        (-2, "Expression(-2)"),
        (2.5, "Expression(2.5)"),
        (True, "Expression(1)"),
        (False, "Expression(0)"),
        ("a", 'Expression("a")'),
        ((1, "s", 2.5), 'Expression((1, "s", 2.5))'),
        ((1,), "Expression((1, ))"),
        ({2: 1, 1: 2}, "Expression({2: 1, 1: 2})"),
        ({}, "Expression({})"),
        (slice(1, None, 2), "Expression((1::2))"),
        (slice(None, 3), "Expression((:3))"),
        (E(E(7)), "Expression(7)"),
    ],
)
def test_construction_and_text(value, text):
    e = E(value)
    assert type(e) is E
    assert repr(e) == text
    assert str(e) == text


def test_the_class_has_the_text_signature_and_no_docstring_body():
    assert inspect.signature(E) == inspect.Signature(
        [inspect.Parameter("obj", inspect.Parameter.POSITIONAL_OR_KEYWORD)])
    assert E.__module__ == "corvane"
    assert E(obj=4).__repr__() == "Expression(4)"
    with pytest.raises(TypeError) as info:
        E()
    assert str(info.value) == "Expression() missing 1 required positional argument: 'obj'"
    with pytest.raises(TypeError):
        type("Sub", (E,), {})


@pytest.mark.parametrize(
    "value, code, start",
    [
        (object(), "E-TE0600", "Cannot interpret a value of type `object` as an expression."),
        (None, "E-TE0600", "Cannot interpret a value of type `NoneType` as an expression."),
        ([1, object()], "E-TE0600", "Cannot interpret a value of type `list` as an expression."),
        (slice(object()), "E-TE0600", "Cannot interpret a value of type `slice` as an expression."),
        (10**400, "E-TE0600", "Cannot interpret a value of type `int` as an expression."),
        ((1, 2, None), "E-TE0601",
         "Expected a tuple of expressions, but the element at position `2` (counting from 0) has type `NoneType`, "
         "which cannot be interpreted as an expression."),
        (lambda: 0, "E-TE0602",
         "A callable used as an expression must take at least one argument, but this one takes none."),
    ],
)
def test_constructor_argument_errors(value, code, start):
    with pytest.raises(TypeError) as info:
        E(value)
    err = info.value
    assert type(err) is TypeError
    assert not hasattr(err, "error_code")
    assert str(err).startswith(f"argument 'obj': error[{code}] {start}")


def test_not_an_expression_message_in_full():
    with pytest.raises(TypeError) as info:
        E(object())
    assert str(info.value).startswith(
        "argument 'obj': error[E-TE0600] Cannot interpret a value of type `object` as an expression.\n\n"
        "Possible fix: pass one of the following:\n  - a number\n  - a placeholder\n  - a decision variable\n"
        "  - a category label\n  - an expression\n  - a tuple/list/dict of expressions\n"
        "  - a callable building an expression\n\n"
        "If you passed a container, make sure every element is itself an expression.")


def test_with_latex_and_custom_latex():
    e = E(3)
    assert e.custom_latex is None
    a = e.with_latex(r"\alpha")
    assert a.custom_latex == r"\alpha"
    assert repr(a) == "Expression(3)"
    assert e.custom_latex is None  # the receiver is unchanged
    assert a.with_latex(None).custom_latex is None
    assert a.with_latex("B").custom_latex == "B"
    assert e.with_latex(latex="x").custom_latex == "x"
    with pytest.raises(TypeError) as info:
        e.with_latex(3)
    assert str(info.value).startswith("argument 'latex': ")
    with pytest.raises(TypeError):
        e.with_latex()


def test_shape_and_len_at():
    e = E([1, 2])
    assert repr(e.shape()) == "Expression(1, 2.shape())"
    assert e.shape().custom_latex is None
    assert e.shape("S").custom_latex == "S"
    assert e.shape(latex="S").custom_latex == "S"
    assert repr(e.len_at(0)) == "Expression(1, 2.len_at(0))"
    assert e.len_at(1, latex="M").custom_latex == "M"
    assert repr(e.len_at(True)) == "Expression(1, 2.len_at(1))"
    with pytest.raises(OverflowError):
        e.len_at(-1)
    with pytest.raises(TypeError) as info:
        e.len_at("a")
    assert str(info.value).startswith("argument 'axis': ")
    with pytest.raises(TypeError):
        e.len_at(0, "M")  # latex is keyword-only
    with pytest.raises(TypeError) as info:
        e.shape(latex=1)
    assert str(info.value).startswith("argument 'latex': ")


# The receiver is a lambda's parameter, so that it prints as its name.
@pytest.mark.parametrize(
    "build, text",
    [
        (lambda e: e[1], "e[1]"),
        (lambda e: e[1, 2], "e[1, 2]"),
        (lambda e: e[[1, 2]], "e[1, 2]"),
        (lambda e: e[()], "e[]"),
        (lambda e: e[1:3], "e[1:3]"),
        (lambda e: e[::], "e[(:)]"),
        (lambda e: e[:, 1], "e[(:), 1]"),
        (lambda e: e[range(2)], "e[0, 1]"),
        (lambda e: e[E(2)], "e[2]"),
        (lambda e: e(1, 2), "e(1)(2)"),
        (lambda e: e(1)(2), "e(1)(2)"),
        (lambda e: e(), "e"),
        (lambda e: e.shape(), "e.shape()"),
        (lambda e: e.len_at(2), "e.len_at(2)"),
    ],
)
def test_subscripts_and_application(build, text):
    assert repr(E(build)) == f"Expression(lambda e: {text})"


def test_subscript_and_call_errors_pass_unchanged():
    e = E(1)
    with pytest.raises(TypeError) as info:
        e["ab"]
    assert str(info.value) == "Can't extract `str` to `Vec`"
    for bad in (lambda: e[object()], lambda: e[1, object()], lambda: e(1, object())):
        with pytest.raises(TypeError) as info:
            bad()
        assert info.value.error_code == "E-TE0600"
        assert info.value.doc_url == doc_url("E-TE0600")
        assert str(info.value).startswith("error[E-TE0600] Cannot interpret a value of type `object`")
    with pytest.raises(TypeError, match="unexpected keyword argument 'k'"):
        e(k=1)


def test_values_are_never_changed():
    e = E([1, 2])
    before = repr(e)
    e[0], e(1), e.shape(), e.len_at(0), e.with_latex("x")
    assert repr(e) == before
    assert e.custom_latex is None
