"""The exact errors of the decorator API: class, code and the whole text,
with the source snippet for the errors the desugaring locates."""

import pytest

import corvane as cv
from coded_errors import HINT, doc_url
from decorated_modules import line_of, load, served_function

MESSAGES = {
    "E-SE0000": "Corvane objects cannot be iterated at runtime.\n\nTypical triggers:\n"
                "  - comprehension syntax used outside the decorator API\n"
                "  - Python's builtin `sum` used instead of `corvane.sum`\n"
                "  - a plain `for` loop, `list(...)`, or unpacking over a Corvane object\n\n"
                "Possible fix: move reductions into a function decorated with `@problem.update` or "
                "`@corvane.Problem.define` and use Corvane's own functions such as `corvane.sum`.",
    "E-SE0001": "The loop target of this comprehension must be a plain variable name or a tuple of names.\n\n"
                "Possible fix: rewrite it using simple names such as `i` or `(i, j)`.",
    "E-SE0002": "A `{0}` comprehension must have exactly one for-clause.\n\n"
                "Possible fix: use a single `for` that iterates over the whole shape or key set at once.",
    "E-SE0003": "Async comprehensions are not allowed in the decorator API.\n\nPossible fix: remove the `async` keyword.",
    "E-SE0004": "A `{0}` comprehension cannot have if-clauses.\n\nPossible fix: remove the `if` and fold the "
                "condition into the element expression instead, since a `{0}` comprehension must produce an entry "
                "for every index or key.",
    "E-SE0005": "Invalid decorated function: did you reference the function's own name `{0}`, or a variable "
                "defined only inside another decorated function?\n\nA decorated function cannot use variables that "
                "are still unbound when the decorator runs.\n\nPossible fix: remove the reference, or bind the "
                "variable globally before the function definition.",
    "E-SE0007": "A decorated function must take the problem to build or update as its first argument, but this one "
                "takes no arguments.\n\nPossible fix: add a parameter such as `problem: cv.DecoratedProblem`.",
    "E-SE0008": "The decorator API can only be applied to a plain, non-async function definition.\n\n"
                "Possible fix: define the model with `def` (not `async def` or a lambda) and decorate that function.",
    "E-SE0009": "The decorator API can only be applied to a callable.\n\n"
                "Possible fix: apply it directly to a function definition.",
    "E-SE0010": "The function `{0}` was already applied by the `@problem.update` decorator and cannot be called "
                "again.\n\nIts updates are already reflected in the problem.\n\n"
                "Possible fix: use the problem object you decorated directly.",
    "E-SE0011": "The category label `{0}` supports comprehension syntax only inside the decorator API.\n\n"
                "Possible fix: move the comprehension into a function decorated with `@problem.update` or "
                "`@corvane.Problem.define`, or build the expression with `map`/`filter`/`flat_map` instead.",
}
CLASSES = {0: SyntaxError, 1: SyntaxError, 2: SyntaxError, 3: SyntaxError, 4: SyntaxError, 5: ValueError,
           6: ValueError, 7: TypeError, 8: ValueError, 9: TypeError, 10: ValueError, 11: StopIteration}


def unspanned(code, *fields):
    return f"error[{code}] " + MESSAGES[code].format(*fields) + "\n\n" + HINT + doc_url(code)


def spanned(code, path, number, line, fragment, *fields):
    """The text of an error located at `fragment` of `line`: its first
    occurrence, or where "|" marks it ("for |c[k]" is the `c[k]` after a
    "for ")."""
    before, _, marked = fragment.rpartition("|")
    start = line.encode().index((before + marked).encode()) + len(before.encode())
    end = start + len(marked.encode())
    return (f"error[{code}] " + MESSAGES[code].format(*fields) + "\n\n"
            + f'File "{path}", line {number}, col {start + 1}-{end + 1}:' + "\n\n"
            + f"    {number}  |  {line}\n" + " " * (9 + len(str(number))) + " " * start + "^" * (end - start)
            + "\n\n" + HINT + doc_url(code))


def raised(call):
    with pytest.raises(BaseException) as info:
        call()
    return info.value


def check(e, code, text, with_code=True):
    assert type(e) is CLASSES[int(code[4:])], (type(e), str(e))
    assert str(e) == text
    if with_code:
        assert e.error_code == code
        assert e.doc_url == doc_url(code)


HEADER = """
import corvane as cv

def f(p):
    N = p.Length()
    c = p.Float(shape=(N,))
    x = p.BinaryVar(shape=(N,))
    C = p.CategoryLabel()
    u = p.BinaryVar(dict_keys=C)
"""

# (id, offending statement, code, the fragment under the carets, fields)
LOCATED = [
    ("subscript target", "p += cv.sum(c[k] for c[k] in N)", "E-SE0001", "for |c[k]", ()),
    ("nested tuple target", "p += cv.sum(x[i] for i, (j, k) in N)", "E-SE0001", "(j, k)", ()),
    ("two clauses of gendict", "g = p.NamedExpr(cv.gendict(u[l] for l in C for m in C))", "E-SE0002",
     "(u[l] for l in C for m in C)", ("gendict",)),
    ("two clauses of genarray", "w = p.NamedExpr(cv.genarray(c[i] for i in N for j in N))", "E-SE0002",
     "(c[i] for i in N for j in N)", ("genarray",)),
    ("async comprehension", "p += cv.sum(x[i] async for i in N)", "E-SE0003", "(x[i] async for i in N)", ()),
    ("a later async clause", "p += cv.sum(x[i] for j in N async for i in N)", "E-SE0003", "i in N", ()),
    ("condition of gendict", "g = p.NamedExpr(cv.gendict(u[l] for l in C if l))", "E-SE0004", "l in C if l",
     ("gendict",)),
    ("condition of genarray", "w = p.NamedExpr(cv.genarray(c[i] for i in N if c[i] > 0))", "E-SE0004",
     "i in N if c[i] > 0", ("genarray",)),
]


@pytest.mark.parametrize("statement, code, fragment, fields", [row[1:] for row in LOCATED],
                         ids=[row[0] for row in LOCATED])
def test_located_errors_show_the_source(tmp_path, statement, code, fragment, fields):
    module = load(tmp_path, HEADER + "    " + statement + "\n")
    q = cv.Problem("q")
    e = raised(lambda: module._apply(q, module.f))
    path = tmp_path / (module.__name__ + ".py")
    number, line = line_of(path, statement)
    check(e, code, spanned(code, path, number, line, fragment, *fields))
    # The problem is usable and not borrowed afterwards.
    q.BinaryVar("y")


def test_unbound_closure_variable(tmp_path):
    real = "def outer():\n    def f(p):\n        return later\n    return f\n    later = 1\n"
    served = "def outer():\ndef f(p):\n    return later\n"
    f = served_function(str(tmp_path / "served_se5.py"), served, real, "outer")()
    e = raised(lambda: cv.Problem("q").update(f))
    check(e, "E-SE0005", unspanned("E-SE0005", "f"))


def test_unparsable_source_reports_the_byte_offset(tmp_path):
    served = "def f(p):\n    x = 'é' +\n"
    f = served_function(str(tmp_path / "served_se6.py"), served, "def f(p):\n    pass\n", "f")
    e = raised(lambda: cv.Problem("q").update(f))
    check(e, "E-SE0006", "error[E-SE0006] Cannot parse the source of the decorated function `f`: invalid syntax at "
          "byte offset 24\n\nPositions are relative to the start of the function definition.\n\n"
          "Possible fix: rewrite the function body using Python syntax supported by the decorator API.\n\n"
          + HINT + doc_url("E-SE0006"))


def test_nested_definition_does_not_parse(tmp_path):
    module = load(tmp_path, """
        import corvane as cv

        def outer(q):
            def inner(p):
                x = p.BinaryVar()
            return q.update(inner)
    """)
    e = raised(lambda: module.outer(cv.Problem("q")))
    assert type(e) is ValueError
    assert e.error_code == "E-SE0006"
    assert str(e).startswith("error[E-SE0006] Cannot parse the source of the decorated function `inner`: "
                             "unexpected indent at byte offset 3\n\n")


def test_python_3_12_type_statements_do_not_parse(tmp_path):
    served = "def f(p):\n    type X = int\n"
    f = served_function(str(tmp_path / "served_type.py"), served, "def f(p):\n    pass\n", "f")
    e = raised(lambda: cv.Problem("q").update(f))
    assert e.error_code == "E-SE0006"


def test_functions_the_pass_refuses(tmp_path):
    module = load(tmp_path, """
        import corvane as cv

        def g(): ...

        async def ag(): ...

        async def h(p): ...

        lam = lambda r: None
    """)
    for function, code in [(module.g, "E-SE0007"), (module.ag, "E-SE0007"), (module.h, "E-SE0008"),
                           (module.lam, "E-SE0008")]:
        q = cv.Problem("q")
        check(raised(lambda: module._apply(q, function)), code, unspanned(code))
        q.BinaryVar("y")


def test_non_callables():
    e = raised(lambda: cv.Problem.define("z")(5))
    check(e, "E-SE0009", unspanned("E-SE0009"))
    q = cv.Problem("q")
    e = raised(lambda: q.update(42))
    check(e, "E-SE0009", "argument 'func': " + unspanned("E-SE0009"), with_code=False)
    assert not hasattr(e, "error_code")
    q.BinaryVar("y")


def test_calling_an_applied_function(tmp_path):
    module = load(tmp_path, """
        import corvane as cv
        q = cv.Problem("q")

        @q.update
        def more(p):
            x = p.BinaryVar()
    """)
    for call in (lambda: module.more(), lambda: module.more(module.q), lambda: module.more(), lambda: module.more(k=1)):
        check(raised(call), "E-SE0010", unspanned("E-SE0010", "more"))


def test_builtin_sum_over_model_objects(tmp_path):
    module = load(tmp_path, HEADER + """
def over_variables(p):
    x = p.BinaryVar(shape=(3,))
    p += sum(x[i] for i in x)

def over_labels(p):
    C = p.CategoryLabel()
    u = p.BinaryVar(dict_keys=C)
    p += sum(u[l] for l in C)
""")
    check(raised(lambda: module._apply(cv.Problem("q"), module.over_variables)), "E-SE0000", unspanned("E-SE0000"))
    check(raised(lambda: module._apply(cv.Problem("q"), module.over_labels)), "E-SE0011", unspanned("E-SE0011", "C"))


def test_errors_name_the_file_of_the_function(tmp_path):
    # Decorated from another module: the snippet is the function's own line.
    a = load(tmp_path, HEADER + "    p += cv.sum(c[k] for c[k] in N)\n", stem="defining")
    b = load(tmp_path, "import corvane as cv\n\n\n\n\n\n\n\n\n\n\n\n\n", stem="applying")
    e = raised(lambda: b._apply(cv.Problem("q"), a.f))
    path = tmp_path / (a.__name__ + ".py")
    number, line = line_of(path, "c[k] for c[k]")
    check(e, "E-SE0001", spanned("E-SE0001", path, number, line, "for |c[k]"))
