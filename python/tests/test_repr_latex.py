"""The notebook display of expressions and types: `_repr_latex_` returns one
display formula, "$$" + the LaTeX + "$$"."""

import pytest

import corvane._corvane as cv


def fixture():
    p = cv.Problem("p")
    N = p.Natural("N")
    x = p.BinaryVar("x", shape=[N])
    a, b, c = (p.ContinuousVar(name, lower_bound=0, upper_bound=1) for name in "abc")
    return p, N, x, a, b, c


def test_expressions():
    _, N, x, a, b, c = fixture()
    cases = [
        ((a + b) * c, r"$$\left(a+b\right)\cdot c$$"),
        (-(a + b), r"$$-\left(a+b\right)$$"),
        (-a * b, r"$$\left(-a\right)\cdot b$$"),
        (a * (b % c), r"$$a\cdot \left(b\bmod c\right)$$"),
        (a + b <= 1, r"$$a+b\leq 1$$"),
        (cv.sum(N, lambda i: x[i]), r"$$\sum _{i=0}^{N-1}{{x}_{i}}$$"),
        (cv.sum(3, lambda i: x[i]), r"$$\sum _{i=0}^{3-1}{{x}_{i}}$$"),
        (cv.sum(x, lambda t: t), r"$$\sum _{t\in x}{t}$$"),
        (cv.sum(x), r"$$\sum _{\vec{\imath }}{{{\left(x\right)}}_{\vec{\imath }}}$$"),
        (cv.sum(x, axis=0), r"$$x.\mathop{\mathtt{sum}}\left(\mathtt{axis}=\left[0\right]\right)$$"),
    ]
    for expr, text in cases:
        assert expr._repr_latex_() == text


def test_custom_latex_hides_the_expression():
    _, _, x, a, _, _ = fixture()
    e = (x[0] + a).with_latex(r"\Lambda")
    assert e._repr_latex_() == r"$$\Lambda$$"
    assert e.custom_latex == r"\Lambda"
    # Inside a larger expression the custom rendering stands for its node.
    assert (e * 2)._repr_latex_() == r"$$\Lambda\cdot 2$$"


def test_numbers_keep_their_shortest_digits():
    cases = [(0.5, "0.5"), (1e-7, "0.0000001"), (2.0**63, "9223372036854776000"), (-0.0, "-0")]
    for value, text in cases:
        assert cv.Expression(value)._repr_latex_() == "$$" + text + "$$"


def test_types():
    p, _, _, _, _, _ = fixture()
    p.BinaryVar("y")
    cases = [
        (p.type_of("x"), r"$$\mathop{\mathrm{Array}}\left[N;\left\{0, 1\right\}\right]$$"),
        (p.type_of("N"), r"$$\mathbb{N}$$"),
        (p.type_of("y"), r"$$\left\{0, 1\right\}$$"),
        (p.type_of("a"), r"$$\mathbb{R}$$"),
    ]
    for t, text in cases:
        assert t._repr_latex_() == text


def test_method_signatures():
    assert cv.Expression._repr_latex_.__text_signature__ == "($self)"
    assert cv.Type._repr_latex_.__text_signature__ == "($self)"
    with pytest.raises(TypeError):
        cv.Expression(1)._repr_latex_(0)


def test_deep_chain_renders():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=1)
    e = x
    for _ in range(100_000):
        e = e + x
    text = e._repr_latex_()
    assert text.startswith("$$x+x+") and text.endswith("+x$$")
    assert len(text) == 4 + 1 + 2 * 100_000


def test_named_expressions():
    p, _, _, a, b, _ = fixture()
    cases = [
        (p.NamedExpr("s_1", a + b), r"$$s\_{}1 = a+b$$"),
        (p.NamedExpr("t", a * b, latex=r"\tau", description="a_b & c"), r"$$\tau = a\cdot b\text{a_b & c}$$"),
    ]
    for ne, text in cases:
        assert ne._repr_latex_() == text
    assert cv.NamedExpr._repr_latex_.__text_signature__ == "($self)"
