"""from_protobuf(to_protobuf(p)) gives a new problem that is_same as p, for
every placeholder form, variable kind, bound form, named expression, label,
constraint form, node kind and LaTeX form; version 1 reads like version 2;
the accepted buffer types."""

import math

import pytest

import corvane as cv
from schema_messages import load

pb = load()


def declarations(p):
    N = p.Length("N")
    M = p.Dim("M")
    L = p.CategoryLabel("L", description="labels", latex="\\mathcal{L}")
    p.Float("f", description="", latex="f_0")
    p.Integer("i2", ndim=2)
    p.Binary("b", shape=[N, None])
    p.Natural("jag", ndim=2, jagged=True)
    p.Natural("below", less_than=N + 1)
    p.Graph("g", dtype=L)
    p.Placeholder("t", dtype=(int, (cv.DataType.BINARY, float)), ndim=1)
    p.Placeholder("lab", dtype=L, shape=[M])
    p.TotalDict("d", dtype=int, dict_keys=N)
    p.Integer("d2", dict_keys=(L, ("a", "b")))
    p.PartialDict("k1", dtype=float, dict_keys=["a", "b"])
    p.PartialDict("k3", dtype=float, dict_keys=(str, 3))
    p.Float("k4", dict_keys=str, partial_dict=True)
    return N, M, L


def declared(p):
    declarations(p)
    return p.Float("w") * 2


def all_variables(p):
    N, M, L = declarations(p)
    U = p.Float("U", shape=[N])
    p.BinaryVar("xb", shape=[N, M])
    p.IntegerVar("xi", shape=[3], lower_bound=-1, upper_bound=2.5)
    p.ContinuousVar("xc", shape=[N], lower_bound=0, upper_bound=U, latex="x^c", description="cont")
    p.SemiIntegerVar("xsi", shape=(3, 4), lower_bound=1, upper_bound=5)
    p.SemiContinuousVar("xsc", lower_bound=1, upper_bound=5)
    p.ContinuousVar("xf", shape=[N], lower_bound=lambda i: -U[i], upper_bound=lambda i: U[i] + 1)
    p.BinaryVar("xd", dict_keys=["a", "b"])
    xl = p.IntegerVar("xl", dict_keys=(L, N), lower_bound=0, upper_bound=10)
    return cv.sum(L, lambda l: cv.sum(N, lambda n: xl[l, n]))


def named(p):
    N = p.Length("N")
    a = p.Float("a", shape=[N])
    x = p.ContinuousVar("x", shape=[N], lower_bound=0, upper_bound=1)
    s = p.NamedExpr("s", cv.sum(N, lambda i: a[i] * x[i]), save_in_zelqa=True, description="total", latex="S")
    p.NamedExpr("t", s + 1)
    p.NamedExpr("u", [1, 2], save_in_zelqa=False)
    return s


def constraints(p):
    N = p.Length("N")
    L = p.CategoryLabel("L")
    x = p.BinaryVar("x", shape=[N])
    y = p.ContinuousVar("y", lower_bound=0, upper_bound=1)
    p += p.Constraint("one", cv.sum(x) == 1, description="exactly one")
    p += p.Constraint("le", y <= 0.5)
    p += p.Constraint("ge", 0.1 <= y)
    p += p.Constraint("fam", lambda i: x[i] <= y, domain=N)
    p += p.Constraint("fam", lambda i: x[i] >= 0, domain=N)
    p += p.Constraint("pairs", lambda i, j: x[i] + x[j] <= 1, domain=cv.product(cv.range(3), cv.range(2)))
    p += p.Constraint("labels", lambda l: y <= 1, domain=L)
    return y


def every_node(p):
    """Every node kind and operator, each term a named expression of its own
    (which may have any type)."""
    N = p.Length("N")
    L = p.CategoryLabel("L")
    A = p.Float("A", ndim=2)
    v = p.Float("v", shape=[N])
    d = p.TotalDict("d", dtype=float, dict_keys=N)
    x = p.ContinuousVar("x", shape=[N], lower_bound=0, upper_bound=1)
    a, b = v[0], v[1]
    unary = [cv.abs, cv.sqrt, cv.sin, cv.cos, cv.tan, cv.asin, cv.acos, cv.atan, cv.sinh, cv.cosh, cv.tanh, cv.asinh,
             cv.acosh, cv.atanh, cv.exp, cv.ln, cv.log10, cv.log2, cv.ceil, cv.floor, cv.neg]
    terms = [f(a) for f in unary] + [
        a + b, a - b, a * b, a / b, a % 2, a ** 2, cv.min(a, b), cv.max(a, b),
        cv.band(a >= 0, b <= 1), cv.bor(a == 0, b != 1), cv.xor(a < 0, b > 1), cv.bnot(a > 0),
        cv.diff(cv.set(v), cv.set(v)),
        cv.sum(v), cv.prod(v), cv.min(v), cv.max(v), cv.sum(A, axis=[0]), cv.max(A, axis=[1, 0]),
        cv.roll(v, 1), cv.roll(A, 1, axis=1), cv.map(lambda e: e * 2, v), cv.filter(lambda e: e >= 0, v),
        cv.flat_map(lambda r: cv.set(r), cv.rows(A)), cv.keys(d), cv.values(d), cv.items(d), cv.enumerate(v), cv.ndenumerate(A),
        cv.unique(v), cv.set(v), cv.rows(A), cv.indices(A), A.len_at(1), cv.count(L), cv.sum(L, lambda l: 1),
        cv.range(N), cv.range(1, N), cv.range(1, N, 2), cv.genarray(lambda i: v[i], [N]), cv.gendict(lambda i: v[i], N),
        v[1:], v[::2], v[1:3:1], A[0, 1], cv.sum(N, lambda i: x[i]),
        cv.sum(cv.product(cv.range(2), cv.range(3)), lambda i, j: i * j),
        [1, 2.5, -0.0, math.nan], {1: 2, 3: 4}, (1, "s", "", True, False), -1, 2**63 - 1, -2**63,
        cv.Expression(a).with_latex("\\alpha"),
    ]
    for i, t in enumerate(terms):
        p.NamedExpr(f"n{i}", t)
    return cv.sum(N, lambda i: v[i] * x[i])


def empty_texts():
    """Empty names, descriptions, LaTeX and strings are written, apart from
    absent ones."""
    p = cv.Problem("", description="")
    e = p.Float("e", description="", latex="")
    p.CategoryLabel("C", description="", latex="")
    p += e + cv.sum(cv.map(lambda s: 0, ["", "a"]))
    return p


def model_table():
    """Each model's objective is set once (see the fixed-point test)."""
    def with_objective(build):
        def make():
            p = cv.Problem("p", sense=cv.ProblemSense.MAXIMIZE, description="a model")
            p += build(p)
            return p
        return make

    return [
        ("declarations", with_objective(declared)),
        ("all variables", with_objective(all_variables)),
        ("named expressions", with_objective(named)),
        ("constraints", with_objective(constraints)),
        ("every node", with_objective(every_node)),
        ("empty texts", empty_texts),
    ]


@pytest.mark.parametrize("case,make", model_table(), ids=[c for c, _ in model_table()])
def test_round_trip(case, make):
    p = make()
    q = cv.from_protobuf(cv.to_protobuf(p))
    assert q is not p
    assert cv.is_same(q, p)
    assert cv.to_protobuf(q) == cv.to_protobuf(p)


def untouched():
    return cv.Problem("p")


def many_additions():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", lower_bound=0, upper_bound=1)
    p += x
    p += 2 * x
    return p


@pytest.mark.parametrize("make", [untouched, many_additions])
def test_objectives_not_set_once_reach_a_fixed_point(make):
    p = make()
    r = cv.from_protobuf(cv.to_protobuf(p))
    assert cv.is_same(r, cv.from_protobuf(cv.to_protobuf(r)))
    assert repr(r) == repr(p)


def varint(n):
    out = bytearray()
    while n >= 0x80:
        out.append(n & 0x7F | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out)


def field(number, payload):
    return varint(number << 3 | 2) + varint(len(payload)) + payload


def fold_objective(axis_ids):
    """The objective sum(A, axis=[1])[0] as a node list written by hand,
    its axes in the deprecated axis_ids (given as the bytes of that field)."""
    latex = field(1, b"")
    nodes = [
        latex + field(3, field(1, b"A")),
        latex + field(2, field(1, bytes.fromhex("08 01 10 01"))),
        latex + field(18, bytes.fromhex("08 01 10 00") + axis_ids),
        latex + field(2, field(1, bytes.fromhex("08 01"))),
        latex + field(23, bytes.fromhex("08 02") + field(2, b"\x03")),
    ]
    return bytes.fromhex("08 04") + b"".join(field(2, n) for n in nodes)


@pytest.mark.parametrize("axis_ids", [bytes.fromhex("18 01"), field(3, b"\x01")], ids=["unpacked", "packed"])
def test_version_1_reads_like_version_2_with_axis_ids_as_axes(axis_ids):
    p = cv.Problem("p")
    A = p.Float("A", ndim=2)
    p += cv.sum(A, axis=[1])[0]
    current = cv.to_protobuf(p)
    m = pb.Message()
    m.ParseFromString(current)
    m.version = 1
    m.problem.ClearField("objective")
    # A second `problem` field merges into the first.
    old = m.SerializeToString() + field(2, field(5, fold_objective(axis_ids)))
    assert cv.is_same(cv.from_protobuf(old), cv.from_protobuf(current))


def test_buffer_types():
    p = cv.Problem("p")
    p.Float("x")
    data = cv.to_protobuf(p)
    r = cv.from_protobuf(data)
    assert cv.is_same(cv.from_protobuf(bytearray(data)), r)
    assert cv.is_same(cv.Problem.from_protobuf(buf=data), r)
    # The static method behaves alike on an instance.
    assert cv.is_same(p.from_protobuf(data), r)
    for bad, name in [(memoryview(data), "memoryview"), (list(data), "list"), ("abc", "str")]:
        with pytest.raises(TypeError) as info:
            cv.from_protobuf(bad)
        assert str(info.value) == f"argument 'buf': '{name}' object cannot be cast as 'bytes' or 'bytearray'"
        assert not isinstance(info.value, cv.ProtobufError)
