"""One pass of the decorator API: what the decorated name is bound to,
the namespaces the body runs in, its lines and columns, and hostile
functions and sources."""

import linecache
import sys
import traceback

import pytest

import corvane as cv
from decorated_modules import line_of, load, served_function


def raised(call):
    with pytest.raises(BaseException) as info:
        call()
    return info.value


def test_what_the_decorated_name_is_bound_to(tmp_path):
    module = load(tmp_path, """
        import corvane as cv
        q = cv.Problem("q")

        @q.update
        def updated(p):
            x = p.BinaryVar()

        decorate = cv.Problem.define("d", description="t")

        def body(p):
            y = p.BinaryVar()

        first = decorate(body)
        second = decorate(body)
    """)
    assert type(module.updated) is cv.DesugaredProblemBuilder
    assert list(module.q.decision_vars) == ["x"]
    assert type(module.first) is cv.Problem
    assert module.first is not module.second
    assert module.first.name == "d" and module.first.description == "t"
    assert module.first.sense == cv.ProblemSense.MINIMIZE
    assert list(module.first.decision_vars) == ["y"] == list(module.second.decision_vars)


def test_arguments_of_define():
    e = raised(lambda: cv.Problem.define("z")(len, len))
    assert type(e) is TypeError
    assert str(e) == "expected tuple of length 1, but got tuple of length 2"
    e = raised(lambda: cv.Problem.define("z")())
    assert str(e) == "expected tuple of length 1, but got tuple of length 0"
    e = raised(lambda: cv.Problem.define("z", sense=None))
    assert type(e) is TypeError
    assert str(e).startswith("argument 'sense': ")
    e = raised(lambda: cv.Problem.define(5))
    assert str(e).startswith("argument 'name': ")


def test_tracebacks_point_into_the_users_file(tmp_path):
    module = load(tmp_path, """
        import corvane as cv

        def failing(p):
            x = p.BinaryVar(shape=(3,))

            raise KeyError("here")
    """)
    e = raised(lambda: module._apply(cv.Problem("q"), module.failing))
    assert type(e) is KeyError
    last = traceback.extract_tb(e.__traceback__)[-1]
    path = tmp_path / (module.__name__ + ".py")
    assert last.filename == str(path)
    assert last.lineno == line_of(path, 'raise KeyError("here")')[0]


def test_a_type_error_reads_the_same_decorated_or_not(tmp_path):
    # Non-ASCII text before the failing expression: byte columns keep the
    # carets under the same characters either way.
    module = load(tmp_path, """
        import corvane as cv

        def fn(p):
            x = p.BinaryVar("x", shape=(2,))
            label = "ééé"; p += x
    """)
    decorated = raised(lambda: module._apply(cv.Problem("q"), module.fn))
    plain = raised(lambda: module.fn(cv.Problem("q")))
    assert type(decorated) is type(plain)
    assert str(decorated) == str(plain)
    assert 'label = "ééé"; p += x\n' + " " * 32 + "^" * 6 in str(plain)


def test_a_global_named_like_the_alias(tmp_path):
    module = load(tmp_path, """
        import corvane as cv
        __cv = 2

        def decorated(p):
            x = p.BinaryVar(shape=(3,))
            p += cv.sum(x[i] * __cv for i in cv.range(3))

        def twin(p):
            x = p.BinaryVar("x", shape=(3,))
            p += cv.sum(cv.range(3), lambda i: x[i] * 2)
    """)
    q, r = cv.Problem("q"), cv.Problem("q")
    module._apply(q, module.decorated)
    module.twin(r)
    assert cv.is_same(q, r)


def test_update_inside_a_function_sees_its_locals(tmp_path):
    module = load(tmp_path, """
        import corvane as cv

        def body(p):
            x = p.BinaryVar(shape=(SIZE,))

        def build():
            SIZE = 4
            q = cv.Problem("q")
            q.update(body)
            return q
    """)
    q = module.build()
    assert list(q.decision_vars) == ["x"]
    # The locals stay in the module afterwards.
    assert module.SIZE == 4


def test_the_body_may_use_the_problem_and_update_it_again(tmp_path):
    module = load(tmp_path, """
        import corvane as cv
        q = cv.Problem("q")

        def other(p):
            y = p.BinaryVar()

        @q.update
        def outer(p):
            x = p.BinaryVar()
            assert "x" in q.decision_vars
            q.update(other)
    """)
    assert list(module.q.decision_vars) == ["x", "y"]


def test_sources_that_cannot_be_read(tmp_path):
    q = cv.Problem("q")
    e = raised(lambda: q.update(eval("lambda p: None")))
    assert type(e) is OSError and str(e) == "could not get source code"
    scope = {}
    exec("def h(p):\n    pass\n", scope)
    e = raised(lambda: q.update(scope["h"]))
    assert type(e) is OSError and str(e) == "could not get source code"
    q.BinaryVar("y")
    # Compiled under a file name that linecache serves: it decorates.
    source = "def served(p):\n    x = p.BinaryVar()\n"
    f = served_function(str(tmp_path / "served_ok.py"), source, source, "served")
    q.update(f)
    assert sorted(q.decision_vars) == ["x", "y"]


def test_recursion_in_the_body_keeps_earlier_changes(tmp_path):
    module = load(tmp_path, """
        import corvane as cv

        def recursive(p):
            x = p.BinaryVar()
            def down(n):
                return down(n + 1)
            down(0)
    """)
    q = cv.Problem("q")
    assert type(raised(lambda: module._apply(q, module.recursive))) is RecursionError
    assert list(q.decision_vars) == ["x"]
    q.BinaryVar("y")


def test_deep_and_long_sources(tmp_path):
    terms = " + ".join(f"x[{k}]" for k in range(500))
    module = load(tmp_path, f"""
import corvane as cv

def decorated(p):
    x = p.BinaryVar(shape=(500,))
    p += {terms}

def twin(p):
    x = p.BinaryVar("x", shape=(500,))
    p += {terms}
""")
    q, r = cv.Problem("q"), cv.Problem("q")
    module._apply(q, module.decorated)
    module.twin(r)
    assert cv.is_same(q, r)
    # A 3,000-term line: the interpreter's own limit, met compiling the
    # rewritten tree. Served through linecache, since no module holding it
    # would import.
    deep_line = " + ".join(f"x[{k}]" for k in range(3000))
    deep = served_function(str(tmp_path / "served_deep.py"), f"def deep(p):\n    p += {deep_line}\n",
                           "def deep(p):\n    pass\n", "deep")
    assert type(raised(lambda: cv.Problem("q").update(deep))) is RecursionError


@pytest.mark.no_refleak(reason="a 100,000-element literal is parsed and compiled on every run")
def test_a_large_body(tmp_path):
    module = load(tmp_path, f"""
def large(p):
    values = [{", ".join(str(k) for k in range(100_000))}]
    x = p.BinaryVar(shape=(len(values),))
""")
    q = cv.Problem("q")
    module._apply(q, module.large)
    assert "x" in q.decision_vars


def test_a_renamed_function_runs_its_own_body(tmp_path):
    module = load(tmp_path, """
        import corvane as cv

        def g(p):
            wrong = p.BinaryVar()

        def f(p):
            right = p.BinaryVar()

        f.__name__ = "g"
    """)
    q = cv.Problem("q")
    module._apply(q, module.f)
    assert list(q.decision_vars) == ["right"]


EVERY_STATEMENT = """
import corvane as cv

class E(Exception):
    pass

def every(p):
    out = OUT
    d = {"a": 1}
    out.append(f"{d!r:>12}|{3.14159:.2f}")
    out.append(2 + 3j)
    out.append(2 ** 70 + 1)
    for subject in [(1, 2), {"k": 5}, [1, 2, 3], 7, "s"]:
        match subject:
            case (a, b):
                out.append(("pair", a, b))
            case {"k": v}:
                out.append(("map", v))
            case [first, *rest]:
                out.append(("star", first, rest))
            case int() | float():
                out.append(("number", subject))
            case _:
                out.append("other")
    try:
        raise E("boom")
    except E as e:
        out.append(str(e))
    else:
        out.append("no")
    finally:
        out.append("finally")
    import contextlib
    with contextlib.suppress(KeyError):
        {}["missing"]
    import os.path as op
    out.append(op.basename("/a/b"))
    if (n := 10) > 5:
        out.append(n)
    global TOUCHED
    TOUCHED = True
    tmp = 1
    del tmp
    assert "tmp" not in locals()
    f = lambda a, /, b, *c, d, e=2, **g: (a, b, c, d, e, g)
    out.append(f(1, 2, 3, d=4, h=5))
    class Inner:
        value = 3
    out.append(Inner.value)
    first, *others = [1, 2, 3]
    out.append((first, others))
    out.append({**d, "k": 1})
    out.append({i % 3 for i in range(10)})
    out.append({i: i * i for i in range(3)})
    out.append([i for i in range(3) if i])
"""


def test_every_statement_kind_runs_as_written(tmp_path):
    module = load(tmp_path, EVERY_STATEMENT + "\nOUT = []\n")
    module.OUT.clear()
    module.TOUCHED = False
    module._apply(cv.Problem("q"), module.every)
    decorated = list(module.OUT)
    assert module.TOUCHED
    module.OUT.clear()
    module.TOUCHED = False
    module.every(cv.Problem("r"))
    assert decorated == module.OUT
    assert module.TOUCHED
