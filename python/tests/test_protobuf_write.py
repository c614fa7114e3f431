"""to_protobuf: the exact bytes of small models, what the written messages
hold when decoded with the schema's generated classes (sharing, order of
nodes and parameters, empty expressions, map entries), the same bytes in a
fresh process, and the writer's three errors."""

import os
import subprocess
import sys

import pytest

import corvane as cv
import testing_module
from schema_messages import load, message

pb = load()


def hx(text):
    return bytes.fromhex(text)


def decoded(problem):
    m = pb.Message()
    m.ParseFromString(cv.to_protobuf(problem))
    return m


EMPTY = hx("08 02 12 13 0a 01 70 18 01 22 00 2a 0a 12 08 0a 00 12 04 0a 02 08 01")


def test_empty_problem():
    p = cv.Problem("p")
    assert cv.to_protobuf(p) == EMPTY
    assert p.to_protobuf() == EMPTY
    # sense Maximize; a description after the name, the length growing to 0x16.
    assert cv.to_protobuf(cv.Problem("p", sense=cv.ProblemSense.MAXIMIZE)) == EMPTY.replace(hx("18 01"), hx("18 02"))
    assert cv.to_protobuf(cv.Problem("p", description="d")) == (
        hx("08 02 12 16 0a 01 70 12 01 64 18 01 22 00 2a 0a 12 08 0a 00 12 04 0a 02 08 01"))


def test_shared_operand_is_one_node():
    p = cv.Problem("p")
    x = p.Float("x")
    p += x + x
    assert cv.to_protobuf(p) == hx(
        "08 02 12 31 0a 01 70 18 01 22 11 0a 0f 12 0d 0a 01 78 22 02 08 01 2a 04 08 00 18 00 2a 17 08 01 12 07 0a 00"
        " 1a 03 0a 01 78 12 0a 0a 00 72 06 08 01 10 00 18 00")


def test_label_variable_and_constraint():
    p = cv.Problem("p")
    p.CategoryLabel("C")
    x = p.BinaryVar("x")
    p += x
    p += p.Constraint("c", x <= 1)
    assert cv.to_protobuf(p) == hx(
        "08 02 12 65 0a 01 70 18 01 22 2a 0a 23 0a 21 0a 01 78 20 01 2a 00 3a 0a 12 08 0a 00 12 04 0a 02 08 01 42 0c"
        " 12 0a 0a 00 12 06 0a 04 08 01 10 01 12 03 0a 01 43 2a 09 12 07 0a 00 1a 03 0a 01 78 32 27 0a 01 63 12 22"
        " 0a 20 0a 01 63 1a 1b 08 05 12 09 12 07 0a 00 1a 03 0a 01 78 1a 0c 12 0a 0a 00 12 06 0a 04 08 01 10 01")


def objective_nodes(build):
    p = cv.Problem("p")
    p += build(p)
    objective = decoded(p).problem.objective
    return objective, list(objective.expr_nodes)


def test_nodes_are_shared_unless_their_latex_differs():
    objective, nodes = objective_nodes(lambda p: (lambda x: x * x + x * x)(p.Float("x")))
    assert [n.WhichOneof("kind") for n in nodes] == ["fvar", "binary_numeric", "binary_numeric"]
    assert objective.root_id == len(nodes) - 1
    _, nodes = objective_nodes(lambda p: (lambda x: x + cv.Expression(x).with_latex("X"))(p.Float("x")))
    assert [n.WhichOneof("kind") for n in nodes] == ["fvar", "fvar", "binary_numeric"]
    assert nodes[1].latex.custom_latex == "X" and not nodes[0].latex.HasField("custom_latex")


def test_lambda_pattern_has_no_binder_index_and_comes_after_the_body():
    _, nodes = objective_nodes(lambda p: cv.sum(p.Length("N"), lambda i: i))
    kinds = [n.WhichOneof("kind") for n in nodes]
    lam = kinds.index("lambda")
    node = getattr(nodes[lam], "lambda")  # a keyword, so no attribute syntax
    body, pattern = nodes[node.body_id], nodes[node.pattern_id]
    assert body.bvar.HasField("binder_index") and body.bvar.HasField("var_offset")
    assert not pattern.bvar.HasField("binder_index") and pattern.bvar.HasField("var_offset")
    assert node.body_id < node.pattern_id < lam


def test_tensor_fold_writes_axes_and_never_axis_ids():
    _, nodes = objective_nodes(lambda p: cv.sum(p.Float("a", ndim=2), axis=[1])[0])
    fold = next(n.tensor_fold for n in nodes if n.WhichOneof("kind") == "tensor_fold")
    assert list(fold.axes) == [1] and list(fold.axis_ids) == []


def test_parameters_in_dependency_order_and_open_axes_empty():
    p = cv.Problem("p")
    s = p.NamedExpr("s", 1)
    b = p.Float("b", shape=[2, None])
    N = p.Length("N")
    c = p.Float("c", shape=[N])
    t = p.NamedExpr("t", cv.sum(c) + s)
    x = p.ContinuousVar("x", shape=[N], lower_bound=0, upper_bound=1)
    p.Float("scalar")
    del t, x
    m = decoded(p)
    names = [getattr(q, q.WhichOneof("var")).name for q in m.problem.namespace.parameters]
    # Placeholders, named expressions, decision variables, each in declaration
    # order, but every item after what it refers to.
    assert names == ["b", "N", "c", "scalar", "s", "t", "x"]
    shape = m.problem.namespace.parameters[0].placeholder.array_repr.shape_exprs
    assert len(shape) == 2 and shape[1] == pb.Expr()
    scalar = m.problem.namespace.parameters[3].placeholder.array_repr
    assert list(scalar.shape_exprs) == [] and scalar.HasField("ndim") and scalar.HasField("jagged")


def test_one_map_entry_per_constraint_name():
    p = cv.Problem("p")
    N = p.Length("N")
    x = p.BinaryVar("x", shape=[N])
    p += p.Constraint("b", x[0] <= 1)
    p += p.Constraint("a", lambda i: x[i] >= 0, domain=N)
    p += p.Constraint("a", lambda i: x[i] <= 1, domain=N)
    m = decoded(p)
    entries = m.problem.constraints
    assert sorted(entries) == ["a", "b"]
    assert [c.name for c in entries["a"].constraints] == ["a", "a"]
    assert [c.comparison_family.body.expr_nodes[-1].WhichOneof("kind") for c in entries["a"].constraints] == [
        "lambda", "lambda"]


FRESH = """
import sys
import corvane as cv
p = cv.Problem("p")
N = p.Length("N")
C = p.CategoryLabel("C")
D = p.CategoryLabel("D")
a = p.Float("a", shape=[N])
b = p.Float("b", shape=[N])
x = p.ContinuousVar("x", shape=[N], lower_bound=0, upper_bound=a)
p += cv.sum(N, lambda i: a[i] * x[i] + b[i])
for name in "zyxwv":
    p += p.Constraint(name, lambda i: x[i] <= b[i], domain=N)
sys.stdout.buffer.write(cv.to_protobuf(p))
"""


def test_a_fresh_process_writes_the_same_bytes():
    # The child inherits the environment (the sanitizer pass preloads its
    # runtime through it) with only the hash seed and the path set.
    runs = [subprocess.run([sys.executable, "-c", FRESH], capture_output=True, check=True, env=dict(
        os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p), PYTHONHASHSEED=str(seed))).stdout
        for seed in (1, 2)]
    assert runs[0] == runs[1] and runs[0]


T = testing_module.load()

SIG = ("Internal error: cannot serialize `Expression::Sig` to protobuf.\n\n"
       "This construct is not supported by Corvane's protobuf serialization.")
CYCLE = ("Cyclic dependency between parameters in the problem namespace.\n\nThe model cannot be serialized.\n\n"
         "Possible fix: break the cycle by removing one of the references forming the cycle.")
CAPACITY = ("Internal error: failed to encode the protobuf message: failed to encode Protobuf message; "
            "insufficient buffer capacity (required: 23, remaining: 10).")


@pytest.mark.parametrize("case,code,text,internal", [
    ("sig_objective", "E-PE0100", SIG, True),
    ("sig_deep", "E-PE0100", SIG, True),
    ("cycle", "E-PE0101", CYCLE, False),
    # The objective is converted before the namespace is ordered.
    ("cycle_and_sig", "E-PE0100", SIG, True),
    ("capacity", "E-PE0102", CAPACITY, True),
])
def test_writer_errors(case, code, text, internal):
    with pytest.raises(cv.ProtobufError) as info:
        T.encode_failure(case)
    assert str(info.value) == message(code, text, internal)
    assert info.value.error_code == code


def test_argument_errors():
    with pytest.raises(TypeError) as info:
        cv.to_protobuf(None)
    assert str(info.value) == "argument 'problem': 'NoneType' object cannot be cast as 'Problem'"
    with pytest.raises(NotImplementedError, match="^not yet implemented: Problem.get_problem_schema$"):
        cv.Problem("p").get_problem_schema()
