"""Lambda values of the compiler's own evaluator against an earlier build: lambdas whose bodies combine, by `and`,
`or`, `xor` or `diff`, a comparison of the inner variable (stuck when the lambda is printed or compared, since the
variable is then a quoted one) with a comparison of an outer bound variable, evaluated by the compiler (the tool's
"compiled" node), then printed, applied, compared and hashed (a set of them made unique) by the evaluation tool.
The right operand of a stuck operation stays unevaluated inside the value, with the outer variable's value in it, so
these texts and outcomes show how the compiler instantiates a lambda's body. Each case's whole output is digested
and compared with compile_lambda_digests.txt, through the evaluator's fast paths and through its general paths.

The digests were recorded once, with CORVANE_WRITE_LAMBDA_DIGESTS=1 (which writes the file instead of comparing),
from the build before the evaluator stopped instantiating lambda bodies; they are not regenerated to make a change
pass."""

import hashlib
import json
import os
import pathlib
import random

import pytest

import corvane._corvane as cv
import testing_module

CASES = 400
DIGESTS = pathlib.Path(__file__).with_name("compile_lambda_digests.txt")
WRITING = os.environ.get("CORVANE_WRITE_LAMBDA_DIGESTS") == "1"


def comparison(rng, var):
    op = rng.choice(["lt", "leq", "gt", "geq", "eql", "neq"])
    return {"op": op, "args": [{"var": var}, {"int": rng.randint(-3, 3)}]}


def logical(rng, left, right):
    return {"op": rng.choice(["and", "or", "xor", "diff"]), "args": [left, right]}


def body(rng):
    """The inner variable's comparison first, so the operation is stuck when the inner variable is quoted; now and
    then a second level whose right operand is itself a stuck operation, or a negation."""
    inner = {"op": rng.choice(["and", "or"]), "args": [comparison(rng, "y"), comparison(rng, "x")]}
    shape = rng.random()
    if shape < 0.25:
        inner = logical(rng, comparison(rng, "y"), inner)
    elif shape < 0.45:
        inner = logical(rng, inner, comparison(rng, "x"))
    elif shape < 0.55:
        inner = logical(rng, comparison(rng, "y"), {"op": "not", "args": [comparison(rng, "x")]})
    if rng.random() < 0.2:
        inner = {"op": "not", "args": [inner]}
    return inner


def case(rng):
    """The tool trees of one case: λx. λy. body bound at two outer values by the compiler, printed, applied by the
    tool and by the compiler, compared, and made unique as a set."""
    outer = {"lam": "x", "body": {"lam": "y", "body": body(rng)}}
    a, b, c = (rng.randint(-3, 3) for _ in range(3))

    def bound(value):
        return {"compiled": {"op": "apply", "args": [outer, {"int": value}]}}

    first, second = bound(a), bound(b)
    return [
        first,
        second,
        {"op": "apply", "args": [first, {"int": c}]},
        {"compiled": {"op": "apply", "args": [{"op": "apply", "args": [outer, {"int": a}]}, {"int": c}]}},
        {"op": "same", "args": [first, second]},
        {"op": "same", "args": [first, bound(a)]},
        {"op": "unique", "case": "set", "args": [{"set": [first, second, bound(a), bound(b)]}]},
    ]


def outcome(eval_json, index):
    texts = []
    for tree in case(random.Random(2 * 10**6 + index)):
        try:
            texts.append(eval_json(json.dumps(tree)))
        except Exception as error:  # noqa: BLE001 - a refusal is an outcome to record
            texts.append(f"raised {type(error).__qualname__}: {error}")
    return "tool " + hashlib.sha256("\n".join(texts).encode()).hexdigest()


NAMES = [f"compiled lambda {index}" for index in range(CASES)]


@pytest.fixture(scope="module")
def tool():
    return testing_module.load()


@pytest.fixture(params=["fast paths", "reference evaluation"])
def evaluation(request, tool):
    reference = request.param == "reference evaluation"
    was = cv._set_reference_evaluation(reference)
    tool_was = tool.set_reference_evaluation(reference)
    yield request.param
    tool.set_reference_evaluation(tool_was)
    cv._set_reference_evaluation(was)


def test_compiled_lambda_values_match_the_recorded_build(tool, evaluation):
    if WRITING:
        if evaluation == "reference evaluation":
            pytest.skip("the digests are written from one evaluation")
        DIGESTS.write_text("".join(f"{name}: {outcome(tool.eval_json, i)}\n" for i, name in enumerate(NAMES)))
        return
    table = {}
    for line in DIGESTS.read_text().splitlines():
        name, _, result = line.rpartition(": ")
        table[name] = result
    assert list(table) == NAMES
    assert [name for i, name in enumerate(NAMES) if outcome(tool.eval_json, i) != table[name]] == []


def test_the_cases_print_stuck_operations_with_the_outer_value_in_place(tool):
    """The family is what it claims to be: a bound lambda prints its stuck operation with the outer variable's
    value in the deferred operand, and compares and hashes by it."""
    outer = {"lam": "x", "body": {"lam": "y", "body": {"op": "and", "args": [
        {"op": "lt", "args": [{"var": "y"}, {"int": 1}]}, {"op": "gt", "args": [{"var": "x"}, {"int": 2}]}]}}}
    at = [{"compiled": {"op": "apply", "args": [outer, {"int": v}]}} for v in (3, 4, 3)]
    printed = json.loads(tool.eval_json(json.dumps(at[0])))
    assert printed["kind"] == "Lam", printed
    assert "Integer(3)" in printed["text"] and "Gt" in printed["text"], printed["text"]
    def same(a, b):
        pair = json.loads(tool.eval_json(json.dumps({"op": "same", "args": [a, b]})))
        return [part["value"] for part in pair["value"]]

    same = [same(at[0], other) for other in at[1:]]
    assert same[0][0] is False and same[1] == [True, True], same
    unique = json.loads(tool.eval_json(json.dumps({"op": "unique", "case": "set", "args": [{"set": at}]})))
    assert len(unique["value"]) == 2, unique
