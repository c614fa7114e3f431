"""Problem.generate_random_dataset and generate_random_instance: seeded
outputs, reproducibility, the forms of generated data, and the failures of
generation with their traces."""

import subprocess
import sys

import numpy as np
import pytest

import corvane as cv
import leakcheck
import testing_module
from coded_errors import HINT, doc_url

T = testing_module.load()
G = cv.generation

FIRST_ROW = [0.9391445850004434, -0.06511935276658232, -0.7460324048682914, -0.3244370577929385,
             0.9998145067841699, -0.24407534521565966, 0.31329468992315457, 0.5220645290926087,
             -0.12919360384851108, 0.30443086831711375, 0.531258381213684]


def first_row_problem(dtype="Float"):
    p = cv.Problem("p")
    N = p.Natural("N")
    getattr(p, dtype)("c", shape=(N,))
    p.BinaryVar("x", shape=(N,))
    return p


FIRST_ROW_OPTIONS = {"N": {"value": range(10, 20)}, "c": {"value": G.closed(-1.0, 1.0)}}


def test_first_row():
    d = first_row_problem().generate_random_dataset(options=FIRST_ROW_OPTIONS, seed=123)
    assert list(d) == ["N", "c"]
    assert d["N"] == 11 and type(d["N"]) is int
    assert isinstance(d["c"], np.ndarray) and d["c"].dtype == object and d["c"].shape == (11,)
    assert d["c"].tolist() == FIRST_ROW
    assert all(type(x) is float for x in d["c"])


def items(d):
    return list(d.items())


def seeded(build, **kwargs):
    p = cv.Problem("p")
    build(p)
    return p.generate_random_dataset(seed=123, **kwargs)


def test_seeded_table():
    d = first_row_problem("Integer").generate_random_dataset(
        options={"N": {"value": range(10, 20)}, "c": {"value": G.value.closed(-10.0, 10.0)}}, seed=123)
    assert d["c"].tolist() == [9, 0, -7, -3, 9, -2, 3, 5, -1, 3, 5]
    assert all(type(x) is int for x in d["c"])

    assert seeded(lambda p: p.Float("f")) == {"f": -3.0330564784378433}

    # the entry for c replaces the default whole: its value range is [-5, 5]
    d = seeded(lambda p: p.Float("c", ndim=1), default={"value": (0.0, 1.0)}, options={"c": {"size": 3}})
    assert d["c"].tolist() == [4.695722925002217, -0.3255967638329116, -3.730162024341457]

    def labelled(p):
        C = p.CategoryLabel("C")
        p.TotalDict("D", dtype=float, dict_keys=C)
    d = seeded(labelled, options={"C": {"keys": ["X", "Y", "X"]}, "D": {"value": G.closed(-1.0, 1.0)}})
    # three draws over X, Y, X: the later X replaces the earlier and keeps its place
    assert items(d["D"]) == [("X", -0.06511935276658232), ("Y", 0.9391445850004434)]
    assert d["C"] == ["X", "Y", "X"]
    assert list(d) == ["D", "C"]

    d = seeded(lambda p: p.PartialDict("P", dtype=float, dict_keys=10), options={"P": {"size": 3, "value": (0.0, 1.0)}})
    assert items(d["P"]) == [(7, 0.33778147110353074), (4, 0.999907253392085), (1, 0.37796232739217017)]

    assert seeded(lambda p: p.CategoryLabel("C"), options={"C": {"size": G.size.closed(2, 4)}}) == {"C": ["C_0", "C_1"]}


def test_repeated_calls_and_fresh_processes_agree_and_unseeded_runs_differ():
    p = first_row_problem()
    a = p.generate_random_dataset(options=FIRST_ROW_OPTIONS, seed=7)
    b = p.generate_random_dataset(options=FIRST_ROW_OPTIONS, seed=7)
    assert a["N"] == b["N"] and a["c"].tolist() == b["c"].tolist()
    script = (
        "import corvane as cv\n"
        "p = cv.Problem('p'); N = p.Natural('N'); p.Float('c', shape=(N,))\n"
        "d = p.generate_random_dataset(options={'N': {'value': range(10, 20)}, "
        "'c': {'value': cv.generation.closed(-1.0, 1.0)}}, seed=7)\n"
        "print(repr([d['N']] + d['c'].tolist()))\n")
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, check=True).stdout
    assert out.strip() == repr([a["N"]] + a["c"].tolist())

    q = cv.Problem("q")
    q.Float("c", shape=(50,))
    assert q.generate_random_dataset()["c"].tolist() != q.generate_random_dataset()["c"].tolist()


def test_defaults_draw_floats_from_minus_five_to_five_and_sizes_from_one_to_five():
    p = cv.Problem("p")
    p.Float("c", ndim=2)
    for seed in range(20):
        c = p.generate_random_dataset(seed=seed)["c"]
        assert 1 <= c.shape[0] <= 5 and 1 <= c.shape[1] <= 5
        assert all(-5.0 <= x <= 5.0 for x in c.flat)


def test_generated_forms():
    p = cv.Problem("p")
    C = p.CategoryLabel("C")
    N = p.Natural("N")
    p.Float("J", ndim=3, jagged=True)
    p.TotalDict("L", dtype=float, dict_keys=["a", "b"])          # literal keys, in declared order
    p.TotalDict("K", dtype=int, dict_keys=(N, C))               # tuple keys, the last component fastest
    d = p.generate_random_dataset(options={"C": {"keys": ["u", "v"]}, "N": {"value": 2},
                                           "J": {"size": (1, 3)}}, seed=4)
    assert list(d["L"]) == ["a", "b"]
    assert list(d["K"]) == [(0, "u"), (0, "v"), (1, "u"), (1, "v")]
    assert all(type(v) is int for v in d["K"].values())

    def depth(x):
        return 1 + depth(x[0]) if isinstance(x, list) and x else (1 if isinstance(x, list) else 0)
    assert isinstance(d["J"], list) and depth(d["J"]) == 3
    p.eval(d)


def test_partial_dict_keys_and_an_evaluated_key_set():
    p = cv.Problem("p")
    N = p.Natural("N")
    p.PartialDict("P", dtype=float, dict_keys=N)
    # the given keys are used as they are, whatever the key type
    d = p.generate_random_dataset(options={"N": {"value": 3}, "P": {"keys": ["k", "j"]}}, seed=1)
    assert list(d["P"]) == ["k", "j"]
    # a size above the number of keys uses every key
    d = p.generate_random_dataset(options={"N": {"value": 3}, "P": {"size": 10}}, seed=1)
    assert sorted(d["P"]) == [0, 1, 2]

    q = cv.Problem("q")
    A = q.Natural("A", shape=(3,))
    # a key set of numbers: evaluated against the data generated before it
    q.TotalDict("D", dtype=float, dict_keys=cv.set(A))
    d = q.generate_random_dataset(options={"A": {"value": range(0, 4)}}, seed=3)
    assert sorted(d["D"]) == sorted(set(d["A"].tolist()))
    q.eval(d)


def test_random_instance_compiles_the_data():
    p = first_row_problem()
    instance = p.generate_random_instance(options=FIRST_ROW_OPTIONS, seed=123)
    import zelqa.v1
    assert isinstance(instance, zelqa.v1.Instance)
    assert len(instance.decision_variables) == 11


def natural_bounded(p):
    N = p.Natural("N")
    p.Natural("m", less_than=N)


FAILURES = [
    (natural_bounded, {"options": {"N": {"value": 0}}}, cv.ModelingError, "E-IG0000",
     "Cannot generate a random value of type `RangeNat<0>`: this type contains no values.\n\nPossible fix: make sure "
     "that the expression `N` specifying the upper bound is a nonzero natural number.",
     ["generating placeholder value", "generating value of type `RangeNat<0>`"]),
    (lambda p: p.Natural("n"), {"options": {"n": {"value": G.value.closed(0.5, 0.9)}}}, cv.ModelingError, "E-IG0002",
     "Cannot generate a random scalar of type `natural`: the value range hint `[0.5, 0.9]` contains no value of that "
     "type", ["generating placeholder value", "generating value of type `natural`"]),
    (lambda p: p.Natural("n"), {"options": {"n": {"value": G.value.open(2.0, 3.0)}}}, cv.ModelingError, "E-IG0002",
     "Cannot generate a random scalar of type `natural`: the value range hint `(2, 3)` contains no value of that "
     "type", ["generating placeholder value", "generating value of type `natural`"]),
    # naturals are signed 64-bit numbers: a range beyond 2^63 - 1 holds none
    (lambda p: p.Natural("n"), {"options": {"n": {"value": (2.0**63, None)}}}, cv.ModelingError, "E-IG0002",
     "Cannot generate a random scalar of type `natural`: the value range hint `[9223372036854776000, inf)` contains no "
     "value of that type", ["generating placeholder value", "generating value of type `natural`"]),
    (lambda p: p.Placeholder("r", dtype=p.Natural("N")), {"options": {"N": {"value": 0}}}, cv.ModelingError,
     "E-IG0000", "Cannot generate a random value of type `RangeNat<0>`: this type contains no values.\n\nPossible "
     "fix: make sure that the expression `N` specifying the upper bound is a nonzero natural number.",
     ["generating placeholder value"]),
    (lambda p: p.Placeholder("v", dtype=p.CategoryLabel("C")), {"options": {"C": {"keys": []}}}, cv.ModelingError,
     "E-IG0001", "Cannot generate a random value for category label `C`: it has no labels defined\n\nPossible fix: "
     "give `C` a non-empty keys list or a size of at least 1 in the generation options.",
     ["generating placeholder value"]),
    (lambda p: p.Float("c", ndim=1), {"options": {"c": {"size": (3, 3)}}}, cv.ModelingError, "E-IG0003",
     "Cannot generate a random collection: the size range hint `[3, 3)` is empty.\n\nPossible fix: give the size "
     "hint a non-empty range in the generation options.", ["generating placeholder value", "generating array value"]),
    (lambda p: p.Float("c", ndim=1), {"options": {"c": {"size": range(3, 3)}}}, cv.ModelingError, "E-IG0003",
     "Cannot generate a random collection: the size range hint `[3, 3)` is empty.\n\nPossible fix: give the size "
     "hint a non-empty range in the generation options.", ["generating placeholder value", "generating array value"]),
    (lambda p: p.Float("c", ndim=2, jagged=True), {"options": {"c": {"size": range(3, 3)}}}, cv.ModelingError,
     "E-IG0003", "Cannot generate a random collection: the size range hint `[3, 3)` is empty.\n\nPossible fix: give "
     "the size hint a non-empty range in the generation options.",
     ["generating placeholder value", "generating jagged array value"]),
    (lambda p: p.CategoryLabel("C"), {"options": {"C": {"size": range(3, 3)}}}, cv.ModelingError, "E-IG0003",
     "Cannot generate a random collection: the size range hint `[3, 3)` is empty.\n\nPossible fix: give the size "
     "hint a non-empty range in the generation options.", ["generating category label `C`"]),
    # the default does not serve category labels
    (lambda p: p.CategoryLabel("C"), {"default": {"size": 2}}, cv.CompileError, "E-CE0003",
     "Missing value for category label `C`.\n\nPossible fix: provide its labels in the instance data or generation "
     "config.", []),
    (lambda p: p.CategoryLabel("C"), {}, cv.CompileError, "E-CE0003",
     "Missing value for category label `C`.\n\nPossible fix: provide its labels in the instance data or generation "
     "config.", []),
    (lambda p: p.Float("c", shape=(p.Natural("N"),) * 3), {"options": {"N": {"value": 2**22}}}, cv.TypeError,
     "E-TE0503", "Invalid array shape while constructing an array: the shape does not fit in type limits.\n\n"
     "Possible fix: ensure the data matches the declared shape.", ["generating placeholder value"]),
    # counts beyond 64 bits
    (lambda p: p.Float("c", ndim=3), {"options": {"c": {"size": 2**30}}}, cv.TypeError, "E-TE0503",
     "Invalid array shape while constructing an array: the shape does not fit in type limits.\n\nPossible fix: "
     "ensure the data matches the declared shape.", ["generating placeholder value", "generating array value"]),
]


@pytest.mark.parametrize("build,kwargs,cls,code,text,frames", FAILURES)
def test_generation_failures(build, kwargs, cls, code, text, frames):
    p = cv.Problem("p")
    build(p)
    with pytest.raises(cls) as info:
        p.generate_random_dataset(seed=1, **kwargs)
    assert info.value.error_code == code
    got = str(info.value)
    assert got.endswith(f"error[{code}] {text}\n\n{HINT}{doc_url(code)}"), got
    # the frames appear in the order listed
    at = [got.find(f"    while {f},\n") for f in frames]
    assert -1 not in at and at == sorted(at), got


def test_an_empty_label_set_fails_its_values_and_empties_open_axes():
    p = cv.Problem("p")
    C = p.CategoryLabel("C")
    p.TotalDict("D", dtype=float, dict_keys=C)
    d = p.generate_random_dataset(options={"C": {"keys": []}}, seed=1)
    assert d == {"D": {}, "C": []}


def test_memory_budget():
    p = cv.Problem("p")
    p.Float("c", ndim=2)
    with pytest.raises(MemoryError) as info:
        p.generate_random_dataset(options={"c": {"size": 2**20}})
    assert str(info.value) == ("random instance data for `c` needs 1099511627776 elements, more than this machine "
                               "can hold")
    # a size without an upper end may draw up to 2^64 - 1
    r = cv.Problem("r")
    r.Float("c", ndim=1)
    with pytest.raises(MemoryError) as info:
        r.generate_random_dataset(options={"c": {"size": (2**40, None)}}, seed=1)
    assert str(info.value).startswith("random instance data for `c` needs ")
    previous = T.set_generation_element_budget(10)
    try:
        q = cv.Problem("q")
        q.Float("v", shape=(11,))
        with pytest.raises(MemoryError):
            q.generate_random_dataset()
        q2 = cv.Problem("q2")
        q2.Float("j", ndim=2, jagged=True)
        with pytest.raises(MemoryError):
            q2.generate_random_dataset(options={"j": {"size": 4}})
    finally:
        T.set_generation_element_budget(previous)


def test_labels_without_keys_are_numbered_and_an_empty_label_set_empties_an_open_axis():
    p = cv.Problem("p")
    p.CategoryLabel("C")
    assert p.generate_random_dataset(options={"C": {"size": 3}}) == {"C": ["C_0", "C_1", "C_2"]}
    q = cv.Problem("q")
    q.Placeholder("v", dtype=q.CategoryLabel("C"), ndim=1)
    d = q.generate_random_dataset(options={"C": {"keys": []}}, seed=1)
    assert d["v"].shape == (0,) and d["C"] == []


def every_kind(p):
    C = p.CategoryLabel("C")
    N = p.Natural("N")
    p.Float("f")
    p.Integer("i", shape=(N, 2))
    p.Binary("b", ndim=1)
    p.Natural("m", less_than=N)
    p.Float("J", ndim=2, jagged=True)
    p.Placeholder("t", dtype=(int, float), ndim=1)
    p.Placeholder("l", dtype=C, shape=(N,))
    p.TotalDict("D", dtype=float, dict_keys=["a", "b"])
    p.TotalDict("K", dtype=int, dict_keys=(N, C))
    p.PartialDict("P", dtype=float, dict_keys=10)
    p.PartialDict("Q", dtype=float, dict_keys=(N, N))
    A = p.Natural("A", shape=(3,))
    p.TotalDict("S", dtype=float, dict_keys=cv.set(A))
    p.TotalDict("L", dtype=float, dict_keys=C)
    x = p.BinaryVar("x", shape=(N,))
    p += cv.sum(x)
    return p


EVERY_KIND_OPTIONS = {"N": {"value": range(1, 4)}, "C": {"keys": ["u", "v"]}, "P": {"size": 3}}


def test_every_kind_evaluates_and_the_forms_are_python_ones():
    p = every_kind(cv.Problem("p"))
    d = p.generate_random_dataset(options=EVERY_KIND_OPTIONS, seed=7)
    p.eval(d)
    # tuple elements become lists, jagged data nested lists, tuple keys tuples
    assert all(type(e) is list and [type(x) for x in e] == [int, float] for e in d["t"])
    assert type(d["J"]) is list and all(type(row) is list for row in d["J"])
    assert all(type(k) is tuple for k in d["K"]) and all(type(k) is tuple for k in d["Q"])
    assert set(d["l"].tolist()) <= {"u", "v"} and d["C"] == ["u", "v"]


def test_random_instance_equals_eval_of_the_dataset():
    p = every_kind(cv.Problem("p"))
    d = p.generate_random_dataset(options=EVERY_KIND_OPTIONS, seed=5)
    assert (p.generate_random_instance(options=EVERY_KIND_OPTIONS, seed=5).to_bytes()
            == p.eval(d).to_bytes())
    # the last three arguments are those of eval; an empty default is the standard one
    for kwargs in [dict(fixed_variables={"x": {(0,): 1}}), dict(prune_unused_dec_vars=True),
                   dict(constraint_detection=False)]:
        assert (p.generate_random_instance({}, EVERY_KIND_OPTIONS, 5, **kwargs).to_bytes()
                == p.eval(d, **kwargs).to_bytes())
    assert cv.Problem.generate_random_dataset.__text_signature__ == "($self, default=..., options=..., seed=None)"
    assert cv.Problem.generate_random_instance.__text_signature__ == (
        "($self, default=..., options=..., seed=None, fixed_variables=None, prune_unused_dec_vars=False, "
        "constraint_detection=None)")


def test_huge_requests_fail_before_allocating():
    text = "random instance data for `c` needs 1099511627776 elements, more than this machine can hold"
    p = cv.Problem("p")
    p.Float("c", ndim=1)
    with pytest.raises(MemoryError) as info:
        p.generate_random_dataset(options={"c": {"size": G.size.closed(2**40, 2**40)}}, seed=1)
    assert type(info.value) is MemoryError and str(info.value) == text
    for build, opts in [
        (lambda p: p.TotalDict("D", dtype=float, dict_keys=(2**31, 2**31)), {}),
        (lambda p: p.Float("J", ndim=3, jagged=True), {"J": {"size": 10**5}}),
    ]:
        q = cv.Problem("q")
        build(q)
        with pytest.raises(MemoryError):
            q.generate_random_dataset(options=opts, seed=1)
    previous = T.set_generation_element_budget(1000)
    try:
        q = cv.Problem("q")
        q.Float("J", ndim=30, jagged=True)
        with pytest.raises(MemoryError):
            q.generate_random_dataset(options={"J": {"size": 2}}, seed=1)
    finally:
        T.set_generation_element_budget(previous)
    # a partial dict draws its keys by position, without the key list
    q = cv.Problem("q")
    q.PartialDict("P", dtype=float, dict_keys=(2**31, 2**31))
    d = q.generate_random_dataset(options={"P": {"size": 3}}, seed=1)
    assert len(d["P"]) == 3 and all(0 <= a < 2**31 and 0 <= b < 2**31 for a, b in d["P"])


def test_deep_values_and_types():
    p = cv.Problem("p")
    p.Float("J", ndim=1000, jagged=True)
    d = p.generate_random_dataset(options={"J": {"size": 1}}, seed=1)
    x, levels = d["J"], 0
    while isinstance(x, list):
        assert len(x) == 1
        x, levels = x[0], levels + 1
    assert levels == 1000 and type(x) is float
    q = cv.Problem("q")
    q.Float("J", ndim=1001, jagged=True)
    with pytest.raises(cv.TypeError) as info:
        q.generate_random_dataset(options={"J": {"size": 1}}, seed=1)
    assert info.value.error_code == "E-TE0500"

    dtype = int
    for _ in range(200):
        dtype = (dtype,)
    r = cv.Problem("r")
    r.Placeholder("y", dtype=dtype)
    y = r.generate_random_dataset(seed=1)["y"]
    for _ in range(200):
        assert type(y) is list and len(y) == 1
        y = y[0]
    assert type(y) is int


def leak_problem():
    p = cv.Problem("p")
    N = p.Natural("N")
    p.Float("c", shape=(N,))
    p.TotalDict("D", dtype=float, dict_keys=p.CategoryLabel("C"))
    p += cv.sum(p.BinaryVar("x", shape=(N,)))
    return p


LEAK_OPTIONS = {"N": {"value": range(2, 5)}, "C": {"keys": ["a", "b"]}}


@pytest.mark.parametrize("method", ["generate_random_dataset", "generate_random_instance"])
@pytest.mark.parametrize("options,code", [
    (LEAK_OPTIONS, None),
    ({"N": {"value": 0.5}, "C": {"keys": ["a"]}}, "E-IG0002"),   # a generation error with its trace
    ({"N": {"value": (1, 2, 3)}}, None),                        # E-IG0105 while the options are read
    ({"N": {"value": 2}}, "E-CE0003"),                          # C has no options
], ids=["success", "generation error", "option error", "missing label"])
@pytest.mark.no_refleak(reason="a leak check of its own: thousands of calls with the traced memory and the reference counts compared")
def test_no_leak(method, options, code):
    p = leak_problem()
    entry = getattr(p, method)
    if options is not LEAK_OPTIONS:
        with pytest.raises(Exception) as info:
            entry({}, options, 3)
        assert getattr(info.value, "error_code", None) == code
    # An instance is compiled with constraint detection, whose run takes milliseconds: 1,000 calls still show a
    # leaked reference or block (see leakcheck).
    calls = 1000 if method == "generate_random_instance" else leakcheck.MEASURED_CALLS
    leakcheck.assert_no_leak(entry, ({}, options, 3), watched=[p, options], measured_calls=calls)
