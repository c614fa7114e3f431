"""Byte identity of compilation with an earlier build: every model of the seeded family in compile_digest_models.py
is compiled, and the SHA-256 of its instance's bytes (or of the failure's class, code and full text with its
frames) must equal the digest recorded in compile_digests.txt. Beside them, lambda values whose bodies hold `and`
or `or` over an outer bound variable go through the evaluation tool, printed, compared (applied) and hashed (a
set made unique), and the tool's whole output is digested the same way; so are the two failing million-element
sums. The family runs twice: through the evaluator's fast paths and through its general paths alone (the reference
evaluation), and both must give the recorded digests.

The digests were recorded once, with CORVANE_WRITE_COMPILE_DIGESTS=1 (which writes the file instead of
comparing), from the build before the evaluator was reshaped; they are not regenerated to make a change pass."""

import hashlib
import json
import os
import pathlib
import random
import subprocess
import sys

import pytest

import compile_digest_models as models
import corvane._corvane as cv
import testing_module

MODELS = 2400
LAMBDA_CASES = 400
DIGESTS = pathlib.Path(__file__).with_name("compile_digests.txt")
WRITING = os.environ.get("CORVANE_WRITE_COMPILE_DIGESTS") == "1"
# Texts quote the generator's source lines under its absolute path, which depends on where the tree is checked
# out: the path is recorded by file name only.
# The outermost frame names the line of compile_digest_models.compile_model that called the compilation.
MODELS_PATH = str(pathlib.Path(models.__file__).resolve())


def digest(text):
    return hashlib.sha256(text.encode() if isinstance(text, str) else text).hexdigest()


def failure_digest(error):
    text = str(error).replace(MODELS_PATH, pathlib.Path(MODELS_PATH).name)
    return digest(f"{type(error).__module__}.{type(error).__qualname__}\n{getattr(error, 'error_code', None)}\n{text}")


def compiled_digest(problem, data, options):
    try:
        instance = models.compile_model(problem, data, dict(options, constraint_detection=False))
    except Exception as error:  # noqa: BLE001 - a failure is an outcome to record
        return "error " + failure_digest(error)
    return "bytes " + digest(instance.to_bytes())


def model_outcome(seed):
    try:
        problem, data, options = models.model(seed)
    except Exception as error:  # noqa: BLE001 - so is a model the type checker refuses
        return "build " + failure_digest(error)
    return compiled_digest(problem, data, options)


# ---- lambda values through the evaluation tool -----------------------------------------------


def comparison(op, var, bound):
    return {"op": op, "case": "scalar", "args": [{"var": var}, {"int": bound}]}


def lambda_tree(rng):
    """λx. λy. body, where the body combines a comparison of the inner variable with one of the outer by
    `and` or `or`, the inner operand first (so it is stuck when the lambda is printed), now and then nested
    once more or negated."""
    def atom(var):
        return comparison(rng.choice(["lt", "leq", "gt", "eql", "neq"]), var, rng.randint(-3, 3))

    body = {"op": rng.choice(["and", "or"]), "case": "bool", "args": [atom("y"), atom("x")]}
    if rng.random() < 0.4:
        body = {"op": rng.choice(["and", "or", "xor", "diff"]), "case": "bool",
                "args": [body if rng.random() < 0.5 else atom("y"), atom("x") if rng.random() < 0.5 else body]}
    if rng.random() < 0.2:
        body = {"op": "not", "args": [body], "case": "bool"}
    return {"lam": "x", "body": {"lam": "y", "body": body}}


def lambda_case(rng):
    """The tool trees of one case: the lambda bound at two outer values, printed, applied and made unique."""
    outer = lambda_tree(rng)
    first = {"op": "apply", "args": [outer, {"int": rng.randint(-3, 3)}]}
    second = {"op": "apply", "args": [outer, {"int": rng.randint(-3, 3)}]}
    return [
        first,
        {"op": "apply", "args": [first, {"int": rng.randint(-3, 3)}]},
        {"op": "unique", "case": "set", "args": [{"set": [first, second, first]}]},
        {"op": "eql", "case": "scalar", "args": [first, second]},
    ]


def lambda_outcome(eval_json, index):
    texts = []
    for tree in lambda_case(random.Random(10**6 + index)):
        try:
            texts.append(eval_json(json.dumps(tree)))
        except Exception as error:  # noqa: BLE001
            texts.append(f"raised {type(error).__qualname__}: {error}")
    return "tool " + digest("\n".join(texts))


# ---- the recorded digests -----------------------------------------------------------------------

FAMILY = [f"model {seed}" for seed in range(MODELS)] + [f"lambda {index}" for index in range(LAMBDA_CASES)]
MILLION = ["deep index", "deep division"]
# The sanitizer pass lowers the depth of deep tests; the million-element sums only have digests at full size.
DEPTH = int(os.environ.get("CORVANE_DEEP_TEST_DEPTH", 10**6))


def outcome(name, eval_json):
    if name.startswith("model "):
        return model_outcome(int(name.split()[1]))
    if name.startswith("lambda "):
        return lambda_outcome(eval_json, int(name.split()[1]))
    make = models.deep_index if name == "deep index" else models.deep_division
    problem, data = make()
    return compiled_digest(problem, data, {})


def recorded():
    table = {}
    for line in DIGESTS.read_text().splitlines():
        name, _, result = line.rpartition(": ")
        table[name] = result
    return table


def mismatches(names, eval_json):
    table = recorded()
    assert list(table) == FAMILY + MILLION
    return [name for name in names if outcome(name, eval_json) != table[name]]


@pytest.fixture(scope="module")
def eval_json():
    return testing_module.load().eval_json


# The digests were recorded before constraint detection found hints, so the family compiles without it here;
# test_detected_hints.py compares every model compiled with and without it.
@pytest.fixture(params=["fast paths", "reference evaluation"])
def evaluation(request):
    was = cv._set_reference_evaluation(request.param == "reference evaluation")
    yield request.param
    cv._set_reference_evaluation(was)


def mismatches_in_own_process(group, evaluation):
    """The mismatches of FAMILY or MILLION (`group`), compiled in a fresh interpreter. An instance lists its
    stored named functions in the order of their names' symbols, which the process draws the first time it meets
    each name: models that other test files of this process built before would reorder the functions of later
    ones, so the family always compiles in a process that has met no name yet, as when it was recorded."""
    run = subprocess.run([sys.executable, __file__, group, evaluation], capture_output=True, text=True, timeout=3600)
    assert run.returncode == 0, run.stderr[-4000:]
    return json.loads(run.stdout.splitlines()[-1])


def test_the_family_matches_the_recorded_build(eval_json, evaluation):
    if WRITING:
        if evaluation == "reference evaluation":
            pytest.skip("the digests are written from one evaluation")
        names = FAMILY + MILLION
        DIGESTS.write_text("".join(f"{name}: {outcome(name, eval_json)}\n" for name in names))
        return
    assert mismatches_in_own_process("family", evaluation) == []


@pytest.mark.no_refleak(reason="a million-element compilation per run; the family covers the same paths")
@pytest.mark.skipif(DEPTH < 10**6, reason="recorded at a million elements only")
def test_failures_in_million_element_sums_match_the_recorded_build(eval_json, evaluation):
    if WRITING:
        pytest.skip("written with the family")
    assert mismatches_in_own_process("million", evaluation) == []


if __name__ == "__main__":
    group, evaluation = sys.argv[1], sys.argv[2]
    cv._set_reference_evaluation(evaluation == "reference evaluation")
    print(json.dumps(mismatches(FAMILY if group == "family" else MILLION, testing_module.load().eval_json)))
