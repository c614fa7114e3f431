"""The notebook display of expressions and types: `_repr_latex_` returns one
display formula, "$$" + the LaTeX + "$$"."""

import pytest

import corvane._corvane as cv
from leakcheck import native_bytes_in_use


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
    # On a map summed over, it names the map's variable, written as given.
    summed = cv.sum(cv.map(lambda r: x[r], 3).with_latex(r"\alpha"))
    assert summed._repr_latex_() == r"$$\sum _{\alpha=0}^{3-1}{{x}_{\alpha}}$$"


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


def test_constraints():
    p, N, x, a, b, _ = fixture()
    y = p.BinaryVar("y", shape=[3])
    X = p.BinaryVar("X", shape=[N, p.Natural("M")])
    S = p.Float("S", shape=[N])
    cases = [
        (p.Constraint("c1", a + b == 1), r"$$\text{c1}\colon \quad a+b=1$$"),
        (p.Constraint("c1", a + b <= 1), r"$$\text{c1}\colon \quad a+b\leq 1$$"),
        (p.Constraint("c1", a + b >= 1), r"$$\text{c1}\colon \quad a+b\geq 1$$"),
        (p.Constraint("c_1&", a + b == 1), r"$$\text{c\_{}1\&}\colon \quad a+b=1$$"),
        (p.Constraint("c", lambda i: y[i] <= 1, domain=3),
         r"$$\text{c}\colon \quad {y}_{i}\leq 1\quad \forall i\;\text{s.t.}\;i\in \left\{0,\ldots ,3-1\right\}$$"),
        # N is natural by the set style of its reference, with no name table.
        (p.Constraint("c", lambda i: x[i] <= 1, domain=N),
         r"$$\text{c}\colon \quad {x}_{i}\leq 1\quad \forall i\;\text{s.t.}\;i\in \left\{0,\ldots ,N-1\right\}$$"),
        # Element-wise comparisons become families over fresh index names; the
        # per-axis memberships of the declared shape are index ranges, the
        # axis lengths being naturals.
        (p.Constraint("e", x <= 1),
         r"$$\text{e}\colon \quad {x}_{i}\leq 1\quad \forall i\;\text{s.t.}\;i\in \left\{0,\ldots ,N-1\right\}$$"),
        (p.Constraint("m", X >= 0),
         r"$$\text{m}\colon \quad {X}_{i,j}\geq 0\quad \forall \left(i,j\right)\;\text{s.t.}\;"
         r"i\in \left\{0,\ldots ,N-1\right\},j\in \left\{0,\ldots ,M-1\right\}$$"),
        (p.Constraint("s", x == S),
         r"$$\text{s}\colon \quad {x}_{i}={S}_{i}\quad \forall i\;\text{s.t.}\;i\in \left\{0,\ldots ,N-1\right\}$$"),
        # Hostile characters are escaped in the name only.
        (p.Constraint("a\\b{c}$%#&_^~", a <= 1),
         r"$$\text{a\textbackslash{}b\{c\}\$\%\#\&\_{}\^{}\~{}}\colon \quad a\leq 1$$"),
    ]
    for constraint, text in cases:
        assert constraint._repr_latex_() == text
    # Nonces never show: the same constraint renders to the same bytes twice.
    c = p.Constraint("c", lambda i: x[i] <= 1, domain=N)
    assert c._repr_latex_() == c._repr_latex_()
    assert cv.Constraint._repr_latex_.__text_signature__ == "($self)"
    with pytest.raises(TypeError):
        c._repr_latex_(0)


def fresh():
    p = cv.Problem("p")
    return p, p.Natural("N"), p.Natural("M")


def test_decision_variables():
    rows = [
        (lambda p, N, M: p.BinaryVar("x"), r"$$x\in \left\{0,1\right\},\quad 0\text{-dim binary variable}$$"),
        (lambda p, N, M: p.BinaryVar("x", latex=r"\xi"),
         r"$$\xi\in \left\{0,1\right\},\quad 0\text{-dim binary variable}$$"),
        (lambda p, N, M: p.BinaryVar("x_1"), r"$$x\_{}1\in \left\{0,1\right\},\quad 0\text{-dim binary variable}$$"),
        (lambda p, N, M: p.IntegerVar("x", lower_bound=0, upper_bound=10),
         r"$$x\in \mathbb{Z},0\leq x\leq 10,\quad 0\text{-dim integer variable}$$"),
        (lambda p, N, M: p.IntegerVar("x", lower_bound=0, upper_bound=10, description="d"),
         r"$$x\in \mathbb{Z},0\leq x\leq 10,\quad 0\text{-dim integer variable},\text{d}$$"),
        # Descriptions are written as given.
        (lambda p, N, M: p.IntegerVar("x", lower_bound=0, upper_bound=10, description="a_b & c"),
         r"$$x\in \mathbb{Z},0\leq x\leq 10,\quad 0\text{-dim integer variable},\text{a_b & c}$$"),
        (lambda p, N, M: p.SemiContinuousVar("s", lower_bound=0, upper_bound=5),
         r"$$s\in {\mathbb{R}}_{\geq 0},0\leq s\leq 5,\quad 0\text{-dim semi-continuous variable}$$"),
        (lambda p, N, M: p.SemiIntegerVar("s", lower_bound=0, upper_bound=5),
         r"$$s\in \mathbb{N},0\leq s\leq 5,\quad 0\text{-dim semi-integer variable}$$"),
        (lambda p, N, M: p.IntegerVar("v", shape=[N, M], lower_bound=0, upper_bound=p.Float("U", shape=[N, M])),
         r"$$v\in \mathbb{Z},0\leq {v}_{i,j}\leq {U}_{i,j},\quad 2\text{-dim integer variable}$$"),
        (lambda p, N, M: p.IntegerVar("v", shape=[N, M], lower_bound=lambda r, s: r + s, upper_bound=10),
         r"$$v\in \mathbb{Z},r+s\leq {v}_{r,s}\leq 10,\quad 2\text{-dim integer variable}$$"),
        # The seventh default index name is i_1, written as text.
        (lambda p, N, M: p.ContinuousVar("w", shape=[N] * 7, lower_bound=0, upper_bound=1),
         r"$$w\in \mathbb{R},0\leq {w}_{i,j,k,l,m,n,i\_{}1}\leq 1,\quad 7\text{-dim continuous variable}$$"),
    ]
    for make, text in rows:
        assert make(*fresh())._repr_latex_() == text
    assert cv.DecisionVar._repr_latex_.__text_signature__ == "($self)"


def test_placeholders():
    rows = [
        (lambda p, N, M: p.Float("c"), r"$$c\in \mathbb{R}$$"),
        (lambda p, N, M: p.Float("c", description="$x$ data"), r"$$c\in \mathbb{R},\text{$x$ data}$$"),
        (lambda p, N, M: p.Float("c", latex=r"\gamma"), r"$$\gamma\in \mathbb{R}$$"),
        (lambda p, N, M: p.Float("A", ndim=2),
         r"$$A,2\text{-dimensional array of placeholders with elements in }\mathbb{R}$$"),
        (lambda p, N, M: N, r"$$N\in \mathbb{N}$$"),
    ]
    for make, text in rows:
        assert make(*fresh())._repr_latex_() == text
    assert cv.Placeholder._repr_latex_.__text_signature__ == "($self)"


def test_named_expression_of_a_sum():
    p, N, _ = fresh()
    x = p.BinaryVar("x", shape=[N])
    total = p.NamedExpr("total", cv.sum(N, lambda i: x[i]), description="sum")
    assert total._repr_latex_() == r"$$total = \sum _{i=0}^{N-1}{{x}_{i}}\text{sum}$$"
    t = p.NamedExpr("t", cv.sum(N, lambda i: x[i]), latex="T")
    assert t._repr_latex_() == r"$$T = \sum _{i=0}^{N-1}{{x}_{i}}$$"


def test_small_problems():
    header = "$$\\begin{array}{rl}\n"
    footer = "\\end{array}\n$$"
    assert cv.Problem("p")._repr_latex_() == (
        header + r"\text{Problem}\colon &\text{p}\\\displaystyle \min &\displaystyle 0" + footer)
    assert cv.Problem("a_b & c", description="x_1 is $x$")._repr_latex_() == (
        header + r"\text{Problem}\colon &\text{a\_{}b \& c}\\&\text{x_1 is $x$}\\\displaystyle \min &\displaystyle 0"
        + footer)
    hostile = cv.Problem("a\\b{c}$%#&_^~é")._repr_latex_()
    assert hostile.startswith(header + r"\text{Problem}\colon &\text{a\textbackslash{}b\{c\}\$\%\#\&\_{}\^{}\~{}é}\\")


def knapsack():
    """N is natural by its own set style and by the name table."""
    p = cv.Problem("knapsack", sense=cv.ProblemSense.MAXIMIZE)
    N = p.Natural("N")
    w = p.Float("w", shape=[N])
    x = p.BinaryVar("x", shape=[N])
    p += p.Constraint("cap", cv.sum(N, lambda i: w[i] * x[i]) <= 10)
    p.objective = cv.sum(N, lambda i: x[i])
    return p


def labelled_problem():
    q = cv.Problem("q")
    q.Float("B")
    a = q.Float("a")
    q.CategoryLabel("L", description="colours")
    q.NamedExpr("e", 2 * a)
    return q


def test_knapsack():
    p = knapsack()
    expected = (
        "$$\\begin{array}{rl}\n"
        r"\text{Problem}\colon &\text{knapsack}\\\displaystyle \max &\displaystyle \sum _{i=0}^{N-1}{{x}_{i}}\\&\\"
        r"\text{s.t.}&\\&\begin{aligned}" "\n"
        r"\text{cap}&\quad \displaystyle \sum _{i=0}^{N-1}{{w}_{i}\cdot {x}_{i}}\leq 10\end{aligned}" "\n"
        r"\\&\\\text{where}&\\&\text{Decision Variables:}\\&\qquad \begin{alignedat}{2}x&\in "
        r"\mathop{\mathrm{Array}}\left[N;\left\{0, 1\right\}\right]&\quad &1\text{-dim binary variable}\\"
        r"\end{alignedat}\\&\\&\text{Placeholders:}\\&\qquad \begin{alignedat}{2}N&\in \mathbb{N}&\quad "
        r"&\text{A scalar placeholder in }\mathbb{N}\\w&\in \mathop{\mathrm{Array}}\left[N;\mathbb{R}\right]&\quad "
        r"&1\text{-dimensional array of placeholders with elements in }\mathbb{R}\\\end{alignedat}\end{array}" "\n"
        "$$")
    assert p._repr_latex_() == expected
    # Nonces never show.
    assert p._repr_latex_() == expected


def test_problem_with_labels_and_named_expressions():
    q = labelled_problem()
    expected = (
        "$$\\begin{array}{rl}\n"
        r"\text{Problem}\colon &\text{q}\\\displaystyle \min &\displaystyle 0\\&\\\text{where}&\\&\\"
        r"&\text{Placeholders:}\\&\qquad \begin{alignedat}{2}a&\in \mathbb{R}&\quad &\text{A scalar placeholder in }"
        r"\mathbb{R}\\B&\in \mathbb{R}&\quad &\text{A scalar placeholder in }\mathbb{R}\\\end{alignedat}\\&\\"
        r"&\text{Category Labels:}\\&\qquad \begin{array}{rl}" "\n"
        r"L&\text{colours}\end{array}" "\n"
        r"\\&\\&\text{Named Expressions:}\\&\qquad \begin{alignedat}{2}e&=2\cdot a&\quad &\in \mathbb{R}\\"
        r"\end{alignedat}\end{array}" "\n"
        "$$")
    assert q._repr_latex_() == expected


def test_problem_orders_descriptions_and_marks():
    p = cv.Problem("p")
    a = p.ContinuousVar("a", lower_bound=0, upper_bound=1, description="first")
    p.ContinuousVar("B", lower_bound=0, upper_bound=1)
    p.Float("X")
    p.Float("x")
    p.CategoryLabel("C")
    p.NamedExpr("s", 2 * a, save_in_zelqa=True)
    p.NamedExpr("t", 3 * a, description="d")
    p += p.Constraint("a", a <= 1, description="lower case")
    p += p.Constraint("B", a >= 0)
    text = p._repr_latex_()
    # Constraints by bytes, items case-insensitively, equal lower cases by bytes.
    assert text.index(r"\text{B}&\quad") < text.index(r"\text{a}&\quad")
    assert r"\text{a}&\quad \displaystyle a\leq 1\\&\text{lower case}" in text
    assert text.index("a&\\in \\mathbb{R}") < text.index("B&\\in \\mathbb{R}")
    assert text.index("X&\\in") < text.index("x&\\in")
    # A described item that is not the last gets its description row and a blank row.
    assert r"&\quad &0\text{-dim continuous variable}\\&&&\text{first}\\&&&\\B&" in text
    assert r"&\qquad \begin{array}{rl}" "\n" r"C&\text{Category Label}\end{array}" in text
    assert r"s&=2\cdot a&\quad &\in \mathbb{R}\\&&&\text{\texttt{save\_{}in\_{}zelqa=True}}\\&&&\\" in text
    assert r"t&=3\cdot a&\quad &\in \mathbb{R},\text{d}\\\end{alignedat}" in text


def test_repr_latex_surface():
    with_latex = {"Expression", "NamedExpr", "Placeholder", "DecisionVar", "Constraint", "Problem", "Type"}
    for name in with_latex:
        assert getattr(cv, name)._repr_latex_.__text_signature__ == "($self)"
    assert not hasattr(cv.CategoryLabel, "_repr_latex_")
    with pytest.raises(TypeError, match="Type"):
        cv.Type._repr_latex_(object())
    with pytest.raises(TypeError):
        cv.Problem("p")._repr_latex_(1)


def test_family_domains_are_refined_by_declared_types():
    p, N, M = fresh()
    L = p.CategoryLabel("L")
    D = p.TotalDict("D", dtype=float, dict_keys=(L, N))
    P = p.PartialDict("P", dtype=float, dict_keys=(N, M))
    A = p.Float("A", ndim=1)
    X = p.BinaryVar("X", shape=[N, M])
    cases = [
        # Keys of a total dictionary by its key type: one membership per
        # position, the natural one an index range.
        (D <= 1, r"{D}_{i,j}\leq 1\quad \forall \left(i,j\right)\;\text{s.t.}\;i\in L,j\in \left\{0,\ldots ,N-1\right\}"),
        # A partial dictionary keeps its one membership; so does an array whose length comes from the data.
        (P <= 1, r"{P}_{i,j}\leq 1\quad \forall \left(i,j\right)\;\text{s.t.}\;\left\langle i,j\right\rangle \in "
                 r"\mathop{\mathtt{keys}}\left(P\right)"),
        (A <= 1, r"{A}_{i}\leq 1\quad \forall i\;\text{s.t.}\;i\in \mathop{\mathtt{indices}}\left(A\right)"),
        # Declared axes: one membership per axis.
        (X <= 1, r"{X}_{i,j}\leq 1\quad \forall \left(i,j\right)\;\text{s.t.}\;"
                 r"i\in \left\{0,\ldots ,N-1\right\},j\in \left\{0,\ldots ,M-1\right\}"),
    ]
    for expr, body in cases:
        assert p.Constraint("c", expr)._repr_latex_() == r"$$\text{c}\colon \quad " + body + "$$"


def subscript_chain(n):
    """A problem and x[0] + x[1] + ... + x[n-1], built as a Python loop builds it."""
    p = cv.Problem("p")
    N = p.Natural("N")
    x = p.BinaryVar("x", shape=[N])
    e = x[0]
    for i in range(1, n):
        e = e + x[i]
    return p, e


def test_deep_subscript_chain_in_a_problem():
    n = 100_000
    p, e = subscript_chain(n)
    assert e._repr_latex_() == "$$" + "+".join("{x}_{%d}" % i for i in range(n)) + "$$"
    p.objective = e
    assert r"\displaystyle {x}_{0}+{x}_{1}+" in p._repr_latex_()


@pytest.mark.no_refleak(reason="renders a long chain twice; too slow to repeat six times")
def test_rendering_and_dropping_a_long_chain_gives_its_memory_back():
    # The conversion's nodes, type facts and LaTeX trees are native and
    # invisible to tracemalloc: the allocator's bytes in use show what a
    # display keeps (the resident size also holds whatever free memory the
    # allocator keeps, which depends on what ran before in the process).
    # The first round fills the caches a display keeps for good; the second
    # must not grow what is in use by much.
    n = 100_000
    after = []
    for _ in range(2):
        p, e = subscript_chain(n)
        assert e._repr_latex_().endswith("+{x}_{%d}$$" % (n - 1))
        p.objective = e
        assert p._repr_latex_().startswith("$$\\begin{array}{rl}")
        del p, e
        after.append(native_bytes_in_use())
    assert after[1] <= after[0] * 1.10, after
