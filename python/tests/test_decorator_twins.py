"""Decorated functions against their hand-written twins: the same model
(`is_same`) and, where data evaluates it, the same instance bytes."""

import textwrap

import pytest

import corvane as cv
from decorated_modules import load

DECLARED = """
    N = p.Length()
    c = p.Float(shape=(N,))
    x = p.BinaryVar(shape=(N,))
    z = p.BinaryVar(shape=(N, N))
    C = p.CategoryLabel()
    u = p.BinaryVar(dict_keys=C)
    a: cv.Placeholder = p.Float()
"""
WRITTEN_OUT = """
    N = p.Length("N")
    c = p.Float("c", shape=(N,))
    x = p.BinaryVar("x", shape=(N,))
    z = p.BinaryVar("z", shape=(N, N))
    C = p.CategoryLabel("C")
    u = p.BinaryVar("u", dict_keys=C)
    a: cv.Placeholder = p.Float("a")
"""

# (row, decorated statements, twin statements, evaluated)
ROWS = [
    (1, "", "", False),
    (2, "p += cv.sum(c[i] * x[i] for i in N)", "p += cv.sum(N, lambda i: c[i] * x[i])", True),
    (3, "p -= cv.sum(z[i, j] for i in N for j in N if i != j)",
     "p -= cv.sum(cv.map(lambda i, j: z[i, j], cv.set(cv.filter(lambda i, j: i != j, "
     "cv.flat_map(lambda i: cv.map(lambda j: (i, j), N), N)))))", True),
    (4, 'p += p.Constraint("row", [cv.sum(z[i, j] for j in N) == 1 for i in N])',
     'p += p.Constraint("row", lambda i: cv.sum(N, lambda j: z[i, j]) == 1, domain=N)', True),
    (5, 'p += p.Constraint("cap", (x[i] <= c[i] for i in N if c[i] >= 0))',
     'p += p.Constraint("cap", lambda i: x[i] <= c[i], domain=cv.filter(lambda i: c[i] >= 0, N))', True),
    (6, 'p += p.Constraint("one", cv.sum(u[l] for l in C) == 1)',
     'p += p.Constraint("one", cv.sum(C, lambda l: u[l]) == 1)', True),
    (7, """
    m = p.NamedExpr(cv.max(c[i] for i in N))
    w = p.NamedExpr(cv.genarray(2 * c[i] for i in N))
    g = p.NamedExpr(cv.gendict(u[l] for l in C))
    s = p.NamedExpr(cv.set(c[i] for i in N))
    """, """
    m = p.NamedExpr("m", cv.max(cv.map(lambda i: c[i], cv.set(N))))
    w = p.NamedExpr("w", cv.genarray(lambda i: 2 * c[i], N))
    g = p.NamedExpr("g", cv.gendict(lambda l: u[l], C))
    s = p.NamedExpr("s", cv.set(cv.map(lambda i: c[i], cv.set(N))))
    """, False),
    (8, """
    def row(i):
        return cv.sum(z[i, j] for j in N)
    p += p.Constraint("h", [row(i) <= 1 for i in N])
    if FLAG:
        p += p.Constraint("f", x[0] <= 1)
    for k in range(3):
        p += p.Constraint(f"k{k}", x[k] <= 1)
    import corvane as anything
    p += anything.sum(N, lambda i: x[i])
    """, """
    def row(i):
        return cv.sum(N, lambda j: z[i, j])
    p += p.Constraint("h", lambda i: row(i) <= 1, domain=N)
    if FLAG:
        p += p.Constraint("f", x[0] <= 1)
    for k in range(3):
        p += p.Constraint(f"k{k}", x[k] <= 1)
    p += cv.sum(N, lambda i: x[i])
    """, False),
]

DATA = {"N": 3, "c": [1.0, -2.0, 3.0], "C": ["r", "g"], "a": 1.5}


def indented(statements):
    body = textwrap.dedent(statements.strip("\n"))
    return "".join("    " + line + "\n" for line in body.splitlines())


def module_text(decorated, twin):
    return ("import corvane as cv\nFLAG = True\n\n"
            "def decorated(p: cv.DecoratedProblem):\n" + DECLARED.lstrip("\n") + indented(decorated) + "\n"
            "def twin(p):\n" + WRITTEN_OUT.lstrip("\n") + indented(twin))


def pair(tmp_path, decorated, twin):
    module = load(tmp_path, module_text(decorated, twin))
    q = cv.Problem("m")
    module._apply(q, module.decorated)
    r = cv.Problem("m")
    module.twin(r)
    return q, r


@pytest.mark.parametrize("row, decorated, twin, evaluated", ROWS, ids=[f"row{r[0]}" for r in ROWS])
def test_decorated_is_its_twin(tmp_path, row, decorated, twin, evaluated):
    q, r = pair(tmp_path, decorated, twin)
    assert cv.is_same(q, r)
    assert list(q.decision_vars) == list(r.decision_vars)
    if evaluated:
        assert q.eval(DATA, constraint_detection=False).to_bytes() == r.eval(DATA, constraint_detection=False).to_bytes()


def test_a_twin_altered_in_a_lambda_body_differs(tmp_path):
    q, r = pair(tmp_path, "p += cv.sum(c[i] * x[i] for i in N)", "p += cv.sum(N, lambda i: c[i] + x[i])")
    assert not cv.is_same(q, r)


SECOND = """
N = q.placeholders["N"]
c = q.placeholders["c"]
x = q.decision_vars["x"]
u = q.decision_vars["u"]
C = q.category_labels["C"]
"""


def test_two_updates_and_define_give_one_function(tmp_path):
    # Rows 1 to 4 in one update, rows 5 to 7 in a second one that reads
    # the first one's names back from the problem; the same through
    # `define` under a stacked decorator.
    first = [ROWS[1][1], ROWS[2][1], ROWS[3][1]]
    second = [ROWS[4][1], ROWS[5][1], ROWS[6][1]]
    twin = [ROWS[k][2] for k in range(1, 7)]
    module = load(tmp_path, (
        "import corvane as cv\n\n"
        "def tag(f):\n    return f\n\n"
        "def first(p):\n" + DECLARED.lstrip("\n") + "".join(indented(t) for t in first) + "\n"
        "@tag\ndef second(p):\n" + indented(SECOND) + "".join(indented(t) for t in second) + "\n"
        "def whole(p):\n" + WRITTEN_OUT.lstrip("\n") + "".join(indented(t) for t in twin) + "\n"
        'q = cv.Problem("d", sense=cv.ProblemSense.MAXIMIZE, description="t")\n'
        "q.update(first)\n"
        "second = q.update(second)\n\n"
        '@cv.Problem.define("d", sense=cv.ProblemSense.MAXIMIZE, description="t")\n'
        "@tag\n"
        "def defined(p):\n" + DECLARED.lstrip("\n") + "".join(indented(t) for t in first + second)))
    twin_problem = cv.Problem("d", sense=cv.ProblemSense.MAXIMIZE, description="t")
    module.whole(twin_problem)
    assert cv.is_same(module.q, twin_problem)
    assert isinstance(module.second, cv.DesugaredProblemBuilder)
    assert isinstance(module.defined, cv.Problem)
    assert cv.is_same(module.defined, twin_problem)
