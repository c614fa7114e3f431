"""Memberships over natural numbers written as index ranges: the engine marks a
membership whose set is known to be a natural as an index range, and every
other display keeps its bytes, with or without the engine. The same texts at
1 and 15 engine threads, each count in fresh processes."""

import json
import os
import resource
import subprocess
import sys

import pytest

import corvane._corvane as cv
import testing_module
from sizes import size

testing = testing_module.load()

FIXTURE = """
p = cv.Problem("p")
N = p.Natural("N")
M = p.Natural("M")
x = p.BinaryVar("x", shape=[N])
X = p.BinaryVar("X", shape=[N, M])
S = p.Float("S", shape=[N])
L = p.CategoryLabel("L")
D = p.TotalDict("D", dtype=float, dict_keys=(L, N))
"""

ROWS = [
    # An index below an earlier index: the approximate rules type it.
    ("cv.sum(N, lambda i: cv.sum(i, lambda j: x[j]))",
     r"$$\sum _{i=0}^{N-1}{\left(\sum _{j=0}^{i-1}{{x}_{j}}\right)}$$"),
    # In a constraint, by the conversion's type fact for N + 1.
    ('p.Constraint("c", cv.sum(N + 1, lambda i: x[i]) <= 1)',
     r"$$\text{c}\colon \quad \sum _{i=0}^{N+1-1}{{x}_{i}}\leq 1$$"),
    ('p.Constraint("f", lambda i: x[i] <= 1, domain=N + 1)',
     r"$$\text{f}\colon \quad {x}_{i}\leq 1\quad \forall i\;\text{s.t.}\;i\in \left\{0,\ldots ,N+1-1\right\}$$"),
    ('p.Constraint("e", x <= 1)',
     r"$$\text{e}\colon \quad {x}_{i}\leq 1\quad \forall i\;\text{s.t.}\;i\in \left\{0,\ldots ,N-1\right\}$$"),
    ('p.Constraint("e", x == S)',
     r"$$\text{e}\colon \quad {x}_{i}={S}_{i}\quad \forall i\;\text{s.t.}\;i\in \left\{0,\ldots ,N-1\right\}$$"),
    ('p.Constraint("m", X >= 0)',
     r"$$\text{m}\colon \quad {X}_{i,j}\geq 0\quad \forall \left(i,j\right)\;\text{s.t.}\;"
     r"i\in \left\{0,\ldots ,N-1\right\},j\in \left\{0,\ldots ,M-1\right\}$$"),
    ('p.Constraint("d", D <= 1)',
     r"$$\text{d}\colon \quad {D}_{i,j}\leq 1\quad \forall \left(i,j\right)\;\text{s.t.}\;"
     r"i\in L,j\in \left\{0,\ldots ,N-1\right\}$$"),
    # Custom LaTeX goes through the engine and comes back as the same text.
    ("""cv.sum(N, lambda i: cv.sum(i, lambda j: x[j].with_latex(r'\\xi_{"j"}')))""",
     r"""$$\sum _{i=0}^{N-1}{\left(\sum _{j=0}^{i-1}{\xi_{"j"}}\right)}$$"""),
    # No facts outside a constraint, and no rule types N + 1: unchanged.
    ("cv.sum(N + 1, lambda i: x[i])", r"$$\sum _{i\in N+1}{{x}_{i}}$$"),
    # A set of variables is no natural: unchanged.
    ('p.Constraint("c", cv.sum(x, lambda t: t) <= 1)', r"$$\text{c}\colon \quad \sum _{t\in x}{t}\leq 1$$"),
    # The engine holds -0.0 and 0.0 as one value: each keeps its sign, in
    # either order.
    ("cv.sum(N, lambda i: cv.sum(i, lambda j: x[j] * -0.0 + x[j] * 0.0))",
     r"$$\sum _{i=0}^{N-1}{\left(\sum _{j=0}^{i-1}{\left({x}_{j}\cdot -0+{x}_{j}\cdot 0\right)}\right)}$$"),
    ("cv.sum(N, lambda i: cv.sum(i, lambda j: x[j] * 0.0 + x[j] * -0.0))",
     r"$$\sum _{i=0}^{N-1}{\left(\sum _{j=0}^{i-1}{\left({x}_{j}\cdot 0+{x}_{j}\cdot -0\right)}\right)}$$"),
]

CHILD = """
import json, sys
import corvane._corvane as cv
""" + FIXTURE + """
print(json.dumps([eval(source)._repr_latex_() for source in json.loads(sys.argv[1])]))
"""


def names():
    scope = {"cv": cv}
    exec(FIXTURE, scope)
    return scope


def test_rows():
    scope = names()
    for source, text in ROWS:
        assert eval(source, scope)._repr_latex_() == text, source


@pytest.mark.parametrize("threads", [1, 15])
def test_rows_in_fresh_processes(threads):
    env = dict(os.environ, CORVANE_ENGINE_THREADS=str(threads), PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    run = subprocess.run([sys.executable, "-c", CHILD, json.dumps([source for source, _ in ROWS])], env=env,
                         capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    assert json.loads(run.stdout) == [text for _, text in ROWS]


def test_problem_objective():
    scope = names()
    p, N, x = scope["p"], scope["N"], scope["x"]
    p.objective = cv.sum(N + 1, lambda i: x[i])
    assert r"\displaystyle \min &\displaystyle \sum _{i=0}^{N+1-1}{{x}_{i}}" in p._repr_latex_()


@pytest.fixture
def without_engine():
    was = testing.set_latex_engine(False)
    assert was is True
    yield
    assert testing.set_latex_engine(was) is False


def displays():
    """Displays with no membership the engine could turn into a range."""
    p = cv.Problem("knapsack", sense=cv.ProblemSense.MAXIMIZE)
    N = p.Natural("N")
    M = p.Natural("M")
    w = p.Float("w", shape=[N])
    x = p.BinaryVar("x", shape=[N])
    P = p.PartialDict("P", dtype=float, dict_keys=(N, M))
    A = p.Float("A", ndim=1)
    C = p.CategoryLabel("C")
    p += p.Constraint("cap", cv.sum(N, lambda i: w[i] * x[i]) <= 10)
    p.objective = cv.sum(N, lambda i: x[i])
    q = cv.Problem("q")
    a = q.ContinuousVar("a", lower_bound=0, upper_bound=1)
    q.NamedExpr("e", 2 * a, description="d")
    q += q.Constraint("lo", a >= 0)
    return [
        lambda: p._repr_latex_(),
        lambda: q._repr_latex_(),
        lambda: p.Constraint("c", P <= 1)._repr_latex_(),
        lambda: p.Constraint("c", A <= 1)._repr_latex_(),
        lambda: p.Constraint("c", lambda i: x[i] <= 1, domain=N)._repr_latex_(),
        lambda: p.IntegerVar("v", shape=[N, M], lower_bound=lambda r, s: r + s, upper_bound=10)._repr_latex_(),
        lambda: p.BinaryVar("yd", dict_keys=C)._repr_latex_(),
        lambda: p.BinaryVar("ye", dict_keys=(C, N))._repr_latex_(),
        lambda: p.Float("F", dict_keys=C)._repr_latex_(),
        lambda: N._repr_latex_(),
        lambda: w._repr_latex_(),
        lambda: cv.sum(x, lambda t: t)._repr_latex_(),
        lambda: cv.sum(3, lambda i: x[i])._repr_latex_(),
        lambda: (x[0] * -0.0 + x[0] * 0.0)._repr_latex_(),
        lambda: cv.sum(cv.map(lambda r: x[r], 3).with_latex(r"\alpha"))._repr_latex_(),
        lambda: p.type_of("x")._repr_latex_(),
    ]


def test_other_displays_are_the_same_without_the_engine(request):
    with_engine = [show() for show in displays()]
    request.getfixturevalue("without_engine")
    assert [show() for show in displays()] == with_engine


def test_engine_switch_changes_only_index_ranges(without_engine):
    scope = names()
    assert eval(ROWS[1][0], scope)._repr_latex_() == r"$$\text{c}\colon \quad \sum _{i\in N+1}{{x}_{i}}\leq 1$$"


def test_a_decision_variable_keyed_by_one_label_shows_the_label():
    p = cv.Problem("p")
    C = p.CategoryLabel("C")
    text = p.BinaryVar("yd", dict_keys=C)._repr_latex_()
    assert text.endswith(r"\text{ variables with key }\mathrm{C}$$"), text


def long_constraint_source(n):
    return f"""
e = cv.sum(N + 1, lambda i: x[i])
for _ in range({n}):
    e = e + x[0]
c = p.Constraint("c", e <= 1)
"""


def test_a_long_sum_after_a_fold():
    scope = names()
    exec(long_constraint_source(size(10**5, 10**4)), scope)
    text = scope["c"]._repr_latex_()
    assert text.startswith(r"$$\text{c}\colon \quad \sum _{i=0}^{N+1-1}{{x}_{i}}+{x}_{0}+"), text[:80]
    assert text.endswith(r"+{x}_{0}\leq 1$$")


@pytest.mark.no_refleak(reason="builds and renders a chain of a million terms in a child process")
def test_a_million_terms_on_a_small_stack_never_crash():
    # The main thread's stack capped at 2 MB: the display succeeds or raises
    # the internal error (a ModelingError), in a child whose exit code shows
    # a crash.
    child = "import corvane._corvane as cv\n" + FIXTURE + long_constraint_source(size(10**6, 10**4)) + """
try:
    text = c._repr_latex_()
    print("ok" if text.endswith(r"+{x}_{0}\\leq 1$$") else "wrong")
except Exception as error:
    print(type(error).__name__)
"""

    def cap_stack():
        resource.setrlimit(resource.RLIMIT_STACK, (2 << 20, 2 << 20))

    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    run = subprocess.run([sys.executable, "-c", child], env=env, preexec_fn=cap_stack, capture_output=True, text=True,
                         timeout=600)
    assert run.returncode == 0, run.stderr[-2000:]
    assert run.stdout.strip() in ("ok", "ModelingError"), run.stdout
