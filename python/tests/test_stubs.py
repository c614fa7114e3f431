"""The type-stub records linked into the module and the stub files written from them: the committed stubs equal a
fresh run of scripts/stubgen.py, every record kind is complete (a record dropped by the linker would show here),
the records agree with the runtime interface, and the texts the records are read for are exact."""

import ast
import importlib.util
import inspect
import os
import pathlib
import re
import subprocess
import sys
import types

import pytest

import corvane._corvane as cv
import testing_module

REPO = pathlib.Path(__file__).resolve().parents[2]

# Recorded names that the runtime does not have yet. (owner, name): owner is a module name, or a class name of the
# package.
NOT_YET_BUILT = set()


def load_stubgen():
    spec = importlib.util.spec_from_file_location("stubgen", REPO / "scripts" / "stubgen.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


@pytest.fixture(scope="module")
def records():
    return cv._stub_records()


@pytest.fixture(scope="module")
def stubgen():
    return load_stubgen()


def blocks_of(records, key):
    return [b for b in records["method_blocks"] if b["class_key"] == key]


def entries_of(records, key, name):
    return [m for b in blocks_of(records, key) for m in b["methods"] if m["name"] == name]


def test_committed_stubs_equal_a_fresh_run(records, stubgen):
    files = stubgen.generate(records, stubgen.runtime_facts(records))
    package_root = REPO / "python"
    committed = {p.relative_to(package_root).as_posix()
                 for p in list((package_root / "corvane").rglob("*.pyi")) + [package_root / "corvane" / "py.typed"]
                 if p.exists()}
    assert committed == set(files), "run `make stubs`"
    for relative, text in files.items():
        assert (package_root / relative).read_text() == text, f"{relative} is stale: run `make stubs`"


def test_every_stub_file_parses(stubgen, records):
    for relative, text in stubgen.generate(records, stubgen.runtime_facts(records)).items():
        if relative.endswith(".pyi"):
            ast.parse(text, filename=relative)


def test_every_record_kind_is_complete(records):
    # The test module links the records too; loaded beside the package's module, its records stay its own.
    testing_module.load()
    counts = {kind: len(cv._stub_records()[kind]) for kind in records}
    assert counts == {"classes": 17, "method_blocks": 56, "enums": 5, "functions": 62, "module_variables": 1,
                      "type_aliases": 3, "reexports": 6, "module_docs": 1}
    methods = [m for b in records["method_blocks"] for m in b["methods"]]
    assert len(methods) == 410
    assert sum(m["overload"] for m in methods) == 43
    assert sum(m["kind"] == "static" for m in methods) == 6
    assert sum(m["kind"] == "constructor" for m in methods) == 5
    assert sum(len(b["properties"]) for b in records["method_blocks"]) == 51
    functions = records["functions"]
    assert sum(f["overload"] for f in functions) == 17
    assert all(f["module"] is None for f in functions if f["overload"])
    # Every block and enumeration joins a class record, or (enumerations) stands for its own class.
    keys = {c["key"] for c in records["classes"]}
    assert {b["class_key"] for b in records["method_blocks"]} <= keys
    deprecated = [(m["name"]) for b in records["method_blocks"] for m in b["methods"] + b["properties"]
                  if m["deprecation"]]
    assert sorted(deprecated) == ["DependentVar", "dependent_vars", "dependent_vars", "used_placeholders",
                                  "used_placeholders"]


def runtime_module(name):
    """The runtime module a record's module names: the interval modules are entered into sys.modules without the
    "_corvane" part."""
    return sys.modules[name.replace("corvane._corvane.generation", "corvane.generation")]


def test_records_name_what_the_runtime_has(records):
    missing = set()
    by_key = {c["key"]: c for c in records["classes"]}
    for cls in records["classes"]:
        runtime = getattr(sys.modules[cls["module"]], cls["name"])
        assert f"{runtime.__module__}.{runtime.__name__}" == cls["key"]
    for block in records["method_blocks"]:
        cls = by_key[block["class_key"]]
        runtime = getattr(sys.modules[cls["module"]], cls["name"])
        for entry in block["methods"] + block["properties"] + block["setters"]:
            if not hasattr(runtime, entry["name"]):
                missing.add((cls["name"], entry["name"]))
    for function in records["functions"]:
        module = function["module"] or "corvane._corvane"
        if not hasattr(runtime_module(module), function["name"]):
            missing.add((module, function["name"]))
    for enum in records["enums"]:
        runtime = getattr(sys.modules[enum["module"]], enum["name"])
        assert f"{runtime.__module__}.{runtime.__name__}" == enum["class_key"]
        assert [m["name"] for m in enum["members"]] == [n for n in vars(runtime) if n.isupper() or n in
                                                        ("OneHot", "Sos1")]
    for alias in records["type_aliases"]:
        assert hasattr(sys.modules[alias["module"]], alias["name"])
    assert missing == NOT_YET_BUILT, "shrink NOT_YET_BUILT as the runtime gains these"


def test_every_runtime_class_has_a_record(records):
    recorded = {(c["module"], c["name"]) for c in records["classes"]}
    recorded |= {(e["module"], e["name"]) for e in records["enums"]}
    for module_name in ("corvane._corvane", "corvane._corvane._core"):
        module = sys.modules[module_name]
        for name in module.__all__:
            value = getattr(module, name)
            if isinstance(value, type) and name not in ("DependentVar", "ExpressionFunction"):
                home = "corvane._corvane._core" if name in sys.modules["corvane._corvane._core"].__all__ \
                    else "corvane._corvane"
                assert (home, name) in recorded, name


def test_parameters_agree_with_the_runtime_signatures(records):
    """The plain (not overloaded) recorded functions and methods take the parameters, in the kinds, that the
    runtime's text signatures give."""
    kinds = {"positional_only": inspect.Parameter.POSITIONAL_ONLY,
             "positional_or_keyword": inspect.Parameter.POSITIONAL_OR_KEYWORD,
             "keyword_only": inspect.Parameter.KEYWORD_ONLY, "var_positional": inspect.Parameter.VAR_POSITIONAL}

    def check(where, entry, runtime):
        try:
            signature = inspect.signature(runtime)
        except (ValueError, TypeError):
            return
        actual = [(p.name, p.kind) for p in signature.parameters.values() if p.name not in ("self", "cls", "$self")]
        assert actual == [(p["name"], kinds[p["kind"]]) for p in entry["parameters"]], where

    # Its text signature names other parameters than the ones it takes ("seed, default, options").
    misleading = {"DecoratedProblem.generate_random_dataset"}
    by_key = {c["key"]: c for c in records["classes"]}
    for function in records["functions"]:
        module = runtime_module(function["module"] or "corvane._corvane")
        if not function["overload"] and hasattr(module, function["name"]):
            check(function["name"], function, getattr(module, function["name"]))
    for block in records["method_blocks"]:
        cls = by_key[block["class_key"]]
        runtime = getattr(sys.modules[cls["module"]], cls["name"])
        for entry in block["methods"]:
            if entry["overload"] or entry["kind"] == "constructor" or entry["name"].startswith("__"):
                continue
            member = inspect.getattr_static(runtime, entry["name"], None)
            where = f"{cls['name']}.{entry['name']}"
            if (callable(member) or isinstance(member, staticmethod)) and where not in misleading:
                check(where, entry, getattr(runtime, entry["name"]))


def without_signature(doc):
    """A runtime docstring without the text-signature header that Python reads the signature from."""
    doc = doc or ""
    head = doc.find("\n--\n\n")
    return doc if head < 0 else doc[head + len("\n--\n\n"):]


# (owner, name, index among the entries of the name): the docstring of an entry that is not its runtime object's.
# Of the six call forms of Problem.Placeholder, the general one carries the class's long documentation.
DOC_OVERRIDES = {
    **{("Problem", "Placeholder", i): "" for i in range(5)},
    ("Problem", "Placeholder", 5): without_signature(cv.Placeholder.__doc__),
}


def expected_doc(name, member):
    """What an entry's record says of its runtime member: nothing for `__new__` and the operator slots, whose texts
    are the interpreter's own ("Return self+value."), and otherwise the member's docstring."""
    if name == "__new__" or isinstance(member, types.WrapperDescriptorType):
        return ""
    return without_signature(member.__doc__)


def test_record_docstrings_are_the_runtime_ones(records):
    """Every method, property and function record, overload entries included, carries the docstring of its runtime
    object; the stubs copy them, so that an editor shows the same help as `help()`."""
    by_key = {c["key"]: c for c in records["classes"]}
    seen = {}
    differing = []

    def check(owner, name, entry, member):
        index = seen.setdefault((owner, name), 0)
        seen[(owner, name)] += 1
        expected = DOC_OVERRIDES.get((owner, name, index), expected_doc(name, member))
        if entry["doc"] != expected:
            differing.append((owner, name, index))

    for block in records["method_blocks"]:
        cls = by_key[block["class_key"]]
        runtime = getattr(sys.modules[cls["module"]], cls["name"])
        for entry in block["methods"] + block["properties"]:
            if hasattr(runtime, entry["name"]):
                check(cls["name"], entry["name"], entry, getattr(runtime, entry["name"]))
        assert all(setter["doc"] == "" for setter in block["setters"])
    for function in records["functions"]:
        module = function["module"] or "corvane._corvane"
        if hasattr(runtime_module(module), function["name"]):
            check(module, function["name"], function, getattr(runtime_module(module), function["name"]))
    assert differing == []


def find_parameter(entry, name):
    return next(p for p in entry["parameters"] if p["name"] == name)


@pytest.mark.parametrize("key, method, index, parameter, text, default", [
    ("corvane.Problem", "__new__", 0, "sense", "_core.ProblemSense", ("ProblemSense.MINIMIZE",
                                                                      "corvane._corvane._core")),
    ("corvane.Problem", "Graph", 0, "dtype", "_core.DataType | type | tuple | _core.CategoryLabel | "
     "_core.ExpressionLike", ("DataType.NATURAL", "corvane._corvane._core")),
    ("corvane.Problem", "Length", 0, "ndim", "typing.Optional[builtins.int]", ("0", None)),
    ("corvane.Problem", "Integer", 0, "ndim", "typing.Optional[builtins.int]", ("None", None)),
    ("corvane.Problem", "Placeholder", 0, "jagged", "bool", ("False", None)),
    ("corvane.Problem", "Placeholder", 2, "partial_dict", "typing.Literal[False]", None),
    ("corvane.Problem", "generate_random_dataset", 0, "default", None,
     ("{'size': None, 'value': {'start': {'Included': -5.0}, 'end': {'Included': 5.0}}, 'keys': None}", None)),
    ("corvane.Problem", "generate_random_dataset", 0, "options", None, ("{}", None)),
    ("corvane.ConstraintDetectionConfig", "__new__", 0, "max_iter", "typing.Optional[builtins.int]", ("10", None)),
    ("corvane.CategoryLabel", "filter", 0, "func", "ExpressionFunction", None),
    ("corvane.Expression", "filter", 0, "predicate", "ExpressionFunction", None),
    ("corvane.Expression", "with_latex", 0, "latex", "typing.Optional[builtins.str]", None),
    ("corvane.DecoratedProblem", "PartialDict", 0, "name", "typing.Optional[builtins.str]", ("None", None)),
    ("corvane.DecoratedProblem", "Constraint", 2, "expressions",
     "typing.Generator[Expression] | builtins.list[Expression]", None),
    ("corvane.Compiler", "get_decision_variable_by_name", 0, "name", "str", None),
])
def test_parameter_texts(records, key, method, index, parameter, text, default):
    p = find_parameter(entries_of(records, key, method)[index], parameter)
    if text is not None:
        assert p["type"]["text"] == text
    assert (p["default"] and (p["default"]["text"], p["default"]["module"])) == default or \
        (default is None and p["default"] is None)


@pytest.mark.parametrize("key, method, results", [
    ("corvane.Problem", "__iadd__", ["Problem", "Problem"]),
    ("corvane.Problem", "__isub__", ["Problem"]),
    ("corvane.DecoratedProblem", "__iadd__", ["DecoratedProblem", "DecoratedProblem"]),
    # The decorated type survives `p -= e`, so that a name-less builder still type-checks after it.
    ("corvane.DecoratedProblem", "__isub__", ["DecoratedProblem"]),
    ("corvane.DecoratedProblem", "type_of", ["_corvane.Type"]),
    ("corvane.Problem", "type_of", ["typing.Optional[_corvane.Type]"]),
    ("corvane.Problem", "define", ["typing.Callable[[typing.Callable[[DecoratedProblem], typing.Any]],Problem]"]),
    ("corvane.Problem", "update", ["_corvane.DesugaredProblemBuilder"]),
    ("corvane.DesugaredProblemBuilder", "__call__", ["None"]),
    ("corvane.Expression", "min", ["_core.Expression"] * 3),
])
def test_result_texts(records, key, method, results):
    assert [m["result"]["text"] for m in entries_of(records, key, method)] == results


def test_class_and_module_texts(records):
    classes = {c["name"]: c for c in records["classes"]}
    assert classes["DecoratedProblem"]["doc"] == cv.DecoratedProblem.__doc__
    assert [b["text"] for b in classes["DecoratedProblem"]["bases"]] == ["typing.Protocol"]
    for name in ("ModelingError", "ProtobufError", "TypeError", "CompileError"):
        assert [b["text"] for b in classes[name]["bases"]] == ["builtins.Exception"]
        assert classes[name]["subclassable"] and not classes[name]["defines_equality"]
    assert [n for n, c in classes.items() if c["defines_equality"]] == ["Type"]
    setters = [(b["class_key"], s["name"], s["type"]["text"]) for b in records["method_blocks"] for s in b["setters"]]
    assert setters == [("corvane.DecoratedProblem", "objective", "_core.ExpressionLike")]
    eq = entries_of(records, "corvane.NamedExpr", "__eq__")[0]
    assert eq["suppress"] == ["reportIncompatibleMethodOverride"]
    assert entries_of(records, "corvane.NamedExpr", "__lt__")[0]["suppress"] == []

    aliases = {a["name"]: a for a in records["type_aliases"]}
    function = aliases["ExpressionFunction"]["type"]["text"].split(" | ")
    assert len(function) == 10
    assert function[0] == "typing.Callable[[Expression], ExpressionLike]"
    assert function[9] == "typing.Callable[[" + ", ".join(["Expression"] * 10) + "], ExpressionLike]"
    assert aliases["ExpressionLike"]["type"]["text"] == (
        "_core.Expression | builtins.int | builtins.float | _core.DecisionVar | _core.NamedExpr | "
        "_core.CategoryLabel | _core.Placeholder | typing.List[ExpressionLike] | typing.Tuple[ExpressionLike, ...] | "
        "ExpressionFunction | typing.Dict[ExpressionLike, ExpressionLike]")
    assert aliases["DependentVar"]["type"]["text"] == "_core.NamedExpr"
    assert aliases["DependentVar"]["doc"] == "\n    Deprecated alias for {py:class}`~corvane.NamedExpr`.\n    "
    assert records["module_docs"] == [{"module": "corvane", "doc": "\n    The Corvane library. See [official "
                                       "documentation](https://docs.corvane.dev/en) for details.\n    "}]
    assert records["module_variables"][0]["type"]["text"] == "builtins.str"

    option = find_parameter(entries_of(records, "corvane.Problem", "generate_random_dataset")[0], "default")
    text = option["type"]["text"]
    assert text.count("builtins.range") == 2
    assert text == (
        "typing.Mapping[builtins.str, builtins.range | tuple[typing.Optional[builtins.int], "
        "typing.Optional[builtins.int]] | builtins.int | None | typing.Mapping[builtins.str, "
        "typing.Mapping[builtins.str, builtins.int] | typing.Literal['Unbounded']] | "
        "tuple[typing.Mapping[builtins.str, builtins.int] | typing.Literal['Unbounded'], "
        "typing.Mapping[builtins.str, builtins.int] | typing.Literal['Unbounded']] | builtins.range | "
        "tuple[typing.Optional[builtins.float], typing.Optional[builtins.float]] | builtins.int | builtins.float | "
        "None | typing.Mapping[builtins.str, typing.Mapping[builtins.str, builtins.float] | "
        "typing.Literal['Unbounded']] | tuple[typing.Mapping[builtins.str, builtins.float] | "
        "typing.Literal['Unbounded'], typing.Mapping[builtins.str, builtins.float] | "
        "typing.Literal['Unbounded']]]")


def test_functions_of_the_interval_modules(records):
    def interval(module, name):
        return next(f for f in records["functions"] if f["module"] == module and f["name"] == name)

    either = interval("corvane._corvane.generation", "greater_than")
    assert [(p["name"], p["type"]["text"]) for p in either["parameters"]] == [("bd", "builtins.int | builtins.float")]
    size = interval("corvane._corvane.generation.size", "at_least")
    assert [(p["name"], p["type"]["text"]) for p in size["parameters"]] == [("arg", "builtins.int")]
    assert size["result"]["text"] == ("builtins.dict[builtins.str, builtins.dict[builtins.str, builtins.int] | "
                                      "typing.Literal['Unbounded']]")
    value = interval("corvane._corvane.generation.value", "less_than")
    assert [p["name"] for p in value["parameters"]] == ["bd"]
    assert either["result"]["text"] == size["result"]["text"] + " | " + value["result"]["text"]


def test_overload_entries_keep_their_declared_order(records):
    def forms(name):
        entries = sorted((f for f in records["functions"] if f["name"] == name and f["overload"]),
                         key=lambda f: (f["file"], f["line"], f["column"]))
        return [[p["name"] for p in f["parameters"]] for f in entries]

    assert forms("sum") == [["x"], ["operand", "axis"], ["index", "operand"]]
    assert forms("min") == [["lhs", "rhs"], ["operand", "axis"], ["x"]]
    assert forms("range") == [["stop"], ["start", "stop", "step"]]


def test_the_records_function_is_private():
    assert "_stub_records" not in cv.__all__
    assert not any(name.startswith("_stub") for name in vars(sys.modules["corvane"]))


# A model written against the stubs: the marked lines are the mistakes a checker must find, the rest must pass.
TYPED_MODEL = '''\
import corvane as cv

p = cv.Problem("knapsack", sense=cv.ProblemSense.MAXIMIZE)
N = p.Length("N")
w = p.Float("w", shape=(N,))
x = p.BinaryVar("x", shape=(N,))
p += cv.sum(N, lambda i: w[i] * x[i])
p += p.Constraint("cap", lambda i: x[i] <= 1, domain=N)
total: cv.Expression = cv.sum(x) + cv.abs(w[0])
config = cv.ConstraintDetectionConfig(max_iter=3)
limit: int = config.match_limit
interval = cv.generation.size.open(1, 2)
pair = cv.DependentVar


@cv.Problem.define("assign", sense=cv.ProblemSense.MINIMIZE)
def assign(q: cv.DecoratedProblem) -> None:
    M = q.Length()
    y = q.BinaryVar(shape=(M,))
    q += q.Constraint("row", [y[i] <= 1 for i in M])
    q -= y[0]
    z = q.BinaryVar()
    q += z


built: cv.Problem = assign
wrong: int = cv.sum(x)  # error: assignment
p.Integer("n", ndim="two")  # error: arg-type
cv.generation.size.open(1.5, 2)  # error: arg-type
p.no_such_member  # error: attr-defined
'''


@pytest.mark.no_refleak(reason="it runs an outside checker for about a minute and holds nothing of the module")
@pytest.mark.skipif(os.environ.get("CORVANE_SANITIZED_PYTHON") == "1",
                    reason="the checker reads only the stub files; under the preloaded sanitizer it runs for minutes")
def test_a_checker_reads_the_stubs(tmp_path):
    """Debian's mypy, with the package's stubs found from the source tree, accepts the model's correct lines and
    reports each marked mistake on its line. (It takes the checker most of a minute to read the stubs, nearly all
    of it spent on the ten-member union of `ExpressionFunction`.)"""
    pytest.importorskip("mypy", reason="scripts/install-deps.sh installs mypy")
    model = tmp_path / "model.py"
    model.write_text(TYPED_MODEL)
    config = tmp_path / "mypy.ini"
    # The generated message modules of zelqa and NumPy's own stubs (slow to read) are not the subject here.
    config.write_text("[mypy]\n[mypy-zelqa.*,numpy.*]\nfollow_imports = skip\n[mypy-google.*]\nignore_missing_imports = True\n")
    env = dict(os.environ, MYPYPATH=str(REPO / "python"))
    env.pop("PYTHONPATH", None)
    result = subprocess.run([sys.executable, "-m", "mypy", "--config-file", str(config), "--cache-dir",
                             str(tmp_path / "cache"), "--no-error-summary", "--show-error-codes", str(model)],
                            capture_output=True, text=True, env=env, cwd=tmp_path, timeout=600)
    reported = set()
    for line in result.stdout.splitlines():
        match = re.match(r".*model\.py:(\d+): error: .*\[([\w-]+)\]$", line)
        if match:
            reported.add((int(match.group(1)), match.group(2)))
    expected = {(number, text.split("# error: ")[1])
                for number, text in enumerate(TYPED_MODEL.splitlines(), start=1) if "# error: " in text}
    assert reported == expected, result.stdout + result.stderr
