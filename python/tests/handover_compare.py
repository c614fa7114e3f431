"""Run as a script in a fresh process by test_zelqa_handover.py: imports zelqa.v1 and corvane in the order given,
compiles the models of the compile and SDK tests, and compares every object the hand-over returned with a plain
eager parse of the same bytes, through everything the zelqa.v1 classes expose; and says what from_bytes makes of
the malformed bytes of test_zelqa_handover.py. Prints one JSON object.

Usage: handover_compare.py zelqa-first|corvane-first MODELS STEP SDK_BYTES_PATH
(the models of the compile-digest family with seeds 0, STEP, 2 STEP, ... below MODELS)"""

import json
import sys

if sys.argv[1] == "zelqa-first":
    import zelqa.v1 as zv1
    import corvane as cv
else:
    import corvane as cv
    import zelqa.v1 as zv1

import compile_digest_models as models
import knapsack_model
from test_zelqa_handover import malformed_outcomes
from zelqa_exposed import exposed


def differences(obj, label):
    """What differs between an object holding undecoded bytes and an eager parse of its bytes, as texts."""
    cls = type(obj)
    found = [] if type(obj._message) is bytes else [f"{label}: the bytes were decoded at the hand-over"]
    data = obj.to_bytes()
    eager = cls.from_bytes(data)
    # Each view starts from an untouched object, so that it is the first read that decodes.
    fresh = [cls._from_trusted_bytes(data) for _ in range(5)]
    checks = [
        ("to_bytes", data, eager.to_bytes()),
        ("fields", exposed(fresh[0]), exposed(eager)),
        ("repr", repr(fresh[1]), repr(eager)),
        ("equal", fresh[2] == eager and eager == fresh[3], True),
        ("to_bytes after a read", (fresh[4].raw, fresh[4].to_bytes())[1], data),
        ("raw", obj.raw.SerializeToString(deterministic=True), data),
    ]
    for name, got, want in checks:
        if got != want:
            found.append(f"{label}: {name} differs")
    try:
        hash(cls._from_trusted_bytes(data))
        found.append(f"{label}: hashable")
    except TypeError:
        pass
    return found


def compiled_objects():
    """(label, object) for every zelqa.v1 object the compilation returns in the models."""
    for seed in range(0, int(sys.argv[2]), int(sys.argv[3])):
        try:
            problem, data, options = models.model(seed)
            # The family is here for the breadth of its instances; hints come from the small problem below, so
            # the family compiles without detection, which would multiply the time under the sanitizers.
            yield f"model {seed}", models.compile_model(problem, data, dict(options, constraint_detection=False))
        except Exception:  # noqa: BLE001 - failing models return no instance
            continue
    p, x = knapsack_model.knapsack()
    c = cv.Compiler.from_problem(p, knapsack_model.knapsack_data())
    yield "knapsack function", c.eval_function(2 * x[0] + x[1] * x[2] - 1)
    yield "knapsack constant", c.eval_function(x[0] - x[0] + 0.0 * x[1] - 0.0)
    yield "knapsack", c.eval_problem(p)
    yield "knapsack variable", c.get_decision_variable_by_name("x", [2])
    family = p.Constraint("each", lambda i: 2 * x[i] - x[i + 1] <= i, domain=cv.range(3))
    for i, constraint in enumerate(c.eval_constraints(family)):
        yield f"knapsack constraint {i}", constraint
    yield "random instance", p.generate_random_instance(options={"N": {"value": range(2, 5)}}, seed=5)
    hinted = cv.Problem("hinted")
    y = hinted.BinaryVar("y", shape=[3, 3])
    hinted += hinted.Constraint("pick", lambda i: cv.sum(3, lambda j: y[i, j]) == 1, domain=cv.range(2))
    hinted += hinted.Constraint("at_most", cv.sum(3, lambda j: y[2, j]) <= 1)
    yield "hinted", hinted.eval({})


def main():
    found = []
    count = 0
    for label, obj in compiled_objects():
        count += 1
        found += differences(obj, label)
    # The SDK's sample instance, written by the C++ encoder.
    with open(sys.argv[4], "rb") as f:
        found += differences(zv1.Instance._from_trusted_bytes(f.read()), "SDK sample")
    print(json.dumps({"objects": count, "differences": found, "malformed": malformed_outcomes(zv1)}))


if __name__ == "__main__":
    main()
