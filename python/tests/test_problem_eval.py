"""Whole problems compiled into zelqa.v1 instances through Problem.eval and the Compiler class: the records of a
knapsack, encodings that agree between equivalent calls and between processes, constraint ids, subscripts and
parameters, decision variables with pruning and fixed values, named functions, the description, refused input that
leaves the problem untouched, and million-term chains."""

import builtins
import inspect
import json
import math
import os
import subprocess
import sys
import traceback

import pytest

import corvane as cv
import zelqa.v1 as zv1
from coded_errors import HINT, doc_url
from knapsack_model import knapsack, knapsack_data

# The sanitizer run lowers the depth to keep within its time budget.
DEPTH = int(os.environ.get("CORVANE_DEEP_TEST_DEPTH", 10**6))

LEQ = zv1.Constraint.LESS_THAN_OR_EQUAL_TO_ZERO
EQ = zv1.Constraint.EQUAL_TO_ZERO
INF = math.inf


# --- reading instances -----------------------------------------------------------


def function(f):
    """(constant, {id: coefficient}) of a constant or linear zelqa.v1.Function."""
    assert isinstance(f, zv1.Function), f
    if f.kind == "constant":
        return f.raw.constant, {}
    assert f.kind == "linear", f
    terms = {}
    for term in f.raw.linear.terms:
        assert term.id not in terms
        terms[term.id] = term.coefficient
    return f.raw.linear.constant, terms


def variable(v):
    """(id, name, subscripts, parameters, kind, lower, upper, substituted value or None) of a decision variable."""
    assert isinstance(v, zv1.DecisionVariable), v
    return (v.id, v.name if v.has("name") else None, list(v.subscripts), v.parameters, v.kind, v.bound.lower,
            v.bound.upper, v.substituted_value if v.has("substituted_value") else None)


def constraint(c):
    """(id, equality, name, function, subscripts, parameters) of a constraint."""
    assert isinstance(c, zv1.Constraint), c
    return (c.id, c.equality, c.name if c.has("name") else None, function(c.function), list(c.subscripts),
            c.parameters)


def failure(call):
    """(exception, class, code, message body, frame lines outermost first) of the coded error raised by call()."""
    with pytest.raises(Exception) as info:
        call()
    e = info.value
    code = e.error_code
    assert e.doc_url == doc_url(code)
    head, label, body = str(e).partition(f"error[{code}] ")
    assert label, str(e)
    tail = "\n\n" + HINT + doc_url(code)
    assert body.endswith(tail), str(e)
    frames = [line.strip() for line in head.split("\n") if line.startswith("    while ")]
    return e, type(e), code, body[:-len(tail)], frames


CREATING = "while creating compiler,"


# --- the knapsack ----------------------------------------------------------------


def test_knapsack_instance():
    p, x = knapsack()
    inst = p.eval(knapsack_data())
    assert type(inst) is zv1.Instance
    assert [variable(v) for v in inst.decision_variables] == [
        (i, "x", [i], {"subscripts": f"[{i}]"}, zv1.DecisionVariable.BINARY, 0.0, 1.0, None) for i in range(4)]
    assert inst.sense == zv1.Instance.MAXIMIZE
    assert function(inst.objective) == (0.0, {0: 10.0, 1: 13.0, 2: 7.0, 3: 8.0})
    assert [constraint(c) for c in inst.constraints] == [
        (0, LEQ, "capacity", (-10.0, {0: 5.0, 1: 6.0, 2: 3.0, 3: 4.0}), [], {})]
    assert inst.named_functions == []
    # The problem's name is not carried into the instance, and without a description there is no record.
    assert not inst.has("description")


def test_compiler_of_the_knapsack():
    p, x = knapsack()
    c = cv.Compiler.from_problem(p, knapsack_data())
    assert type(c) is cv.Compiler
    f = c.eval_function(2 * x[0] + 1)
    assert type(f) is zv1.Function
    assert function(f) == (1.0, {0: 2.0})
    with pytest.raises(cv.TypeError):
        c.eval_function("a")

    _, cls, code, text, frames = failure(lambda: c.get_constraint_id_by_name("capacity"))
    assert (cls, code, text) == (
        cv.ModelingError, "E-CE0301",
        "Unknown constraint name `capacity`: no matching constraint was found in the compiled model")
    c.eval_problem(p)
    assert c.get_constraint_id_by_name("capacity") == {(): 0}


def test_a_compiler_evaluates_another_problem_over_its_names():
    p, _ = knapsack()
    c = cv.Compiler.from_problem(p, knapsack_data())
    # q declares the same names; its own objective, sense and constraints are compiled with p's data.
    q = cv.Problem("lightest")
    N = q.Length("N")
    w = q.Float("w", shape=[N])
    x = q.BinaryVar("x", shape=[N])
    q += cv.sum(N, lambda i: w[i] * x[i])
    q += q.Constraint("pick two", cv.sum(x) >= 2)
    inst = c.eval_problem(q)
    assert inst.sense == zv1.Instance.MINIMIZE
    assert function(inst.objective) == (0.0, {0: 5.0, 1: 6.0, 2: 3.0, 3: 4.0})
    assert [constraint(con) for con in inst.constraints] == [
        (0, LEQ, "pick two", (2.0, {0: -1.0, 1: -1.0, 2: -1.0, 3: -1.0}), [], {})]
    assert c.get_constraint_id_by_name("pick two") == {(): 0}


# --- same bytes ------------------------------------------------------------------


def knapsack_with_named_functions():
    p, x = knapsack()
    N = p.placeholders["N"]
    v = p.placeholders["v"]
    p.NamedExpr("value", cv.sum(N, lambda i: v[i] * x[i]), save_in_zelqa=True, description="total value")
    p.NamedExpr("doubled", x * 2, save_in_zelqa=True)
    return p


def test_equivalent_calls_give_the_same_bytes():
    p, _ = knapsack()
    reference = p.eval(knapsack_data()).to_bytes()
    assert cv.Compiler.from_problem(p, knapsack_data()).eval_problem(p).to_bytes() == reference
    assert cv.Compiler(cv.Namespace.from_problem(p), knapsack_data()).eval_problem(p).to_bytes() == reference


Config = cv.ConstraintDetectionConfig


@pytest.mark.parametrize("options", [
    {},
    {"constraint_detection": None},
    {"constraint_detection": True},
    {"constraint_detection": Config()},
    {"constraint_detection": Config(constraint_hints=["onehot", "OneHot"])},
    {"constraint_detection": False},
    {"constraint_detection": Config.disable()},
], ids=["absent", "None", "True", "config", "repeated hint", "False", "disable()"])
def test_every_detection_setting_gives_the_same_bytes(options):
    p, _ = knapsack()
    reference = p.eval(knapsack_data()).to_bytes()
    inst = p.eval(knapsack_data(), **options)
    assert inst.to_bytes() == reference
    assert inst.constraint_hints.one_hot_constraints == []
    assert inst.constraint_hints.sos1_constraints == []
    assert cv.Compiler.from_problem(p, knapsack_data()).eval_problem(p, **options).to_bytes() == reference


def test_two_compilations_on_one_compiler():
    p = knapsack_with_named_functions()
    c = cv.Compiler.from_problem(p, knapsack_data())
    first = c.eval_problem(p)
    lookups = {name: c.get_named_function_id_by_name(name) for name in ("value", "doubled")}
    second = c.eval_problem(p)
    assert second.to_bytes() == first.to_bytes()
    assert {name: c.get_named_function_id_by_name(name) for name in ("value", "doubled")} == lookups
    assert first.to_bytes() == p.eval(knapsack_data()).to_bytes()

    # Five named functions with distinct ids, each looked up under its own name.
    functions = {f.id: f for f in first.named_functions}
    assert sorted(functions) == list(range(5))
    assert lookups["value"] == {(): lookups["value"][()]}
    assert sorted(lookups["doubled"]) == [(0,), (1,), (2,), (3,)]
    assert functions[lookups["value"][()]].name == "value"
    assert functions[lookups["value"][()]].description == "total value"
    assert function(functions[lookups["value"][()]].function) == (0.0, {0: 10.0, 1: 13.0, 2: 7.0, 3: 8.0})
    for (i,), id in lookups["doubled"].items():
        assert function(functions[id].function) == (0.0, {i: 2.0})
        assert list(functions[id].subscripts) == [i]
        assert functions[id].parameters == {"subscripts": f"[{i}]"}


# A model whose compilation meets every name-keyed table: named functions, text keys of variables, of families and
# of placeholder data.
HASH_SEED_SCRIPT = """
import sys
import numpy as np
import corvane as cv

p = cv.Problem("knapsack", sense=cv.ProblemSense.MAXIMIZE, description="seeded")
N = p.Length("N")
v = p.Float("v", shape=[N])
w = p.Float("w", shape=[N])
W = p.Float("W")
x = p.BinaryVar("x", shape=[N])
k = p.ContinuousVar("k", dict_keys=(cv.range(2), ["beta", "alpha", "gamma"]), lower_bound=0, upper_bound=4)
p += cv.sum(N, lambda i: v[i] * x[i])
p += p.Constraint("capacity", cv.sum(N, lambda i: w[i] * x[i]) <= W)
p += p.Constraint("pairs", lambda i, s: k[i, s] <= i + 1,
                  domain=cv.set([(0, "beta"), (1, "gamma"), (0, "alpha"), (1, "beta")]))
for name in ["zeta", "alpha", "mu", "beta", "omega", "kappa"]:
    p += p.Constraint(name, x[0] + k[0, "gamma"] <= len(name))
    p.NamedExpr("f_" + name, x * len(name), save_in_zelqa=True)
data = {"N": 4, "v": np.array([10.0, 13.0, 7.0, 8.0]), "w": np.array([5.0, 6.0, 3.0, 4.0]), "W": 10.0}
RESULT = p.eval(data).to_bytes()
if __name__ == "__main__":
    sys.stdout.write(RESULT.hex())
"""


def test_fresh_processes_with_different_hash_seeds_give_the_same_bytes(tmp_path):
    script = tmp_path / "seeded.py"
    script.write_text(HASH_SEED_SCRIPT)
    outputs = []
    for seed in ("1", "2", "31337"):
        env = dict(os.environ, PYTHONHASHSEED=seed, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
        run = subprocess.run([sys.executable, str(script)], env=env, capture_output=True, text=True, timeout=300)
        assert run.returncode == 0, run.stderr
        outputs.append(run.stdout)
    assert outputs[0] and outputs[0] == outputs[1] == outputs[2]
    namespace = {"__name__": "in_process"}
    exec(compile(HASH_SEED_SCRIPT, str(script), "exec"), namespace)
    assert namespace["RESULT"].hex() == outputs[0]
    inst = zv1.Instance.from_bytes(namespace["RESULT"])
    # Constraint names in byte order, so ids do not depend on where the names were declared.
    assert [(c.name, c.id) for c in inst.constraints if c.name != "pairs"] == [
        ("alpha", 0), ("beta", 1), ("capacity", 2), ("kappa", 3), ("mu", 4), ("omega", 5), ("zeta", 10)]
    assert sorted(c.id for c in inst.constraints if c.name == "pairs") == [6, 7, 8, 9]


# --- constraints -----------------------------------------------------------------


def scalar_and_square():
    """x scalar (id 0) and X of shape [2, 2] (ids 1 to 4), both continuous."""
    q = cv.Problem("q")
    x = q.ContinuousVar("x", lower_bound=-10, upper_bound=10)
    X = q.ContinuousVar("X", shape=[2, 2], lower_bound=-10, upper_bound=10)
    return q, x, X


def forall(*items):
    return {f"forall.{i}": json.dumps(item, separators=(",", ":")) for i, item in enumerate(items)}


@pytest.mark.parametrize("make, expected", [
    (lambda x, X: x <= 3, [(0, LEQ, "c", (-3.0, {0: 1.0}), [], {})]),
    (lambda x, X: x >= 3, [(0, LEQ, "c", (3.0, {0: -1.0}), [], {})]),
    (lambda x, X: x == 3, [(0, EQ, "c", (-3.0, {0: 1.0}), [], {})]),
    (lambda x, X: 3 >= x, [(0, LEQ, "c", (-3.0, {0: 1.0}), [], {})]),
    (lambda x, X: X <= 1, [(k, LEQ, "c", (-1.0, {1 + k: 1.0}), [k // 2, k % 2], forall(k // 2, k % 2))
                           for k in range(4)]),
    (lambda x, X: x <= X, [(k, LEQ, "c", (0.0, {0: 1.0, 1 + k: -1.0}), [k // 2, k % 2], forall(k // 2, k % 2))
                           for k in range(4)]),
], ids=["<=", ">=", "==", "reflected", "tensor against scalar", "scalar against tensor"])
def test_single_comparisons(make, expected):
    q, x, X = scalar_and_square()
    c = cv.Compiler.from_problem(q, {})
    got = c.eval_constraints(q.Constraint("c", make(x, X)))
    assert type(got) is list
    assert [constraint(con) for con in got] == expected
    assert c.get_constraint_id_by_name("c") == {tuple(e[4]): e[0] for e in expected}


def test_family_over_pairs():
    q, x, X = scalar_and_square()
    c = cv.Compiler.from_problem(q, {})
    c.eval_constraints(q.Constraint("first", x <= 3))
    family = q.Constraint("f", lambda i, s: x <= i, domain=cv.set([(1, "a"), (2, "b")]))
    assert [constraint(con) for con in c.eval_constraints(family)] == [
        (1, LEQ, "f", (-1.0, {0: 1.0}), [1, 0], {"forall.0": "1", "forall.1": "\"a\""}),
        (2, LEQ, "f", (-2.0, {0: 1.0}), [2, 1], {"forall.0": "2", "forall.1": "\"b\""}),
    ]
    lookup = c.get_constraint_id_by_name("f")
    assert lookup == {(1, "a"): 1, (2, "b"): 2}
    assert list(lookup) == [(1, "a"), (2, "b")]


# Rows (i, j) of a family over range(3) x range(2) read w[i + j]. Every row is evaluated before any is
# registered, and converted after registration: a row that cannot be evaluated is reported before an earlier
# row whose coefficient the instance refuses, and registers nothing; of refused coefficients, the first row's
# is reported, with the family's rows registered.
ROW_11 = "Constant(Integer(1))"
ROW_11_FRAMES = [
    f"while evaluating expression `w[{ROW_11} + {ROW_11}] * x[{ROW_11}, {ROW_11}] <= {ROW_11}`,",
    f"while evaluating expression `w[{ROW_11} + {ROW_11}] * x[{ROW_11}, {ROW_11}]`,",
    f"while evaluating expression `w[{ROW_11} + {ROW_11}]`,",
]
REFUSED = "Invalid coefficient for the ZELQA instance: the coefficient is {}."


@pytest.mark.parametrize("reference", [False, True], ids=["fast paths", "reference evaluation"])
@pytest.mark.parametrize("w, cls, code, text, frames, registered", [
    ([1.0, INF], cv.ModelingError, "E-CE0008", "Index 2 is out of bounds for axis 0, which has size 2",
     ROW_11_FRAMES, False),
    ([1.0, 1.0, math.nan, INF], builtins.ValueError, "E-TE0509", REFUSED.format("NaN"), [], True),
    ([1.0, 1.0, 1.0, INF], builtins.ValueError, "E-TE0509", REFUSED.format("infinite"), [], True),
], ids=["evaluation after a refused coefficient", "first refused coefficient", "last row"])
def test_family_over_a_product_reports_the_failure_of_its_rows_in_order(reference, w, cls, code, text, frames,
                                                                        registered):
    q = cv.Problem("q")
    x = q.ContinuousVar("x", shape=[3, 2], lower_bound=-10, upper_bound=10)
    weights = q.Float("w", ndim=1)
    family = q.Constraint("f", lambda i, j: weights[i + j] * x[i, j] <= i, domain=cv.product(cv.range(3), cv.range(2)))
    was = cv._corvane._set_reference_evaluation(reference)
    try:
        c = cv.Compiler.from_problem(q, {"w": w})
        _, got_cls, got_code, got_text, got_frames = failure(lambda: c.eval_constraints(family))
        assert (got_cls, got_code, got_frames) == (cls, code, frames)
        assert got_text.startswith(text)
        rows = [(i, j) for i in range(3) for j in range(2)]
        if registered:
            assert c.get_constraint_id_by_name("f") == {row: k for k, row in enumerate(rows)}
        else:
            assert failure(lambda: c.get_constraint_id_by_name("f"))[2] == "E-CE0301"
        # The compiler goes on, numbering after what the family registered.
        [made] = c.eval_constraints(q.Constraint("g", x[2, 1] >= 1))
        assert constraint(made) == (6 if registered else 0, LEQ, "g", (1.0, {5: -1.0}), [], {})
    finally:
        cv._corvane._set_reference_evaluation(was)


def test_set_against_scalar_is_numbered_by_position():
    q, x, X = scalar_and_square()
    c = cv.Compiler.from_problem(q, {})
    made = c.eval_constraints(q.Constraint("s", cv.set([x, 2 * x, x + 1]) <= 3))
    assert [constraint(con) for con in made] == [
        (0, LEQ, "s", (-3.0, {0: 1.0}), [0], {"forall.0": "0"}),
        (1, LEQ, "s", (-3.0, {0: 2.0}), [1], {"forall.0": "1"}),
        (2, LEQ, "s", (-2.0, {0: 1.0}), [2], {"forall.0": "2"}),
    ]


def test_family_over_an_empty_set():
    q, x, X = scalar_and_square()
    c = cv.Compiler.from_problem(q, {})
    assert c.eval_constraints(q.Constraint("e", lambda i: x <= i, domain=cv.range(0))) == []
    # The name is known now, with no members.
    assert c.get_constraint_id_by_name("e") == {}
    [new] = c.eval_constraints(q.Constraint("f", x <= 1))
    assert new.id == 0


def test_two_definitions_under_one_name():
    q, x, X = scalar_and_square()
    q += q.Constraint("c", lambda i: x <= i, domain=cv.range(2))
    q += q.Constraint("c", lambda i: X[0, 0] <= i, domain=cv.set([5, 6]))
    q += q.Constraint("a", x >= -1)
    c = cv.Compiler.from_problem(q, {})
    inst = c.eval_problem(q)
    # Definitions of one name in their stored order, after the names before it in byte order.
    assert [(con.name, list(con.subscripts), con.id, function(con.function)) for con in inst.constraints] == [
        ("a", [], 0, (-1.0, {0: -1.0})),
        ("c", [0], 1, (0.0, {0: 1.0})), ("c", [1], 2, (-1.0, {0: 1.0})),
        ("c", [5], 3, (-5.0, {1: 1.0})), ("c", [6], 4, (-6.0, {1: 1.0})),
    ]
    assert list(c.get_constraint_id_by_name("c").items()) == [((0,), 1), ((1,), 2), ((5,), 3), ((6,), 4)]


@pytest.mark.parametrize("make", [
    lambda q, X, d: q.Constraint("c", X / d <= 1),
    lambda q, X, d: q.Constraint("c", X <= X / d),
    lambda q, X, d: q.Constraint("c", lambda i: X[i, 0] / d <= 1, domain=cv.range(2)),
], ids=["tensor against scalar", "tensor against tensor", "family"])
def test_a_failing_element_ends_the_evaluation_with_its_own_error(make):
    q = cv.Problem("q")
    X = q.ContinuousVar("X", shape=[2, 2], lower_bound=0, upper_bound=5)
    d = q.Float("d")
    c = cv.Compiler.from_problem(q, {"d": 0.0})
    _, cls, code, text, frames = failure(lambda: c.eval_constraints(make(q, X, d)))
    assert (cls, code, text, frames) == (builtins.ValueError, "E-TE0508", "Division by zero: `x0 / 0`", [])
    # The compiler stays usable: the same definition fails the same way, and other constraints compile.
    assert failure(lambda: c.eval_constraints(make(q, X, d)))[1:] == (builtins.ValueError, "E-TE0508",
                                                                      "Division by zero: `x0 / 0`", [])
    [new] = c.eval_constraints(q.Constraint("ok", X[0, 0] <= 1))
    assert constraint(new)[1:] == (LEQ, "ok", (-1.0, {0: 1.0}), [], {})


def test_a_failing_element_of_a_stored_tensor():
    q = cv.Problem("q")
    X = q.ContinuousVar("X", shape=[2, 2], lower_bound=0, upper_bound=5)
    d = q.Float("d")
    q.NamedExpr("T", X / d, save_in_zelqa=True)
    c = cv.Compiler.from_problem(q, {"d": 0.0})
    _, cls, code, text, frames = failure(lambda: c.eval_problem(q))
    assert (cls, code, text) == (builtins.ValueError, "E-TE0508", "Division by zero: `x0 / 0`")
    assert len(frames) == 1 and frames[0].startswith("while evaluating problem `Problem(name=\"q\", ")
    assert c.get_named_function_id_by_name("T") is None


def test_family_over_booleans_and_a_true_literal():
    q, x, X = scalar_and_square()
    n = q.Natural("n")
    c = cv.Compiler.from_problem(q, {"n": 1})
    made = c.eval_constraints(q.Constraint("g", lambda b: x <= 1, domain=cv.set([n <= 2, n >= 5])))
    lookup = c.get_constraint_id_by_name("g")
    # Booleans are no integers: they are numbered per position, and stay booleans in the keys.
    assert {con.parameters["forall.0"] for con in made} == {"true", "false"}
    assert sorted(list(con.subscripts) for con in made) == [[0], [1]]
    assert lookup == {(json.loads(con.parameters["forall.0"]),): con.id for con in made}
    assert sorted(lookup) == [(False,), (True,)]
    assert all(type(key[0]) is bool for key in lookup)

    # A Python True inside a set is the integer 1.
    [one] = c.eval_constraints(q.Constraint("h", lambda b: x <= b, domain=cv.set([True])))
    assert constraint(one) == (2, LEQ, "h", (-1.0, {0: 1.0}), [1], {"forall.0": "1"})
    [(key, id)] = c.get_constraint_id_by_name("h").items()
    assert (key, id) == ((1,), 2) and type(key[0]) is int


def test_a_family_evaluated_again_keeps_its_ids():
    q, x, X = scalar_and_square()
    c = cv.Compiler.from_problem(q, {})
    family = q.Constraint("r", lambda i: x <= i, domain=cv.range(3))
    first = [constraint(con) for con in c.eval_constraints(family)]
    assert first == [(i, LEQ, "r", (-float(i), {0: 1.0}), [i], {"forall.0": str(i)}) for i in range(3)]
    assert c.get_constraint_id_by_name("r") == {(0,): 0, (1,): 1, (2,): 2}
    assert [constraint(con) for con in c.eval_constraints(family)] == first
    assert [constraint(con) for con in c.eval_constraints(q.Constraint("r", lambda i: x <= i, domain=cv.range(3)))] \
        == first
    assert c.get_constraint_id_by_name("r") == {(0,): 0, (1,): 1, (2,): 2}
    [new] = c.eval_constraints(q.Constraint("s", x <= 7))
    assert new.id == 3


def test_constraint_names_are_numbered_in_byte_order():
    q, x, X = scalar_and_square()
    for name in ("b", "a", "B"):
        q += q.Constraint(name, x <= 1)
    c = cv.Compiler.from_problem(q, {})
    inst = c.eval_problem(q)
    assert [(con.name, con.id) for con in inst.constraints] == [("B", 0), ("a", 1), ("b", 2)]
    assert [c.get_constraint_id_by_name(name) for name in ("b", "a", "B")] == [{(): 2}, {(): 1}, {(): 0}]


@pytest.mark.parametrize("first, second, code, text", [
    (lambda x: x <= 1, lambda x: x <= 2, "E-CE0302",
     "Constraint `c` already has a conflicting definition for subscript .\n\n  existing: Constraint("),
    (lambda x: (x <= 1, cv.range(2)), lambda x: x <= 1, "E-CE0303",
     "Constraint `c` received an inconsistent number of subscripts: expected 1, got 0 ()"),
], ids=["conflicting definition", "subscript count"])
def test_refused_registrations(first, second, code, text):
    q, x, X = scalar_and_square()

    def constraint_of(made):
        if isinstance(made, tuple):
            return q.Constraint("c", lambda i: made[0], domain=made[1])
        return q.Constraint("c", made)

    c = cv.Compiler.from_problem(q, {})
    registered = [constraint(con) for con in c.eval_constraints(constraint_of(first(x)))]
    ids = c.get_constraint_id_by_name("c")
    _, cls, got_code, got_text, frames = failure(lambda: c.eval_constraints(constraint_of(second(x))))
    assert (cls, got_code) == (cv.ModelingError, code)
    assert text in got_text
    # A refused registration hands out no id and leaves the earlier ones in place.
    assert c.get_constraint_id_by_name("c") == ids
    assert [constraint(con) for con in c.eval_constraints(constraint_of(first(x)))] == registered
    [new] = c.eval_constraints(q.Constraint("other", x <= 5))
    assert new.id == len(registered)


# --- decision variables, pruning, named functions, description ------------------


def grid():
    """x continuous of shape [2, 3] (ids 0 to 5, row-major), y scalar continuous (id 6)."""
    p = cv.Problem("p")
    x = p.ContinuousVar("x", shape=[2, 3], lower_bound=-INF, upper_bound=INF)
    y = p.ContinuousVar("y", lower_bound=-INF, upper_bound=INF)
    return p, x, y


def test_ids_and_lookups_of_array_variables():
    p, x, y = grid()
    inst = p.eval({})
    assert [variable(v) for v in inst.decision_variables] == [
        (3 * i + j, "x", [i, j], {"subscripts": f"[{i},{j}]"}, zv1.DecisionVariable.CONTINUOUS, -INF, INF, None)
        for i in range(2) for j in range(3)] + [(6, "y", [], {"subscripts": "[]"}, zv1.DecisionVariable.CONTINUOUS,
                                                 -INF, INF, None)]
    c = cv.Compiler.from_problem(p, {})
    found = c.get_decision_variable_by_name("x", [1, 2])
    assert type(found) is zv1.DecisionVariable
    assert variable(found) == (5, "x", [1, 2], {"subscripts": "[1,2]"}, zv1.DecisionVariable.CONTINUOUS, -INF, INF,
                               None)
    assert variable(c.get_decision_variable_by_name("x", (0, 1)))[0] == 1
    for subscript, shown in [([1], "(1)"), ([2, 0], "(2,0)"), ([1, 2, 0], "(1,2,0)")]:
        _, cls, code, text, _ = failure(lambda: c.get_decision_variable_by_name("x", subscript))
        assert (cls, code, text) == (
            cv.ModelingError, "E-CE0203",
            f"Subscript `{shown}` for decision variable `x` is not covered by the variable's domain (`(2,3)`)")
    for call in (lambda: c.get_decision_variable_by_name("y"), lambda: c.get_decision_variable_by_name("y", None),
                 lambda: c.get_decision_variable_by_name("y", [])):
        assert variable(call()) == (6, "y", [], {"subscripts": "[]"}, zv1.DecisionVariable.CONTINUOUS, -INF, INF,
                                    None)


def test_variable_keyed_by_a_range_and_names():
    p = cv.Problem("p")
    p.BinaryVar("k", dict_keys=(cv.range(2), ["a", "b"]))
    inst = p.eval({})
    order = [(0, "a"), (0, "b"), (1, "a"), (1, "b")]
    assert [variable(v) for v in inst.decision_variables] == [
        (n, "k", [i, ["a", "b"].index(s)], {"subscripts": json.dumps([i, s], separators=(",", ":"))},
         zv1.DecisionVariable.BINARY, 0.0, 1.0, None) for n, (i, s) in enumerate(order)]
    c = cv.Compiler.from_problem(p, {})
    assert variable(c.get_decision_variable_by_name("k", [1, "a"])) == (
        2, "k", [1, 0], {"subscripts": "[1,\"a\"]"}, zv1.DecisionVariable.BINARY, 0.0, 1.0, None)


def test_a_text_key_is_escaped_in_the_parameter():
    p = cv.Problem("p")
    p.BinaryVar("k", dict_keys=["say \"hi\"\n", "plain"])
    assert sorted(v.parameters["subscripts"] for v in p.eval({}).decision_variables) == [
        "[\"plain\"]", "[\"say \\\"hi\\\"\\n\"]"]


def test_fixed_value_is_substituted():
    p, x, y = grid()
    p += cv.sum(x) + y
    p += p.Constraint("c", x[1, 2] + y <= 4)
    inst = p.eval({}, fixed_variables={"x": {(1, 2): 2.5}})
    records = {v.id: variable(v) for v in inst.decision_variables}
    assert records[5] == (5, "x", [1, 2], {"subscripts": "[1,2]"}, zv1.DecisionVariable.CONTINUOUS, -INF, INF, 2.5)
    assert [records[i][7] for i in range(7)] == [None] * 5 + [2.5, None]
    # The fixed element occurs in no function: its value is folded into the constants.
    assert function(inst.objective) == (2.5, {0: 1.0, 1: 1.0, 2: 1.0, 3: 1.0, 4: 1.0, 6: 1.0})
    assert [constraint(con) for con in inst.constraints] == [(0, LEQ, "c", (-1.5, {6: 1.0}), [], {})]
    c = cv.Compiler.from_problem(p, {}, fixed_variables={"x": {(1, 2): 2.5}, "y": 1})
    assert variable(c.get_decision_variable_by_name("x", [1, 2]))[7] == 2.5
    assert variable(c.get_decision_variable_by_name("y"))[7] == 1.0
    assert function(c.eval_function(x[1, 2] + 2 * y + x[0, 0])) == (4.5, {0: 1.0})


def pruning_model(stored):
    """x [2, 3] and y as in grid(), then `unused` (id 7) and s (id 8). When `stored`, s occurs in the stored named
    expression S and y in the stored named expression Y; s occurs nowhere otherwise."""
    p, x, y = grid()
    p.ContinuousVar("unused", lower_bound=0, upper_bound=1)
    s = p.ContinuousVar("s", lower_bound=0, upper_bound=1)
    if stored:
        p.NamedExpr("S", 2 * s, save_in_zelqa=True)
        p.NamedExpr("Y", 3 * y, save_in_zelqa=True)
    p += x[0, 1] + y
    p += p.Constraint("c", x[1, 2] <= 1)
    return p


@pytest.mark.parametrize("stored", [False, True], ids=["unused", "used by a named function only"])
@pytest.mark.parametrize("prune, ids, named", [
    (False, list(range(9)), {"S": (0.0, {8: 2.0}), "Y": (0.0, {6: 3.0})}),
    # A named function over a variable the instance leaves out is left out with it.
    (True, [1, 5, 6], {"Y": (0.0, {6: 3.0})}),
], ids=["all", "pruned"])
def test_pruning(stored, prune, ids, named):
    p = pruning_model(stored)
    inst = p.eval({}, prune_unused_dec_vars=prune)
    assert [v.id for v in inst.decision_variables] == ids
    assert {f.name: function(f.function) for f in inst.named_functions} == (named if stored else {})
    c = cv.Compiler.from_problem(p, {})
    assert c.eval_problem(p, prune_unused_dec_vars=prune).to_bytes() == inst.to_bytes()


def test_named_functions():
    p, x, y = grid()
    p.NamedExpr("T", 2 * x, save_in_zelqa=True, description="twice x")
    p.NamedExpr("S", y + 1, save_in_zelqa=True)
    p.NamedExpr("hidden", y - 1)
    c = cv.Compiler.from_problem(p, {})
    assert c.get_named_function_id_by_name("T") is None
    inst = c.eval_problem(p)
    functions = {f.id: f for f in inst.named_functions}
    assert sorted(functions) == list(range(7))

    t_ids = c.get_named_function_id_by_name("T")
    assert list(t_ids) == [(i, j) for i in range(2) for j in range(3)]
    first = t_ids[(0, 0)]
    assert list(t_ids.values()) == list(range(first, first + 6))
    for (i, j), id in t_ids.items():
        f = functions[id]
        assert (f.name, list(f.subscripts), f.parameters, f.description) == (
            "T", [i, j], {"subscripts": f"[{i},{j}]"}, "twice x")
        assert function(f.function) == (0.0, {3 * i + j: 2.0})

    s_ids = c.get_named_function_id_by_name("S")
    assert list(s_ids) == [()]
    s = functions[s_ids[()]]
    assert (s.name, list(s.subscripts), s.parameters, s.has("description")) == ("S", [], {"subscripts": "[]"}, False)
    assert function(s.function) == (1.0, {6: 1.0})

    assert c.get_named_function_id_by_name("hidden") is None
    assert c.get_named_function_id_by_name("nope") is None


def test_named_functions_of_a_dictionary_and_without_a_name():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", shape=[3], lower_bound=0, upper_bound=5)
    D = p.TotalDict("D", dtype=float, dict_keys=["a", "b"])
    p.NamedExpr("prices", D, save_in_zelqa=True)
    p.NamedExpr("__anon_thrice", 3 * x[2], save_in_zelqa=True)
    data = {"D": {"a": 1.5, "b": 2.0}}
    c = cv.Compiler.from_problem(p, data)
    functions = {f.id: f for f in c.eval_problem(p).named_functions}
    prices = c.get_named_function_id_by_name("prices")
    assert sorted(prices) == [("a",), ("b",)]
    by_key = {key: functions[id] for key, id in prices.items()}
    assert {key: (f.name, function(f.function), f.parameters) for key, f in by_key.items()} == {
        ("a",): ("prices", (1.5, {}), {"subscripts": "[\"a\"]"}),
        ("b",): ("prices", (2.0, {}), {"subscripts": "[\"b\"]"}),
    }
    # Subscripts count the entries.
    assert sorted(list(f.subscripts) for f in by_key.values()) == [[0], [1]]
    [anonymous] = [f for f in functions.values() if not f.has("name")]
    assert (function(anonymous.function), anonymous.parameters) == ((0.0, {2: 3.0}), {"subscripts": "[]"})
    assert len(functions) == 3


@pytest.mark.parametrize("arguments, expected", [
    ({"description": "d"}, "d"),
    ({"description": "line\nand \"quotes\""}, "line\nand \"quotes\""),
    ({}, None),
])
def test_description(arguments, expected):
    p = cv.Problem("p", **arguments)
    inst = p.eval({})
    if expected is None:
        assert not inst.has("description")
        return
    assert inst.description.description == expected
    assert not inst.description.HasField("name")
    assert list(inst.description.authors) == [] and not inst.description.HasField("created_by")


def test_a_problem_without_constraints():
    p = cv.Problem("empty")
    inst = p.eval({})
    assert inst.sense == zv1.Instance.MINIMIZE
    assert (inst.decision_variables, inst.constraints, inst.named_functions) == ([], [], [])
    assert function(inst.objective) == (0.0, {})
    assert inst.constraint_hints.one_hot_constraints == [] and inst.constraint_hints.sos1_constraints == []


# --- refused input ---------------------------------------------------------------


def bounded_knapsack():
    """The knapsack with an integer variable bounded by the placeholders L and U."""
    p, x = knapsack()
    p.IntegerVar("y", lower_bound=p.Float("L"), upper_bound=p.Float("U"))
    return p


def knapsack_problem():
    return knapsack()[0]


def without(data, name):
    del data[name]
    return data


@pytest.mark.parametrize("model, data, call, cls, code, text, creating", [
    (knapsack_problem, lambda d: without(d, "W"), lambda p, d: p.eval(d), cv.CompileError, "E-CE0001",
     "Missing value for placeholder `W` (declared as Placeholder(", True),
    (knapsack_problem, lambda d: without(d, "W"), lambda p, d: cv.Compiler(cv.Namespace.from_problem(p), d),
     cv.CompileError, "E-CE0001", "Missing value for placeholder `W` (declared as Placeholder(", True),
    (knapsack_problem, lambda d: {**d, "Q": 1}, lambda p, d: p.eval(d), cv.ModelingError, "E-CE0002",
     "Unknown instance data entry `Q`; expected one of: N, W, v, w", True),
    (knapsack_problem, lambda d: {**d, "w": [5.0, 6.0, 3.0]}, lambda p, d: p.eval(d), cv.TypeError, "E-TE0500",
     "Could not convert value from list of length 3 to array of shape [Some(4)]", True),
    (knapsack_problem, dict, lambda p, d: p.eval(d, fixed_variables={"z": 1}), cv.ModelingError, "E-CE0017",
     "Unknown decision variable(s) in `fixed_variables`: z.", True),
    (knapsack_problem, dict, lambda p, d: cv.Compiler.from_problem(p, d, fixed_variables={"x": {9: 1}}),
     builtins.ValueError, "E-CE0018",
     "The fixed value `1` is assigned to `x[9]`, which is outside the shape `(4)` of decision variable `x`.", True),
    (knapsack_problem, dict, lambda p, d: p.eval(d, fixed_variables={"x": 1}), builtins.ValueError, "E-CE0020",
     "The scalar fixed value `1` is assigned to the non-scalar decision variable `x`, which has shape `(4)`.", True),
    (knapsack_problem, dict, lambda p, d: p.eval(d, fixed_variables={"x": {1: 2}}), builtins.ValueError, "E-CE0205",
     "Invalid decision variable `x[1]`: Substituted value for ID=1 is inconsistent", False),
    (knapsack_problem, dict, lambda p, d: p.eval(d, fixed_variables={"x": {1: 2}}, prune_unused_dec_vars=True),
     builtins.ValueError, "E-CE0205",
     "Invalid decision variable `x[1]`: Substituted value for ID=1 is inconsistent", False),
    (bounded_knapsack, lambda d: {**d, "L": 2.0, "U": 1.0}, lambda p, d: p.eval(d), cv.ModelingError, "E-CE0204",
     "Invalid bound for a decision variable: Lower is larger than Upper: lower(2) > upper(1)", True),
    (knapsack_problem, dict, lambda p, d: cv.Compiler.from_problem(p, d).get_decision_variable_by_name("nope"),
     cv.ModelingError, "E-CE0201", "Unknown decision variable name `nope`.", False),
    (knapsack_problem, dict, lambda p, d: cv.Compiler.from_problem(p, d).get_decision_variable_by_name("x", [9]),
     cv.ModelingError, "E-CE0203",
     "Subscript `(9)` for decision variable `x` is not covered by the variable's domain (`(4)`)", False),
], ids=["missing W", "missing W, constructor", "extra Q", "w of length 3", "unknown fixed", "fixed outside",
        "scalar fixed", "binary fixed to 2", "binary fixed to 2, pruned", "bounds 2 > 1", "unknown name",
        "subscript [9]"])
def test_refused_input_leaves_the_problem_unchanged(model, data, call, cls, code, text, creating):
    p = model()
    reference_data = knapsack_data(L=0.0, U=1.0) if model is bounded_knapsack else knapsack_data()
    reference = p.eval(reference_data).to_bytes()
    text_form, constraints = repr(p), repr(p.constraints)

    _, got_cls, got_code, got_text, frames = failure(lambda: call(p, data(dict(reference_data))))
    assert (got_cls, got_code) == (cls, code)
    assert text in got_text
    assert (CREATING in frames) == creating
    if creating:
        # The compiler's frame, appended last, is printed outermost.
        assert frames[0] == CREATING

    assert (repr(p), repr(p.constraints)) == (text_form, constraints)
    assert p.eval(reference_data).to_bytes() == reference


def test_the_compiler_frame_points_at_the_calling_line():
    p = knapsack_problem()
    with pytest.raises(cv.CompileError) as info:
        line = inspect.currentframe().f_lineno + 1
        cv.Compiler.from_problem(p, without(knapsack_data(), "W"))
    assert f'defined at File "{__file__}", line {line}, ' in str(info.value)


def test_pruning_does_not_hide_an_invalid_fixed_value():
    q = cv.Problem("q")
    z = q.BinaryVar("z", shape=[3])
    q += z[0]
    for prune in (False, True):
        _, cls, code, text, _ = failure(lambda: q.eval({}, fixed_variables={"z": {2: 0.5}},
                                                       prune_unused_dec_vars=prune))
        assert (cls, code) == (builtins.ValueError, "E-CE0205")
        assert text.startswith("Invalid decision variable `z[2]`: ")
    # A valid fixed value of an unused element is checked and dropped with it.
    inst = q.eval({}, fixed_variables={"z": {2: 1}}, prune_unused_dec_vars=True)
    assert [v.id for v in inst.decision_variables] == [0]


@pytest.mark.parametrize("fixed, code, text", [
    ({"k": {(1, "a"): 0.5}}, "E-CE0205", "Invalid decision variable `k[1, \"a\"]`: Substituted value for ID=2 is "
     "inconsistent"),
    ({"x": {(1, 0): 3}}, "E-CE0205", "Invalid decision variable `x[1, 0]`: Substituted value for ID=6 is inconsistent"),
    ({"k": {(1, "c"): 1}}, "E-CE0018", "The fixed value `1` is assigned to `k[1, \"c\"]`, which is outside the keys "),
    ({"k": {(1, "a\"\n"): 1}}, "E-CE0018", "The fixed value `1` is assigned to `k[1, \"a\\\"\\n\"]`, which is outside"),
], ids=["binary fixed to 0.5", "array element fixed to 3", "unknown key", "key with a quote and a newline"])
def test_fixed_values_name_their_element_with_quoted_keys(fixed, code, text):
    p = cv.Problem("p")
    p.BinaryVar("k", dict_keys=(cv.range(2), ["a", "b"]))
    p.BinaryVar("x", shape=[2, 2])
    _, cls, got_code, got_text, _ = failure(lambda: p.eval({}, fixed_variables=fixed))
    assert (cls, got_code) == (builtins.ValueError, code)
    assert got_text.startswith(text)


def test_a_failing_objective_is_reported_inside_the_problem():
    q = cv.Problem("q")
    y = q.ContinuousVar("y", lower_bound=0, upper_bound=1)
    w = q.Float("w", ndim=1)
    q += w[7] * y
    c = cv.Compiler.from_problem(q, {"w": [1.0]})
    _, cls, code, text, frames = failure(lambda: c.eval_problem(q))
    assert (cls, code, text) == (cv.ModelingError, "E-CE0008", "Index 7 is out of bounds for axis 0, which has size 1")
    assert frames[0].startswith("while evaluating problem `Problem(name=\"q\", sense=MINIMIZE, objective=w[7] * y, ")
    assert frames[1] == "while evaluating objective `w[7] * y`,"
    assert frames[-1] == "while evaluating expression `w[7]`,"
    assert CREATING not in frames


# --- deep inputs -----------------------------------------------------------------


@pytest.mark.no_refleak(reason="builds a million-node chain; too slow to repeat six times")
def test_million_term_objective_and_constraint():
    q = cv.Problem("q")
    N = q.Length("N")
    x = q.BinaryVar("x", shape=[N])
    e = x[0]
    for i in range(1, DEPTH):
        e = e + x[i]
    q += e
    q += q.Constraint("c", e <= 5)
    inst = q.eval({"N": DEPTH})
    expected = {i: 1.0 for i in range(DEPTH)}
    assert function(inst.objective) == (0.0, expected)
    [c] = inst.constraints
    assert constraint(c) == (0, LEQ, "c", (-5.0, expected), [], {})
    assert len(inst.decision_variables) == DEPTH


@pytest.mark.no_refleak(reason="builds a million-node chain; too slow to repeat six times")
def test_million_term_chain_failing_at_its_innermost_subscript():
    q = cv.Problem("q")
    N = q.Length("N")
    x = q.BinaryVar("x", shape=[N])
    w = q.Float("w", ndim=1)
    e = w[7]
    for i in range(1, DEPTH):
        e = e + x[i]
    q += e
    e_, cls, code, text, frames = failure(lambda: q.eval({"N": DEPTH, "w": [1.0, 2.0, 3.0]}))
    assert (cls, code) == (cv.ModelingError, "E-CE0008")
    assert "Index 7 is out of bounds for axis 0, which has size 3" in text
    printed = "".join(traceback.format_exception(e_))
    assert "E-CE0008" in printed
    assert "while evaluating expression `w[7]`," in printed
