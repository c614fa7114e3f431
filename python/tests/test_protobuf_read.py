"""from_protobuf on bytes that are not a written model: one table of the
reader's errors with their exact codes and texts, the errors of the model
layer it lifts, and hostile input (malformed wire data, expansion bombs, id
cycles, huge counts) that must end in a ProtobufError and nothing else."""

import os
import resource

import pytest

import corvane as cv
from schema_messages import load, message

pb = load()

CORRUPT = "The serialized model is corrupted or was produced by an incompatible Corvane version."
INCOMPLETE = "The serialized model is incomplete or corrupted."
INVALID = "Invalid protobuf message; the bytes are corrupted or were not produced by Corvane"


def version_text(v):
    return (f"Unsupported schema version {v}: this Corvane supports versions 1 to 2.\n\nPossible fix: if the version "
            "is above the supported range, update corvane; otherwise re-export the model with a supported Corvane "
            "release.")


def reference(i):
    return f"Invalid internal expression reference (node id `{i}`).\n\n{CORRUPT}"


def unspecified(enum, msg):
    return f"Unspecified enum value for `{enum}` in the `{msg}` message.\n\n{INCOMPLETE}"


def missing(field, msg):
    return f"The required field `{field}` is missing from the `{msg}` message.\n\n{INCOMPLETE}"


def literal_node(nodes, value):
    n = nodes.add()
    n.latex.SetInParent()
    n.literal.number.type = pb.NumberLit.INTEGER
    n.literal.number.value = value % 2**64
    return len(nodes) - 1


def fvar_node(nodes, name):
    n = nodes.add()
    n.latex.SetInParent()
    n.fvar.name = name
    return len(nodes) - 1


def base():
    """Problem("p") as the writer writes it."""
    m = pb.Message()
    m.ParseFromString(cv.to_protobuf(cv.Problem("p")))
    return m


def with_objective(fill):
    m = base()
    m.problem.objective.Clear()
    fill(m.problem.objective)
    return m


def placeholder(m, name="a"):
    return m.problem.namespace.parameters.add().placeholder


def scalar_placeholder(m, name):
    p = placeholder(m)
    p.name = name
    p.dtype.scalar = pb.DataType.FLOAT
    p.array_repr.ndim = 0
    p.array_repr.jagged = False
    return p


def objective_of_nodes(build):
    def fill(e):
        e.root_id = build(e.expr_nodes)
    return with_objective(fill)


def tensor_fold(both=False, axis_ids=None):
    def build(nodes):
        a = fvar_node(nodes, "a")
        n = nodes.add()
        n.latex.SetInParent()
        if both:
            n.tensor_fold.axes.append(0)
            n.tensor_fold.axis_ids.append(a)
            return len(nodes) - 1
        fold = len(nodes) - 1
        n.tensor_fold.kind = pb.SUM
        n.tensor_fold.operand_id = a
        n.tensor_fold.axis_ids.append(axis_ids(nodes))
        return fold
    return objective_of_nodes(build)


def comparison_constraint(sense):
    m = base()
    c = m.problem.constraints["c"].constraints.add()
    c.name = "c"
    c.simple_comparison.sense = sense
    return m


def nested_tuples(depth):
    m = base()
    p = placeholder(m)
    p.name = "t"
    p.array_repr.ndim = 0
    p.array_repr.jagged = False
    d = p.dtype
    for _ in range(depth):
        d = d.tuple.types.add()
    d.scalar = pb.DataType.FLOAT
    return m


def total_dict_key(fill):
    m = base()
    p = placeholder(m)
    p.name = "d"
    p.dtype.scalar = pb.DataType.FLOAT
    fill(p.total_dict.dict_type.key_types.add())
    return m


def serialized(m):
    return m.SerializeToString()


def problem_bytes(build):
    p = cv.Problem("p")
    build(p)
    return cv.to_protobuf(p)


def shape_mismatch():
    m = base()
    p = scalar_placeholder(m, "a")
    p.array_repr.ndim = 2
    p.array_repr.shape_exprs.add()
    return serialized(m)


def undeclared_label():
    m = base()
    p = placeholder(m)
    p.name = "a"
    p.dtype.category_label.label = "C"
    p.array_repr.ndim = 0
    p.array_repr.jagged = False
    return serialized(m)


def unstorable_named_expr():
    m = base()
    n = m.problem.namespace.parameters.add().named_expr
    n.name = "s"
    n.save_in_zelqa = True
    def build(nodes):
        a, b = literal_node(nodes, 1), literal_node(nodes, 2)
        t = nodes.add()
        t.latex.SetInParent()
        t.tuple.component_ids.extend([a, b])
        return len(nodes) - 1
    n.expr.root_id = build(n.expr.expr_nodes)
    return serialized(m)


def later_placeholder():
    m = base()
    n = m.problem.namespace.parameters.add().named_expr
    n.name = "s"
    n.expr.root_id = fvar_node(n.expr.expr_nodes, "a")
    scalar_placeholder(m, "a")
    return serialized(m)


def two_xs():
    m = pb.Message()
    m.ParseFromString(problem_bytes(lambda p: p.Float("x")))
    m.problem.namespace.parameters.append(m.problem.namespace.parameters[0])
    return serialized(m)


def lambda_node(body=None, pattern=None):
    def build(nodes):
        n = nodes.add()
        n.latex.SetInParent()
        lam = getattr(n, "lambda")
        if body is not None:
            lam.body_id = body
        if pattern is not None:
            lam.pattern_id = pattern
            fvar_node(nodes, "i")
        return 0
    return serialized(objective_of_nodes(build))


CASES = [
    # (what, bytes, code, text)
    ("empty input reports version 0", b"", "E-PE0001", version_text(0)),
    ("version 3", serialized((lambda m: (setattr(m, "version", 3), m)[1])(base())), "E-PE0001", version_text(3)),
    ("version 2 without a problem", bytes.fromhex("08 02"), "E-PE0006",
     "The serialized message has an empty body.\n\nPossible fix: ensure the bytes were produced by Corvane's "
     "protobuf serialization."),
    ("truncated varint", bytes.fromhex("ff"), "E-PE0007", INVALID),
    ("version with the length-delimited wire type", bytes.fromhex("0a 01 02"), "E-PE0007", INVALID),
    ("sense is tested before the name", bytes.fromhex("08 02 12 00"), "E-PE0002", unspecified("sense", "Problem")),
    ("no name", bytes.fromhex("08 02 12 02 18 01"), "E-PE0003", missing("name", "Problem")),
    ("no namespace", bytes.fromhex("08 02 12 05 0a 01 70 18 01"), "E-PE0003", missing("namespace", "Problem")),
    ("no objective", serialized((lambda m: (m.problem.ClearField("objective"), m)[1])(base())), "E-PE0005",
     "The serialized problem has no objective function"),
    ("objective without nodes", serialized(with_objective(lambda e: e.SetInParent())), "E-PE0000", reference(0)),
    ("root id equal to the node count", serialized(with_objective(lambda e: (literal_node(e.expr_nodes, 1),
                                                                             setattr(e, "root_id", 1)))),
     "E-PE0000", reference(1)),
    ("root id 2^64 - 1", serialized(with_objective(lambda e: (literal_node(e.expr_nodes, 1),
                                                              setattr(e, "root_id", 2**64 - 1)))),
     "E-PE0000", reference(18446744073709551615)),
    ("constraint sense NotEqual, before its missing operands", serialized(comparison_constraint(pb.NOT_EQUAL)),
     "E-PE0004", "Enum `Constraint.SimpleComparison.sense` has the invalid variant `NotEqual`; only `Equal`, "
     "`LessThanEqual`, or `GreaterThanEqual` are valid"),
    ("constraint sense 0", serialized(comparison_constraint(0)), "E-PE0002",
     unspecified("sense", "Constraint.SimpleComparison")),
    ("constraint without left side", serialized(comparison_constraint(pb.EQUAL)), "E-PE0003",
     missing("SimpleComparison.left", "Constraint")),
    ("both axis fields, with no kind and no operand", serialized(tensor_fold(both=True)), "E-PE0008",
     "Conflicting axes fields: both `axis_ids` and `axes` are specified.\n\nPossible fix: specify `axes` only "
     "(`axis_ids` is deprecated)."),
    ("axis literal -1", serialized(tensor_fold(axis_ids=lambda nodes: literal_node(nodes, -1))), "E-PE0009",
     "Invalid axis expression: expected a literal natural number, but got `-1`"),
    ("node without latex", serialized(objective_of_nodes(lambda nodes: (nodes.add().fvar.SetInParent(), 0)[1])),
     "E-PE0003", missing("latex", "ExprNode")),
    ("node without kind", serialized(objective_of_nodes(lambda nodes: (nodes.add().latex.SetInParent(), 0)[1])),
     "E-PE0003", missing("kind", "ExprNode")),
    ("lambda body out of range before a missing pattern", lambda_node(body=5), "E-PE0000", reference(5)),
    ("lambda without body", lambda_node(pattern=1), "E-PE0003", missing("Lambda.body_id", "ExprNode")),
    ("subscript style 7", serialized(objective_of_nodes(
        lambda nodes: (literal_node(nodes, 1), nodes[0].latex.subscript_styles.append(7), 0)[2])),
     "E-PE0002", unspecified("SubscriptStyle", "LatexMetadata")),
    ("binary_numeric kind 9", serialized(objective_of_nodes(
        lambda nodes: (nodes.add().latex.SetInParent(), setattr(nodes[0].binary_numeric, "kind", 9), 0)[2])),
     "E-PE0002", unspecified("kind", "BinaryNumeric")),
    ("DataType.ScalarKind 5 is malformed", serialized((lambda m: (
        setattr(scalar_placeholder(m, "a").dtype, "scalar", 5), m)[1])(base())), "E-PE0007", INVALID),
    ("DecisionVar.Kind 6", serialized((lambda m: (
        setattr(m.problem.namespace.parameters.add().decision_var, "kind", 6), m)[1])(base())), "E-PE0002",
     unspecified("kind", "DecisionVar")),
    ("placeholder without jagged", serialized((lambda m: (
        scalar_placeholder(m, "a").array_repr.ClearField("jagged"), m)[1])(base())), "E-PE0003",
     missing("repr.jagged", "Placeholder")),
    ("parameter without a member", serialized((lambda m: (m.problem.namespace.parameters.add(), m)[1])(base())),
     "E-PE0003", missing("var", "Namespace.Parameter")),
    ("str key of a total dictionary", serialized(total_dict_key(lambda k: setattr(k, "str", 0))), "E-PE0004",
     "Enum `KeyType.Type` has the invalid variant `Str`; only `RangeNat`, `Variants`, or `CatLabel` are valid"),
    ("tuples nested 50 deep pass the nesting limit", serialized(nested_tuples(50)), "E-PE0007", INVALID),
    # Errors of the model layer, lifted without their traceback.
    ("a name declared twice", two_xs(), "E-MD0101",
     "The name `x` is already used by a placeholder of type `float`.\n\nPossible fix: choose a different name."),
    ("a named expression using a later placeholder", later_placeholder(), "E-TE0005",
     "Unbound variable `a`.\n\nPossible fix: define it in the problem before using it."),
    ("shape entries other than ndim", shape_mismatch(), "E-MD0000",
     "Dimension mismatch: placeholder `a` is declared to be of dimension 2, but given inconsistent shape [:]"),
    ("undeclared category label", undeclared_label(), "E-MD0102",
     "Undefined category label `C`; available category labels: []"),
    ("save_in_zelqa of a tuple", unstorable_named_expr(), "E-MD0008", None),
]


@pytest.mark.parametrize("what,data,code,text", CASES, ids=[c[0] for c in CASES])
def test_reader_errors(what, data, code, text):
    with pytest.raises(cv.ProtobufError) as info:
        cv.from_protobuf(data)
    assert info.value.error_code == code
    if text is not None:
        assert str(info.value) == message(code, text)
    assert "Traceback" not in str(info.value)


def test_tuples_nested_40_deep_are_read():
    q = cv.from_protobuf(serialized(nested_tuples(40)))
    assert "t" in q.placeholders


# ---- Hostile input

EXAMPLE = bytes.fromhex(
    "08 02 12 65 0a 01 70 18 01 22 2a 0a 23 0a 21 0a 01 78 20 01 2a 00 3a 0a 12 08 0a 00 12 04 0a 02 08 01 42 0c"
    " 12 0a 0a 00 12 06 0a 04 08 01 10 01 12 03 0a 01 43 2a 09 12 07 0a 00 1a 03 0a 01 78 32 27 0a 01 63 12 22"
    " 0a 20 0a 01 63 1a 1b 08 05 12 09 12 07 0a 00 1a 03 0a 01 78 1a 0c 12 0a 0a 00 12 06 0a 04 08 01 10 01")


def read_or_error(data):
    try:
        return cv.from_protobuf(data)
    except cv.ProtobufError as e:
        assert e.error_code.startswith(("E-PE", "E-MD", "E-TE")), e.error_code
        return None


def test_every_prefix_and_every_byte_change_of_an_example(capfd):
    assert len(EXAMPLE) == 105
    assert read_or_error(EXAMPLE) is not None
    for n in range(len(EXAMPLE)):
        read_or_error(EXAMPLE[:n])
    for i in range(len(EXAMPLE)):
        for b in range(256):
            if b != EXAMPLE[i]:
                read_or_error(EXAMPLE[:i] + bytes([b]) + EXAMPLE[i + 1:])
    out, err = capfd.readouterr()
    assert out == "" and err == ""


def chain_of_shared(count):
    """`count` nodes, each referring twice to the one before: 2^count nodes
    when expanded."""
    def build(nodes):
        fvar_node(nodes, "x")
        for i in range(1, count):
            n = nodes.add()
            n.latex.SetInParent()
            n.binary_numeric.kind = pb.BinaryNumeric.ADD
            n.binary_numeric.left_id = i - 1
            n.binary_numeric.right_id = i - 1
        return count - 1
    return serialized(objective_of_nodes(build))


def cycle(length):
    def build(nodes):
        for i in range(length):
            n = nodes.add()
            n.latex.SetInParent()
            n.unary_numeric.kind = pb.UnaryNumeric.NEG
            n.unary_numeric.operand_id = (i + 1) % length
        return 0
    return serialized(objective_of_nodes(build))


def huge_ndim():
    m = base()
    scalar_placeholder(m, "a").array_repr.ndim = 2**64 - 1
    return serialized(m)


def rss_kb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss


MALFORMED = [
    ("length 2^63", bytes.fromhex("12 80 80 80 80 80 80 80 80 80 01")),
    ("11-byte varint", bytes.fromhex("08 ff ff ff ff ff ff ff ff ff ff 01")),
    ("field number 0", bytes.fromhex("08 02 00 01")),
    ("wire type 6", bytes.fromhex("08 02 0e")),
    ("wire type 7", bytes.fromhex("08 02 0f")),
    ("invalid UTF-8", bytes.fromhex("08 02 12 03 0a 01 ff")),
    ("unknown group nested a million deep", bytes.fromhex("08 02") + b"\x1b" * 10**6 + b"\x1c" * 10**6),
    ("self cycle", cycle(1)),
    ("two-node cycle", cycle(2)),
    ("64 nodes each used twice", chain_of_shared(64)),
    ("ndim 2^64 - 1", huge_ndim()),
]


@pytest.mark.parametrize("what,data", MALFORMED, ids=[c[0] for c in MALFORMED])
def test_malformed_input_is_an_invalid_message(what, data, capfd):
    before = rss_kb()
    with pytest.raises(cv.ProtobufError) as info:
        cv.from_protobuf(data)
    assert (info.value.error_code, str(info.value)) == ("E-PE0007", message("E-PE0007", INVALID))
    assert rss_kb() - before < 64 * 1024
    assert capfd.readouterr() == ("", "")


def test_an_unreachable_cycle_is_ignored():
    def build(nodes):
        for i in range(2):
            n = nodes.add()
            n.latex.SetInParent()
            n.unary_numeric.kind = pb.UnaryNumeric.NEG
            n.unary_numeric.operand_id = 1 - i
        return literal_node(nodes, 1)
    q = cv.from_protobuf(serialized(objective_of_nodes(build)))
    assert repr(q).startswith('Problem(name="p", sense=MINIMIZE, objective=1')


def test_huge_numbers_in_nodes_give_coded_type_errors():
    def bvar(nodes):
        n = nodes.add()
        n.latex.SetInParent()
        n.bvar.binder_index = 2**64 - 1
        n.bvar.var_offset = 2**64 - 1
        return 0

    def roll(nodes):
        a = fvar_node(nodes, "a")
        n = nodes.add()
        n.latex.SetInParent()
        n.roll.array_id = a
        n.roll.offset_id = literal_node(nodes, 1)
        n.roll.axis = 2**64 - 1
        return 1

    for build in (bvar, roll):
        m = objective_of_nodes(build)
        p = scalar_placeholder(m, "a")
        p.array_repr.ndim = 1
        with pytest.raises(cv.ProtobufError) as info:
            cv.from_protobuf(serialized(m))
        assert info.value.error_code.startswith("E-TE"), str(info.value)


def test_a_bound_variable_past_its_lambdas_pattern_is_dangling():
    # The reader leaves binding to typing: a lambda body naming a variable
    # its pattern does not bind is reported as dangling, not as a fault of
    # the substitution that opens the body.
    def build(p):
        N = p.Length("N")
        x = p.BinaryVar("x", shape=[N])
        p.objective = cv.sum(N, lambda i: x[i])
    m = pb.Message()
    m.ParseFromString(problem_bytes(build))
    bound = [n.bvar for n in m.problem.objective.expr_nodes if n.HasField("bvar") and n.bvar.HasField("binder_index")]
    assert len(bound) == 1
    bound[0].var_offset = 47
    with pytest.raises(cv.ProtobufError) as info:
        cv.from_protobuf(serialized(m))
    assert info.value.error_code == "E-TE0000"
    assert "Internal error: dangling bound variable" in str(info.value)


def test_repeated_problem_fields_merge():
    one = serialized(base())[2:]  # the `problem` field of Problem("p")
    q = cv.from_protobuf(bytes.fromhex("08 02") + one * 10**6)
    assert repr(q) == repr(cv.Problem("p"))


DEPTH = int(os.environ.get("CORVANE_DEEP_TEST_DEPTH", 10**6))


@pytest.mark.no_refleak(reason="writes and reads a million-node chain")
def test_a_million_node_chain_writes_and_reads_back():
    p = cv.Problem("p")
    N = p.Length("N")
    x = p.BinaryVar("x", shape=[N])
    e = x[0]
    for i in range(1, DEPTH):
        e = e + i
    p += p.Constraint("c", e <= 1)
    data = cv.to_protobuf(p)
    q = cv.from_protobuf(data)
    assert cv.to_protobuf(q) == data
