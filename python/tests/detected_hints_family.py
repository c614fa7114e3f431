"""The seeded model family of compile_digest_models.py compiled with and without constraint detection: both fail
alike, or the instances differ only in hints, and every hint is sound (a one-hot record names an equality over the
sum of its binary variables minus 1, a binary SOS1 record such a sum at most 1, a big-M constraint ties a listed
variable to a binary of its record). The four test_detected_hints_family_*.py files each check a quarter."""

import compile_digest_models as models
from sizes import size
from zelqa.v1 import instance_pb2

MODELS = 2400
# Under the sanitizer pass every tenth model; the plain and leak passes take them all.
STRIDE = size(1, 10)


def quarter(k):
    """The seeds of the k-th of four test files: each file runs in one test process, so four spread the
    family's compilations, two with and without detection a model, over four."""
    return range(k * MODELS // 4, (k + 1) * MODELS // 4, STRIDE)


def family_outcome(problem, data, options, detection):
    try:
        return problem.eval(data, constraint_detection=detection, **options), None
    except Exception as error:  # noqa: BLE001 - a failure is an outcome to compare
        return None, f"{type(error).__qualname__}: {error}"


def linear_terms(constraint):
    """{id: coefficient} and the constant of a constraint whose function is linear (None otherwise)."""
    function = constraint.function
    kind = function.WhichOneof("function")
    if kind != "linear":
        return None
    return {t.id: t.coefficient for t in function.linear.terms}, function.linear.constant


def check_records(message):
    constraints = {c.id: c for c in message.constraints}
    binary = {v.id for v in message.decision_variables if v.kind == v.KIND_BINARY}
    EQUAL, LEQ = 1, 2
    for record in message.constraint_hints.one_hot_constraints:
        listed = set(record.decision_variables)
        assert listed <= binary
        constraint = constraints[record.constraint_id]
        assert constraint.equality == EQUAL
        terms, constant = linear_terms(constraint)
        assert terms in ({v: 1.0 for v in listed}, {v: -1.0 for v in listed})
        assert constant == -next(iter(terms.values()))
    for record in message.constraint_hints.sos1_constraints:
        listed = set(record.decision_variables)
        constraint = constraints[record.binary_constraint_id]
        terms, constant = linear_terms(constraint)
        if not record.big_m_constraint_ids:
            assert listed <= binary
            assert constraint.equality == LEQ and (terms, constant) == ({v: 1.0 for v in listed}, -1.0)
            continue
        binaries_of_record = set(terms)
        for big_m_id in record.big_m_constraint_ids:
            big_m_terms, _ = linear_terms(constraints[big_m_id])
            assert len(big_m_terms) == 2
            (plus,) = [v for v, a in big_m_terms.items() if a == 1.0]
            (minus,) = [v for v, a in big_m_terms.items() if a < 0]
            assert plus in listed and minus in binaries_of_record and minus in binary


def check_seeds(seeds):
    for seed in seeds:
        try:
            problem, data, options = models.model(seed)
        except Exception:  # noqa: BLE001 - a model the type checker refuses has nothing to compile
            continue
        with_hints, failure = family_outcome(problem, data, options, None)
        without, failure_without = family_outcome(problem, data, options, False)
        assert failure == failure_without, seed
        if failure:
            continue
        message = instance_pb2.Instance.FromString(with_hints.to_bytes())
        reference = instance_pb2.Instance.FromString(without.to_bytes())
        check_records(message)
        message.ClearField("constraint_hints")
        reference.ClearField("constraint_hints")
        assert message == reference, seed
