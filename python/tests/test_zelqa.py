"""The zelqa.v1 package reads the bytes the C++ encoder writes.

The encoder's bytes come from the zelqa_encode_fixture program of the build
directory named by CORVANE_BUILD_DIR (default: build/ of the repository).
"""

import math
import os
import pathlib
import subprocess

import pytest

import zelqa.v1 as zv1

REPO = pathlib.Path(__file__).resolve().parents[2]


def _fixture_path():
    build = pathlib.Path(os.environ.get("CORVANE_BUILD_DIR", REPO / "build"))
    return build / "src" / "zelqa" / "zelqa_encode_fixture"


@pytest.fixture(scope="module")
def encoded():
    path = _fixture_path()
    if not path.exists():
        pytest.skip(f"{path} is not built (set CORVANE_BUILD_DIR to the build directory)")
    return subprocess.run([str(path)], capture_output=True, check=True).stdout


@pytest.fixture(scope="module")
def instance(encoded):
    return zv1.Instance.from_bytes(encoded)


def test_instance_header(instance):
    assert instance.sense == zv1.Instance.MAXIMIZE
    assert instance.description.description == "sample instance"
    assert instance.format_version == 0


def test_decision_variables(instance):
    dvs = instance.decision_variables
    assert [v.id for v in dvs] == [1, 2, 3]
    assert all(isinstance(v, zv1.DecisionVariable) for v in dvs)
    x1, x2, y = dvs
    assert x1.kind == zv1.DecisionVariable.BINARY
    assert (x1.bound.lower, x1.bound.upper) == (0.0, 1.0)
    assert (x1.name, list(x1.subscripts)) == ("x", [0])
    assert list(x2.subscripts) == [1]
    # An integer variable's bound [-2.5, 10.2] is fitted to [-2, 10].
    assert y.kind == zv1.DecisionVariable.INTEGER
    assert (y.bound.lower, y.bound.upper) == (-2.0, 10.0)
    assert not y.has("substituted_value")
    assert y.parameters == {}


def test_objective(instance):
    f = instance.objective
    assert isinstance(f, zv1.Function)
    # 2*x1*x2 + 3*x3 - 1
    assert f.kind == "quadratic"
    q = f.quadratic
    assert (list(q.first_ids), list(q.second_ids), list(q.coefficients)) == ([1], [2], [2.0])
    assert [(t.id, t.coefficient) for t in q.linear.terms] == [(3, 3.0)]
    assert q.linear.constant == -1.0


def test_constraints(instance):
    cons = instance.constraints
    assert [c.id for c in cons] == [0, 5]
    one_hot, limit = cons
    assert one_hot.equality == zv1.Constraint.EQUAL_TO_ZERO
    assert one_hot.name == "one_hot"
    assert one_hot.function.kind == "linear"
    terms = sorted((t.id, t.coefficient) for t in one_hot.function.linear.terms)
    assert terms == [(1, 1.0), (2, 1.0)]
    assert one_hot.function.linear.constant == -1.0
    assert limit.equality == zv1.Constraint.LESS_THAN_OR_EQUAL_TO_ZERO
    assert list(limit.subscripts) == [-1, 2]


def test_named_functions(instance):
    (total,) = instance.named_functions
    assert isinstance(total, zv1.NamedFunction)
    assert (total.id, total.name, list(total.subscripts)) == (1, "total", [7])
    assert total.parameters == {"unit": "kg"}
    assert isinstance(total.function, zv1.Function) and total.function.kind == "linear"
    assert sorted((t.id, t.coefficient) for t in total.function.linear.terms) == [(1, 1.0), (3, 1.0)]
    assert instance.removed_constraints == []


def test_removed_constraint_fields():
    raw = zv1.RemovedConstraint().raw
    raw.constraint.id = 6
    raw.removed_reason = "fixed"
    entry = raw.removed_reason_parameters.add()
    entry.key, entry.value = "by", "presolve"
    rc = zv1.RemovedConstraint.from_bytes(zv1.RemovedConstraint(raw).to_bytes())
    assert isinstance(rc.constraint, zv1.Constraint) and rc.constraint.id == 6
    assert (rc.removed_reason, rc.removed_reason_parameters) == ("fixed", {"by": "presolve"})


def test_constraint_hints(instance):
    hints = instance.constraint_hints
    assert isinstance(hints, zv1.ConstraintHints)
    (one_hot,) = hints.one_hot_constraints
    assert isinstance(one_hot, zv1.OneHot)
    assert (one_hot.constraint_id, list(one_hot.decision_variables)) == (0, [1, 2])
    assert hints.sos1_constraints == []


def test_round_trip_is_byte_identical(encoded, instance):
    assert instance.to_bytes() == encoded
    assert zv1.Instance.from_bytes(instance.to_bytes()) == instance


@pytest.mark.parametrize(
    "cls, data, check",
    [
        # The zero function: the constant member set to 0.0.
        (zv1.Function, bytes.fromhex("09 00 00 00 00 00 00 00 00"), lambda f: f.kind == "constant" and f.constant == 0.0),
        # 2*x3 + 1 as a linear function.
        (
            zv1.Function,
            bytes.fromhex("12 16 0a 0b 08 03 11 00 00 00 00 00 00 00 40 11 00 00 00 00 00 00 f0 3f"),
            lambda f: [(t.id, t.coefficient) for t in f.linear.terms] == [(3, 2.0)] and f.linear.constant == 1.0,
        ),
        # 4*x1*x2*x3 as a polynomial.
        (
            zv1.Function,
            bytes.fromhex("22 10 0a 0e 0a 03 01 02 03 11 00 00 00 00 00 00 10 40"),
            lambda f: [(list(m.ids), m.coefficient) for m in f.polynomial.terms] == [([1, 2, 3], 4.0)],
        ),
        # A constraint without any field: id 0, unspecified equality, no function.
        (zv1.Constraint, b"", lambda c: c.id == 0 and c.function is None),
        (zv1.Sos1, bytes.fromhex("0807120102"), lambda s: s.binary_constraint_id == 7 and list(s.big_m_constraint_ids) == [2]),
        (zv1.OneHot, bytes.fromhex("0803120105"), lambda h: h.constraint_id == 3 and list(h.decision_variables) == [5]),
    ],
)
def test_from_bytes_of_each_class(cls, data, check):
    obj = cls.from_bytes(data)
    assert isinstance(obj, cls)
    assert check(obj)
    assert cls.from_bytes(obj.to_bytes()) == obj


def test_map_fields_read_as_dicts():
    raw = zv1.DecisionVariable().raw
    raw.id = 4
    entry = raw.parameters.add()
    entry.key, entry.value = "group", "a"
    dv = zv1.DecisionVariable.from_bytes(zv1.DecisionVariable(raw).to_bytes())
    assert dv.parameters == {"group": "a"}


def test_special_doubles_survive():
    raw = zv1.DecisionVariable().raw
    raw.bound.lower = -math.inf
    raw.bound.upper = math.inf
    raw.substituted_value = 0.0
    dv = zv1.DecisionVariable.from_bytes(zv1.DecisionVariable(raw).to_bytes())
    assert (dv.bound.lower, dv.bound.upper) == (-math.inf, math.inf)
    assert dv.has("substituted_value") and dv.substituted_value == 0.0


def test_garbage_is_a_decode_error():
    with pytest.raises(Exception) as info:
        zv1.Instance.from_bytes(b"\xff\xff\xff")
    assert "Error parsing message" in str(info.value) or "DecodeError" in type(info.value).__name__


def test_wrapper_refuses_other_messages():
    with pytest.raises(TypeError):
        zv1.Instance(zv1.Function().raw)


def test_dependency_map_and_hashing():
    raw = zv1.Instance().raw
    entry = raw.decision_variable_dependency.add()
    entry.key = 4
    entry.value.constant = 2.5
    inst = zv1.Instance.from_bytes(zv1.Instance(raw).to_bytes())
    dep = inst.decision_variable_dependency
    assert list(dep) == [4] and isinstance(dep[4], zv1.Function) and dep[4].constant == 2.5
    assert inst.objective is None
    with pytest.raises(TypeError):
        hash(inst)


@pytest.mark.parametrize("lazy", [False, True], ids=["decoded", "undecoded"])
def test_field_attributes_are_read_only_and_other_names_come_from_the_message(lazy):
    raw = zv1.Constraint().raw
    raw.id = 7
    raw.function.constant = 1.5
    c = zv1.Constraint._from_trusted_bytes(raw.SerializeToString()) if lazy else zv1.Constraint(raw)
    for change in (lambda: setattr(c, "id", 3), lambda: delattr(c, "function")):
        with pytest.raises(AttributeError, match="^'Constraint' object has no attribute '(id|function)'$"):
            change()
    # Names that are not fields: protobuf's own, or unknown to both.
    assert c.DESCRIPTOR.full_name == "zelqa.v1.Constraint"
    assert [f.name for f, _ in c.ListFields()] == ["id", "function"]
    for name in ("no_such_field", "_private"):
        with pytest.raises(AttributeError, match=f"^{name}$"):
            getattr(c, name)
    assert c.id == 7 and c.function.kind == "constant" and c.name == "" and c.parameters == {}


def test_every_field_read_first_on_undecoded_bytes(encoded):
    """Each field as the first read of an object holding only its bytes (which
    is what decodes them) gives what the decoded message gives, for every class
    of the encoder's instance."""
    eager = zv1.Instance.from_bytes(encoded)
    objects = [
        (zv1.Instance, eager),
        (zv1.DecisionVariable, eager.decision_variables[0]),
        (zv1.Function, eager.objective),
        (zv1.Constraint, eager.constraints[0]),
        (zv1.NamedFunction, eager.named_functions[0]),
        (zv1.ConstraintHints, eager.constraint_hints),
    ]
    for cls, decoded in objects:
        data = decoded.to_bytes()
        for field in cls._pb_class.DESCRIPTOR.fields:
            lazy = cls._from_trusted_bytes(data)
            assert getattr(lazy, field.name) == getattr(decoded, field.name), (cls.__name__, field.name)
            assert lazy.to_bytes() == data and lazy == decoded, (cls.__name__, field.name)
