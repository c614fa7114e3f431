"""The hints a default compile finds: one-hot constraints (a sum of binary variables equal to 1) and SOS1 structures
(such a sum at most 1, with the big-M constraints c <= M * x tied to it), over single constraints and families, the
settings that bound the search, and the models whose records must be dropped rather than fail the compile."""

import os
import subprocess
import sys
import textwrap

import pytest

import corvane as cv
from general_path import both

Config = cv.ConstraintDetectionConfig
Name = cv.ConstraintHintName


class Compiled:
    """One model compiled the two default ways, with the names the expected records are written in."""

    def __init__(self, p, data, config=None, fixed=None):
        self.compiler = cv.Compiler.from_problem(p, data, fixed_variables=fixed)
        options = {} if config is None else {"constraint_detection": config}
        self.inst = self.compiler.eval_problem(p, **options)
        if fixed is None:
            assert p.eval(data, **options).to_bytes() == self.inst.to_bytes()
        hints = self.inst.constraint_hints
        self.one_hot = [(h.constraint_id, frozenset(h.decision_variables)) for h in hints.one_hot_constraints]
        self.sos1 = [(h.binary_constraint_id, frozenset(h.big_m_constraint_ids), frozenset(h.decision_variables))
                     for h in hints.sos1_constraints]
        # Each distinct record is kept once, at its first occurrence.
        assert len(set(self.one_hot)) == len(self.one_hot), self.one_hot
        assert len(set(self.sos1)) == len(self.sos1), self.sos1

    def C(self, name, *subscript):
        return self.compiler.get_constraint_id_by_name(name)[subscript]

    def V(self, name, *subscript):
        return self.compiler.get_decision_variable_by_name(name, list(subscript) if subscript else None).id


def binaries(p):
    return p.BinaryVar("x"), p.BinaryVar("y")


def xy_sum(p):
    x, y = binaries(p)
    return x + y


def bounded(p):
    return (p.ContinuousVar("c", lower_bound=0, upper_bound=5), p.ContinuousVar("d", lower_bound=0, upper_bound=5))


def single(expr_of):
    def make():
        p = cv.Problem("p")
        p += p.Constraint("k", expr_of(p))
        return p, {}
    return make


def onehot_xy(r):
    return [(r.C("k"), {r.V("x"), r.V("y")})]


def sos1_xy(r):
    return [(r.C("k"), set(), {r.V("x"), r.V("y")})]


def one_sum(p, integer=False):
    X = p.IntegerVar("X", shape=[3], lower_bound=0, upper_bound=1) if integer else p.BinaryVar("X", shape=[3])
    return cv.sum(X) == 1


def no_record_models():
    """Constraints near a one-hot or SOS1 form that no rule covers: a coefficient other than 1, a variable that is
    not binary, a right side that is not the number 1."""
    def cd(p):
        c, d = bounded(p)
        return c + d == 1

    return {
        "2x + y == 1": lambda p: (lambda x, y: 2 * x + y == 1)(*binaries(p)),
        "x + y >= 1": lambda p: xy_sum(p) >= 1,
        "x + z == 1": lambda p: p.BinaryVar("x") + p.IntegerVar("z", lower_bound=0, upper_bound=1) == 1,
        "c + d == 1": cd,
        "x + y + 1 == 1": lambda p: xy_sum(p) + 1 == 1,
        "x + y == 2": lambda p: xy_sum(p) == 2,
        "x + y <= 2": lambda p: xy_sum(p) <= 2,
        "sum(X) == 1, X integer in [0, 1]": lambda p: one_sum(p, integer=True),
    }


ONE_HOT_SINGLES = {
    "x + y == 1": (single(lambda p: xy_sum(p) == 1), onehot_xy),
    "1 == x + y": (single(lambda p: 1 == xy_sum(p)), onehot_xy),
    "x + y + 1 == 2": (single(lambda p: xy_sum(p) + 1 == 2), onehot_xy),
    "sum(X) == 1": (single(one_sum), lambda r: [(r.C("k"), {r.V("X", j) for j in range(3)})]),
}


@pytest.mark.parametrize("make,expected", ONE_HOT_SINGLES.values(), ids=ONE_HOT_SINGLES.keys())
def test_one_hot_single_constraints(make, expected):
    r = Compiled(*make())
    assert r.one_hot == [(c, frozenset(v)) for c, v in expected(r)]
    assert r.sos1 == []


def test_sos1_of_a_binary_sum():
    r = Compiled(*single(lambda p: xy_sum(p) <= 1)())
    assert r.sos1 == [(c, frozenset(m), frozenset(v)) for c, m, v in sos1_xy(r)]
    assert r.one_hot == []


def test_constraints_no_rule_covers_give_no_record():
    for label, expr_of in no_record_models().items():
        r = Compiled(*single(expr_of)())
        assert (r.one_hot, r.sos1) == ([], []), label
    p, _ = single(lambda p: xy_sum(p) == p.Float("P"))()
    r = Compiled(p, {"P": 1.0})
    assert (r.one_hot, r.sos1) == ([], [])


def family_rows(domain_of, n):
    p = cv.Problem("p")
    N, M = p.Natural("N"), p.Natural("M")
    x2 = p.BinaryVar("x2", shape=[N, M])
    p += p.Constraint("row", lambda i: cv.sum(M, lambda j: x2[i, j]) == 1, domain=domain_of(N))
    return p, {"N": n, "M": 3}


@pytest.mark.parametrize("domain_of,n,members", [
    (lambda N: N, 2, [0, 1]),
    (lambda N: cv.set([0, 2]), 3, [0, 2]),
], ids=["domain N", "domain a set"])
def test_a_family_gives_one_record_a_member_in_domain_order(domain_of, n, members):
    r = Compiled(*family_rows(domain_of, n))
    assert r.one_hot == [(r.C("row", i), frozenset(r.V("x2", i, j) for j in range(3))) for i in members]
    assert r.sos1 == []


def member_rows(name, shape, body, sense="=="):
    """A family over range(count) of rows body(var, i), and the elements each member's record must name."""
    def make(count):
        p = cv.Problem("p")
        var = p.BinaryVar(name, shape=shape)
        p += p.Constraint("m", lambda i: body(var, i) == 1 if sense == "==" else body(var, i) <= 1, domain=count)
        return p
    return make


# Each member's record names exactly the elements its row subscripts, at
# every axis (row-major ids), with literal and computed positions and
# through nested sums, and not when one of them is fixed to a value or
# named twice.
MEMBER_ELEMENTS = {
    "three axes, a literal last": (
        member_rows("x3", [2, 3, 4], lambda v, i: cv.sum(3, lambda j: v[i, j, 1])), 2, None, "one_hot",
        lambda i: [("x3", i, j, 1) for j in range(3)]),
    "axes swapped, SOS1": (
        member_rows("t", [3, 2], lambda v, i: cv.sum(3, lambda j: v[j, i]), "<="), 2, None, "sos1",
        lambda i: [("t", j, i) for j in range(3)]),
    "computed positions": (
        member_rows("y", [4], lambda v, i: v[3 - i] + v[i]), 3, None, "one_hot", lambda i: [("y", 3 - i), ("y", i)]),
    "an inner sum inside an inner sum": (
        member_rows("x3", [2, 3, 4], lambda v, i: cv.sum(3, lambda j: cv.sum(4, lambda k: v[i, j, k]))), 2, None,
        "one_hot", lambda i: [("x3", i, j, k) for j in range(3) for k in range(4)]),
    "the whole variable beside its row repeats elements": (
        member_rows("x2", [2, 3], lambda v, i: cv.sum(3, lambda j: v[i, j]) + cv.sum(v)), 2, None, "one_hot",
        lambda i: None),
    "a fixed element drops its member": (
        member_rows("x2", [2, 3], lambda v, i: cv.sum(3, lambda j: v[i, j])), 2, {"x2": {(1, 2): 1}}, "one_hot",
        lambda i: [("x2", 0, j) for j in range(3)] if i == 0 else None),
}


@pytest.mark.parametrize("make,count,fixed,kind,elements", MEMBER_ELEMENTS.values(), ids=MEMBER_ELEMENTS.keys())
def test_family_members_name_the_elements_they_subscript(make, count, fixed, kind, elements):
    r = Compiled(make(count), {}, fixed=fixed)
    expected = [(r.C("m", i), frozenset(r.V(*e) for e in elements(i))) for i in range(count) if elements(i)]
    assert [(c, v) for c, *_, v in getattr(r, kind)] == expected


def family_of(shape, row, domain=None, fixed=None, more=None):
    """A family "m" over `domain` (range of the first axis by default) of the comparisons row(var), with its
    compile options."""
    def make():
        p = cv.Problem("p")
        var = p.BinaryVar("v", shape=shape)
        p += p.Constraint("m", row(var), domain=cv.range(shape[0]) if domain is None else domain)
        if more is not None:
            more(p, var)
        return p, {} if fixed is None else {"fixed_variables": fixed}
    return make


def tied_to_big_m(p, var):
    u = p.ContinuousVar("u", shape=[4, 3], lower_bound=0, upper_bound=5)
    p += p.Constraint("link", lambda i, j: u[i, j] <= 5 * var[i, j], domain=cv.product(cv.range(4), cv.range(3)))


# The shapes a family member's variables are read in straight off the hint
# tree (sums over rows, nested sums, literal and transposed positions, a
# product domain, a whole variable beside a row, big-M links) and some it
# leaves to the general path (a computed position, a fixed element).
DIRECT_READS = {
    "a sum over each row": family_of([4, 5], lambda v: lambda i: cv.sum(5, lambda j: v[i, j]) == 1),
    "an SOS1 row": family_of([4, 5], lambda v: lambda i: cv.sum(5, lambda j: v[i, j]) <= 1),
    "columns": family_of([3, 4], lambda v: lambda j: cv.sum(3, lambda i: v[i, j]) == 1, domain=cv.range(4)),
    "a sum inside a sum": family_of(
        [2, 3, 4], lambda v: lambda i: cv.sum(3, lambda j: cv.sum(4, lambda k: v[i, j, k])) == 1),
    "a product domain, a literal axis": family_of(
        [3, 4, 2], lambda v: lambda i, j: v[i, j, 0] + v[i, j, 1] == 1, domain=cv.product(cv.range(3), cv.range(4))),
    "the whole variable beside a row": family_of(
        [2, 3], lambda v: lambda i: cv.sum(3, lambda j: v[i, j]) + cv.sum(v) == 1),
    "big-M links": family_of([4, 3], lambda v: lambda i: cv.sum(3, lambda j: v[i, j]) <= 1, more=tied_to_big_m),
    "a computed position": family_of([4, 3], lambda v: lambda i: cv.sum(cv.range(3), lambda j: v[i, j % 2]) == 1),
    "a fixed element": family_of(
        [3, 3], lambda v: lambda i: cv.sum(3, lambda j: v[i, j]) == 1, fixed={"v": {(1, 2): 1}}),
}


@pytest.mark.parametrize("make", DIRECT_READS.values(), ids=DIRECT_READS.keys())
def test_family_members_read_directly_agree_with_the_general_evaluation(make):
    # The general evaluation alone reads no member directly: the bytes,
    # hints included, must be the same.
    p, options = make()
    both(lambda: p.eval({}, **options))


def keyed(constraint_of):
    def make():
        p = cv.Problem("p")
        keys = ["a", "b", "c"]
        z2 = p.BinaryVar("z2", dict_keys=keys)
        w2 = p.BinaryVar("w2", dict_keys=keys)
        D = p.TotalDict("D", dtype=float, dict_keys=keys)
        p += constraint_of(p, z2, w2, D)
        return p, {"D": {k: 1.0 for k in keys}}
    return make


def test_sums_over_dictionary_keys():
    for constraint_of in (lambda p, z2, w2, D: p.Constraint("k", cv.sum(z2) == 1),
                          lambda p, z2, w2, D: p.Constraint("k", cv.sum(cv.keys(D), lambda s: z2[s]) == 1)):
        r = Compiled(*keyed(constraint_of)())
        assert r.one_hot == [(r.C("k"), frozenset(r.V("z2", s) for s in "abc"))]
    r = Compiled(*keyed(lambda p, z2, w2, D: p.Constraint("g", lambda s: z2[s] + w2[s] == 1, domain=cv.keys(D)))())
    assert r.one_hot == [(r.C("g", s), frozenset({r.V("z2", s), r.V("w2", s)})) for s in "abc"]


def test_two_constraints_of_one_term_give_the_first_source():
    p = cv.Problem("p")
    X = p.BinaryVar("X", shape=[3])
    p += p.Constraint("a", cv.sum(X) == 1)
    p += p.Constraint("b", cv.sum(X) == 1)
    r = Compiled(p, {})
    assert r.one_hot == [(r.C("a"), frozenset(r.V("X", j) for j in range(3)))]


@pytest.mark.parametrize("sense,kinds,found", [
    ("==", [Name.OneHot], "one-hot"),
    ("==", [Name.Sos1], None),
    ("==", [], None),
    ("<=", [Name.OneHot], None),
    ("<=", [Name.Sos1], "sos1"),
])
def test_only_the_requested_kinds_are_found(sense, kinds, found):
    make = single(lambda p: (xy_sum(p) == 1) if sense == "==" else (xy_sum(p) <= 1))
    r = Compiled(*make(), config=Config(constraint_hints=kinds))
    assert r.one_hot == ([(c, frozenset(v)) for c, v in onehot_xy(r)] if found == "one-hot" else [])
    assert r.sos1 == ([(c, frozenset(m), frozenset(v)) for c, m, v in sos1_xy(r)] if found == "sos1" else [])


def big_m(bc="c <= 5 * x", with_bd=True, extra=None):
    def make():
        p = cv.Problem("p")
        x, y = binaries(p)
        c, d = bounded(p)
        p += p.Constraint("bin", x + y <= 1)
        p += p.Constraint("bc", {"c <= 5 * x": lambda: c <= 5 * x, "5 * x >= c": lambda: 5 * x >= c,
                                 "c <= x * 5": lambda: c <= x * 5, "c <= 10 * x": lambda: c <= 10 * x}[bc]())
        if with_bd:
            p += p.Constraint("bd", d <= 5 * y)
        if extra:
            p += p.Constraint(extra, c <= 5 * x)
        return p, {}
    return make


def binary_record(r):
    return (r.C("bin"), frozenset(), frozenset({r.V("x"), r.V("y")}))


def big_m_record(r, bc="bc"):
    return (r.C("bin"), frozenset({r.C(bc), r.C("bd")}), frozenset({r.V("c"), r.V("d")}))


@pytest.mark.parametrize("bc", ["c <= 5 * x", "5 * x >= c", "c <= x * 5"])
def test_sos1_with_big_m_partners(bc):
    r = Compiled(*big_m(bc)())
    assert set(r.sos1) == {binary_record(r), big_m_record(r)}
    assert r.one_hot == []


@pytest.mark.parametrize("make,config", [
    (big_m("c <= 10 * x"), None),
    (big_m(with_bd=False), None),
    (big_m(), Config(max_iter=4)),
], ids=["coefficient not the upper bound", "a binary without a partner", "one iteration short"])
def test_big_m_records_need_every_partner_and_five_iterations(make, config):
    r = Compiled(*make(), config=config)
    assert r.sos1 == [binary_record(r)]


def test_big_m_family_tied_to_a_sum_over_its_index():
    p = cv.Problem("p")
    N = p.Natural("N")
    b = p.BinaryVar("b", shape=[N])
    u = p.ContinuousVar("u", shape=[N], lower_bound=0, upper_bound=5)
    p += p.Constraint("bin", cv.sum(N, lambda j: b[j]) <= 1)
    p += p.Constraint("link", lambda i: u[i] <= 5 * b[i], domain=N)
    r = Compiled(p, {"N": 3})
    assert set(r.sos1) == {(r.C("bin"), frozenset(), frozenset(r.V("b", j) for j in range(3))),
                           (r.C("bin"), frozenset(r.C("link", j) for j in range(3)),
                            frozenset(r.V("u", j) for j in range(3)))}


def test_two_big_m_constraints_on_one_comparison_compile():
    r = Compiled(*big_m(extra="bc2")())
    assert len(r.sos1) == 2 and binary_record(r) in r.sos1
    assert any(record in r.sos1 for record in (big_m_record(r), big_m_record(r, "bc2")))


def two_sums():
    p = cv.Problem("p")
    X = p.BinaryVar("X", shape=[3])
    Y = p.BinaryVar("Y", shape=[2])
    p += p.Constraint("a", cv.sum(X) == 1)
    p += p.Constraint("b", cv.sum(Y) == 1)
    return p, {}


def test_settings_bound_the_search():
    r = Compiled(*two_sums())
    records = {(r.C("a"), frozenset(r.V("X", j) for j in range(3))), (r.C("b"), frozenset(r.V("Y", j) for j in range(2)))}
    assert set(r.one_hot) == records
    one = Compiled(*two_sums(), config=Config(max_hints=1)).one_hot
    assert len(one) == 1 and one[0] in records
    for config in (Config(max_hints=0), Config(max_iter=0)):
        assert Compiled(*two_sums(), config=config).one_hot == []
    xy = single(lambda p: xy_sum(p) == 1)
    assert Compiled(*xy(), config=Config(max_iter=3)).one_hot == []
    r = Compiled(*xy(), config=Config(max_iter=4))
    assert r.one_hot == [(c, frozenset(v)) for c, v in onehot_xy(r)]


def test_disabled_detection_finds_nothing():
    p, data = big_m()()
    for options in ({"constraint_detection": False}, {"constraint_detection": Config.disable()}):
        hints = p.eval(data, **options).constraint_hints
        assert (list(hints.one_hot_constraints), list(hints.sos1_constraints)) == ([], [])


def named_product(p):
    x, w = p.BinaryVar("x"), p.BinaryVar("w")
    n = p.NamedExpr("n", x * p.BinaryVar("y"))
    return n + w == 1


def named_row(p):
    x3 = p.BinaryVar("x3", shape=[2, 3])
    return cv.sum(p.NamedExpr("r", x3[0])) == 1


def repeat_x(p):
    x = p.BinaryVar("x")
    return x + x == 1


MENDED = {
    "x + x == 1": (repeat_x, None),
    "sum of X[j % 2]": (lambda p: cv.sum(cv.range(3), lambda j: p.BinaryVar("X", shape=[3])[j % 2]) == 1, None),
    "a fixed variable": (lambda p: xy_sum(p) == 1, {"x": 1}),
    "a named product": (named_product, None),
    "a named array": (named_row, None),
}


@pytest.mark.parametrize("expr_of,fixed", MENDED.values(), ids=MENDED.keys())
def test_records_that_do_not_name_distinct_decision_variables_are_dropped(expr_of, fixed):
    p, data = single(expr_of)()
    r = Compiled(p, data, fixed=fixed)
    assert (r.one_hot, r.sos1) == ([], [])


ROWS = 1000


def rows_of_three(p, name, sense, var="x"):
    """ROWS single constraints name{i}: var[i, 0] + var[i, 1] + var[i, 2] compared with 1; gives their records."""
    v = p.BinaryVar(var, shape=[ROWS, 3])
    for i in range(ROWS):
        total = v[i, 0] + v[i, 1] + v[i, 2]
        p += p.Constraint(f"{name}{i}", total == 1 if sense == "==" else total <= 1)
    return lambda r: [(r.C(f"{name}{i}"), frozenset(r.V(var, i, j) for j in range(3))) for i in range(ROWS)]


def family_of_three(p):
    y = p.BinaryVar("y", shape=[ROWS, 3])
    p += p.Constraint("row", lambda i: cv.sum(3, lambda j: y[i, j]) == 1, domain=ROWS)
    return lambda r: [(r.C("row", i), frozenset(r.V("y", i, j) for j in range(3))) for i in range(ROWS)]


GROWN = {
    "one-hot rows": lambda p: ([rows_of_three(p, "c", "==")], []),
    "SOS1 rows": lambda p: ([], [rows_of_three(p, "s", "<=")]),
    "one-hot and SOS1 rows beside a family": lambda p: (
        [rows_of_three(p, "c", "=="), family_of_three(p)], [rows_of_three(p, "s", "<=", var="z")]),
}


@pytest.mark.parametrize("build", GROWN.values(), ids=GROWN.keys())
def test_every_row_of_a_large_model_keeps_its_record(build):
    # Past the match limit the algebra adds a sum's forms over several
    # passes; a record must not wait for the last of them.
    p = cv.Problem("p")
    one_hot, sos1 = build(p)
    r = Compiled(p, {})
    assert set(r.one_hot) == {record for records in one_hot for record in records(r)}
    assert set(r.sos1) == {(c, frozenset(), v) for records in sos1 for c, v in records(r)}


def run_fresh(program, threads):
    env = dict(os.environ, CORVANE_ENGINE_THREADS=str(threads))
    return subprocess.run([sys.executable, "-c", textwrap.dedent(program)], env=env, capture_output=True,
                          check=True).stdout


THREADS_PROGRAM = """
    import sys
    sys.path[:0] = {path!r}
    import test_detected_hints as t
    for make in t.ALL_MODELS:
        p, data = make()
        sys.stdout.buffer.write(p.eval(data).to_bytes())
"""

ALL_MODELS = [make for make, _ in ONE_HOT_SINGLES.values()] + [
    big_m(), big_m("5 * x >= c"), big_m(extra="bc2"), two_sums, lambda: family_rows(lambda N: N, 2),
    keyed(lambda p, z2, w2, D: p.Constraint("g", lambda s: z2[s] + w2[s] == 1, domain=cv.keys(D)))]


def test_instances_are_identical_at_1_and_15_threads():
    program = THREADS_PROGRAM.format(path=[os.path.dirname(__file__)] + sys.path)
    assert run_fresh(program, 1) == run_fresh(program, 15)


@pytest.mark.no_refleak(reason="a million-term compilation per run")
def test_a_million_term_sum_from_a_loop_compiles_without_a_record():
    depth = int(os.environ.get("CORVANE_DEEP_TEST_DEPTH", 10**6))
    p = cv.Problem("p")
    X6 = p.BinaryVar("X6", shape=[depth])
    e = X6[0]
    for i in range(1, depth):
        e = e + X6[i]
    p += p.Constraint("k", e == 1)
    hints = p.eval({}).constraint_hints
    assert (list(hints.one_hot_constraints), list(hints.sos1_constraints)) == ([], [])
