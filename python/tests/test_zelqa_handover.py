"""The zelqa.v1 objects the compiler hands over hold their bytes undecoded, and show exactly what an eager parse of
the same bytes shows (every field, to_bytes, equality, repr), with protobuf's compiled message classes behind them
whichever of zelqa.v1 and corvane a program imports first; each order in a fresh process (handover_compare.py).
from_bytes of malformed bytes raises at the call, with protobuf's DecodeError and its text."""

import copy
import json
import os
import pathlib
import pickle
import subprocess
import sys

import pytest
from google.protobuf.message import DecodeError

import corvane as cv
import knapsack_model
import zelqa.v1 as zv1

HERE = pathlib.Path(__file__).resolve().parent
REPO = HERE.parents[1]
# Every fourth model of the compile-digest family (2,400 seeds) keeps each process to a few seconds.
MODELS, STEP = 2400, 4

# (class, encoding, what is wrong with it)
MALFORMED = [
    ("Instance", "1a0508", "the objective's length runs past the end"),
    ("Function", "1204", "a linear part cut off after its length"),
    ("Function", "0900", "a double cut off after its first byte"),
    ("Instance", "1f", "wire type 7, which does not exist"),
    ("Function", "0e", "wire type 6, which does not exist"),
    ("DecisionVariable", "0b", "a group that never ends"),
    ("Instance", "0a031201ff", "invalid UTF-8 in the description's text"),
    ("DecisionVariable", "2201ff", "invalid UTF-8 in the name"),
    ("Constraint", "2a060a0161" "1201ff", "invalid UTF-8 in a parameter's value"),
    ("Constraint", "08ffff", "an id whose varint never ends"),
    ("Instance", "a0", "a key whose varint never ends"),
]


def malformed_outcomes(module):
    """(row, exception class, text) for every row of MALFORMED decoded by `module`'s from_bytes."""
    outcomes = []
    for name, data, _ in MALFORMED:
        try:
            getattr(module, name).from_bytes(bytes.fromhex(data))
            outcomes.append([name, data, None, None])
        except Exception as error:  # noqa: BLE001 - the class is what is compared
            outcomes.append([name, data, f"{type(error).__module__}.{type(error).__qualname__}", str(error)])
    return outcomes


def expected_outcomes():
    return [[name, data, "google.protobuf.message.DecodeError", f"Error parsing message with type 'zelqa.v1.{name}'"]
            for name, data, _ in MALFORMED]


def test_malformed_bytes_raise_at_from_bytes():
    assert malformed_outcomes(zv1) == expected_outcomes()
    # A known field under another valid wire type is an unknown field to protobuf, kept and written back.
    assert zv1.Instance.from_bytes(bytes.fromhex("1d00000000")).to_bytes() == bytes.fromhex("1d00000000")
    with pytest.raises(DecodeError):
        zv1.Instance.from_bytes(bytearray(bytes.fromhex("1a0508")))


def test_a_compiled_instance_keeps_its_bytes_until_read():
    p = cv.Problem("p")
    x = p.BinaryVar("x")
    p += 2 * x
    instance = p.eval({})
    data = instance.to_bytes()
    assert instance._message is data and instance.to_bytes() is data
    assert instance.objective.linear.terms[0].coefficient == 2.0 and instance._message is instance.raw
    # Once decoded, changes made through raw are what to_bytes encodes.
    instance.raw.objective.linear.terms[0].coefficient = 3.0
    assert zv1.Instance.from_bytes(instance.to_bytes()).objective.linear.terms[0].coefficient == 3.0
    with pytest.raises(TypeError):
        zv1.Instance._from_trusted_bytes(bytearray(data))


def fresh_process_env():
    """The environment of a child process that imports the same corvane and zelqa as this one."""
    roots = {str(pathlib.Path(cv.__file__).resolve().parents[1]), str(pathlib.Path(zv1.__file__).resolve().parents[2])}
    return dict(os.environ, PYTHONPATH=os.pathsep.join([str(HERE), *sorted(roots), os.environ.get("PYTHONPATH", "")]))


IMPORTS = {"zelqa-first": "import zelqa.v1 as zv1\nimport corvane\n", "corvane-first": "import corvane\nimport zelqa.v1 as zv1\n"}
PROBE = """
import json, testing_module
probe = testing_module.load().message_is_compiled
print(json.dumps({name: probe(getattr(zv1, name)().raw)
                  for name in ("Instance", "Function", "DecisionVariable", "Constraint", "ConstraintHints")}))
"""


@pytest.mark.parametrize("order", sorted(IMPORTS))
def test_message_classes_are_the_compiled_ones_in_either_import_order(order):
    done = subprocess.run([sys.executable, "-c", IMPORTS[order] + PROBE], capture_output=True, text=True,
                          env=fresh_process_env())
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout) == {name: True for name in
                                       ("Instance", "Function", "DecisionVariable", "Constraint", "ConstraintHints")}


@pytest.fixture(scope="module")
def sdk_sample(tmp_path_factory):
    fixture = pathlib.Path(os.environ.get("CORVANE_BUILD_DIR", REPO / "build")) / "src" / "zelqa" / "zelqa_encode_fixture"
    if not fixture.exists():
        pytest.skip(f"{fixture} is not built (set CORVANE_BUILD_DIR to the build directory)")
    path = tmp_path_factory.mktemp("sdk") / "sample.bin"
    path.write_bytes(subprocess.run([str(fixture)], capture_output=True, check=True).stdout)
    return path


@pytest.mark.parametrize("order", sorted(IMPORTS))
def test_handed_over_objects_equal_eager_parses_in_either_import_order(order, sdk_sample):
    done = subprocess.run([sys.executable, str(HERE / "handover_compare.py"), order, str(MODELS), str(STEP),
                           str(sdk_sample)], capture_output=True, text=True, env=fresh_process_env())
    assert done.returncode == 0, done.stderr
    result = json.loads(done.stdout.strip().splitlines()[-1])
    assert result["differences"] == []
    assert result["objects"] > MODELS // STEP // 2
    assert result["malformed"] == expected_outcomes()


def test_zelqa_alone_reads_what_it_reads_with_the_extension(tmp_path, sdk_sample):
    """Without corvane's extension module zelqa.v1 falls back to its Python attributes and whole decodes, on
    protobuf's reflection-based classes, and shows the same objects and refusals as with it."""
    from zelqa_exposed import exposed, refusals

    p, x = knapsack_model.knapsack()
    hinted = cv.Problem("hinted")
    y = hinted.BinaryVar("y", shape=[2, 2])
    hinted += hinted.Constraint("pick", lambda i: cv.sum(2, lambda j: y[i, j]) == 1, domain=cv.range(2))
    instances = [cv.Compiler.from_problem(p, knapsack_model.knapsack_data()).eval_problem(p), hinted.eval({}),
                 zv1.Instance._from_trusted_bytes(sdk_sample.read_bytes())]
    paths = []
    for i, instance in enumerate(instances):
        paths.append(tmp_path / f"instance{i}.bin")
        paths[-1].write_bytes(instance.to_bytes())
    done = subprocess.run([sys.executable, str(HERE / "zelqa_without_extension.py"), *map(str, paths)],
                          capture_output=True, text=True, env=fresh_process_env())
    assert done.returncode == 0, done.stderr
    alone = json.loads(done.stdout)
    assert alone["helpers"] == {"field descriptor": False, "field runs": False}
    here = [[exposed(zv1.Instance._from_trusted_bytes(path.read_bytes())),
             exposed(zv1.Instance.from_bytes(path.read_bytes()))] for path in paths]
    assert alone["shown"] == json.loads(json.dumps(here))
    assert alone["refusals"] == refusals()
    assert zv1._NativeField is not None and zv1._field_runs is not None


# (encoding, its top-level field runs as _zelqa_field_runs gives them)
FIELD_RUNS = [
    ("", {}),
    # Consecutive entries of one field make one run; a field that comes back starts another.
    ("0801" "0802" "1200" "0803", {1: [(0, 4), (6, 8)], 2: [(4, 6)]}),
    # Each wire type's value is skipped whole: a ten-byte varint, fixed64, a length-delimited value, fixed32.
    ("08ffffffffffffffffff01" "110000000000000000" "1a03010203" "2500000000",
     {1: [(0, 11)], 2: [(11, 20)], 3: [(20, 25)], 4: [(25, 30)]}),
    # The highest field number, in a five-byte key.
    ("f8ffffff0f00", {(1 << 29) - 1: [(0, 6)]}),
    # Not well-formed: field number 0, a group, wire types 6 and 7, an eleven-byte varint, a length past the
    # end, a fixed64 cut off, a key whose varint never ends, a field number above the highest.
    ("0001", None), ("0b0c", None), ("0e", None), ("0f", None), ("08ffffffffffffffffffff01", None),
    ("1a0301", None), ("0900", None), ("a0", None), ("808080807f00", None),
]


def test_top_level_field_runs():
    from corvane import _corvane

    assert [_corvane._zelqa_field_runs(bytes.fromhex(data)) for data, _ in FIELD_RUNS] == [r for _, r in FIELD_RUNS]
    with pytest.raises(TypeError, match="^expected bytes, not bytearray$"):
        _corvane._zelqa_field_runs(bytearray(b"\x08\x01"))


@pytest.fixture(scope="module")
def compiled_instance():
    p = cv.Problem("p")
    x = p.BinaryVar("x", shape=[3])
    y = p.IntegerVar("y", lower_bound=0, upper_bound=5)
    p += cv.sum(3, lambda i: (i + 1) * x[i]) - y
    p += p.Constraint("pick", cv.sum(3, lambda i: x[i]) == 1)
    p += p.Constraint("cap", lambda i: x[i] + y <= 4 + i, domain=cv.range(3))
    return p.eval({}).to_bytes()


def test_instance_fields_decoded_apart_make_one_message(compiled_instance):
    """Every pair of top-level fields read in turn from an instance's bytes gives what an eager decode gives, and
    what was read first, changed through its message, is what to_bytes encodes afterwards, with every field still
    undecoded at that point decoded in full."""
    eager = zv1.Instance.from_bytes(compiled_instance)
    names = [field.name for field in zv1.Instance._pb_class.DESCRIPTOR.fields]
    for first in names:
        for second in names:
            lazy = zv1.Instance._from_trusted_bytes(compiled_instance)
            read = getattr(lazy, first)
            assert getattr(lazy, second) == getattr(eager, second), (first, second)
            assert read == getattr(eager, first) and lazy == eager, (first, second)
            assert lazy.to_bytes() == compiled_instance and repr(lazy) == repr(eager), (first, second)

    lazy = zv1.Instance._from_trusted_bytes(compiled_instance)
    changed = zv1.Instance.from_bytes(compiled_instance)
    for instance in (lazy, changed):
        instance.constraints[1].raw.id = 99
        instance.objective.raw.linear.constant = 2.5
    assert lazy.to_bytes() == changed.to_bytes() != compiled_instance
    assert len(lazy.decision_variables) == 4 and lazy == changed


def test_malformed_trusted_instance_bytes_raise_on_the_read(compiled_instance):
    """Bytes that break the contract of _from_trusted_bytes raise protobuf's DecodeError on the read that decodes
    them, whichever field it is: bytes that are not a sequence of fields, and a repeated field whose value is
    broken, read first or after another field."""
    text = "Error parsing message with type 'zelqa.v1.Instance'"
    broken_constraint = compiled_instance + bytes.fromhex("2a020801" "2a03")[:-1]
    for data, reads in [(bytes.fromhex("1f"), ["constraints"]), (bytes.fromhex("1a0508"), ["objective"]),
                        (broken_constraint, ["constraints"]), (broken_constraint, ["objective", "constraints"])]:
        lazy = zv1.Instance._from_trusted_bytes(data)
        with pytest.raises(DecodeError, match=f"^{text}$"):
            for name in reads:
                getattr(lazy, name)


def test_field_descriptors_refuse_what_they_cannot_read():
    from corvane import _corvane

    slot = zv1._Message.__dict__["_message"]
    assert zv1.Constraint.function.__get__(None, zv1.Constraint) is zv1.Constraint.function
    with pytest.raises(TypeError, match="doesn't apply to a 'object' object"):
        zv1.Constraint.function.__get__(object(), object)
    # Objects made by __new__ alone hold nothing: what they have always raised.
    for cls, name in [(zv1.Constraint, "function"), (zv1.Instance, "constraints"), (zv1.Function, "kind"),
                      (zv1.Constraint, "id")]:
        with pytest.raises(AttributeError, match="^_raw$"):
            getattr(cls.__new__(cls), name)
    for args, error in [
        (("message", "function", zv1.Function, slot, zv1._Message), None),
        (("sideways", "function", zv1.Function, slot, zv1._Message), ValueError),
        (("message", "function", int, slot, zv1._Message), TypeError),  # not a wrapper class
        (("message", "function", zv1.Function, zv1.Instance.__dict__["_partial"], zv1._Message), TypeError),
        (("message", "function", zv1.Function, property(), zv1._Message), TypeError),
        (("kind", "function", zv1.Function, slot, zv1._Message), TypeError),  # a kind wraps nothing
        (("message", "function", zv1.Function, slot), TypeError),
        (("completing", "name", property(), zv1.Constraint.__dict__["_rests"], zv1.Constraint), None),
        (("completing", "name", 5, zv1.Constraint.__dict__["_rests"], zv1.Constraint), TypeError),  # no descriptor
        (("completing", "name", property(), slot, zv1.Constraint), TypeError),  # not a slot of base
    ]:
        if error is None:
            _corvane._ZelqaField(*args)
        else:
            with pytest.raises(error):
                _corvane._ZelqaField(*args)


@pytest.mark.parametrize("order", sorted(IMPORTS))
def test_the_extension_reads_the_fields_in_either_import_order(order):
    probe = ("import json\nprint(json.dumps([type(zv1.Instance.__dict__['objective']).__name__, "
             "zv1._NativeField is not None, zv1._field_runs is not None]))\n")
    done = subprocess.run([sys.executable, "-c", IMPORTS[order] + probe], capture_output=True, text=True,
                          env=fresh_process_env())
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout) == ["_ZelqaField", True, True]


def test_threads_reading_one_instance_apart_see_one_message(compiled_instance):
    """Threads that read different fields of one undecoded instance at once, some of them the whole message,
    all get what an eager decode gives, and the instance ends as one message."""
    eager = zv1.Instance.from_bytes(compiled_instance)
    reads = [lambda i: i.constraints, lambda i: i.decision_variables, lambda i: i.objective, lambda i: i.raw,
             lambda i: i.decision_variable_dependency, lambda i: i.to_bytes(), lambda i: i.named_functions]
    want = [read(eager) for read in reads]
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)  # threads switch between the steps of a decode
    try:
        check_threads_reading_apart(compiled_instance, reads, want, eager)
    finally:
        sys.setswitchinterval(interval)


def check_threads_reading_apart(compiled_instance, reads, want, eager):
    import threading

    for _ in range(50):
        lazy = zv1.Instance._from_trusted_bytes(compiled_instance)
        start = threading.Barrier(len(reads))
        got = [None] * len(reads)

        def run(k):
            start.wait()
            got[k] = reads[k](lazy)

        threads = [threading.Thread(target=run, args=(k,)) for k in range(len(reads))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert got == want
        assert lazy.raw is lazy.raw and lazy == eager and lazy.to_bytes() == compiled_instance


# What a program may read of a constraint that its instance has not decoded beyond its id, equality and function
# yet: each read decodes the rest of every constraint, once.
CONSTRAINT_READS = [
    lambda c, i: c.name, lambda c, i: c.parameters, lambda c, i: c.subscripts, lambda c, i: c.description,
    lambda c, i: c.raw, lambda c, i: repr(c), lambda c, i: c == c, lambda c, i: c.to_bytes(),
    lambda c, i: c.has("name"), lambda c, i: c.ListFields(), lambda c, i: copy.copy(c).name,
    lambda c, i: pickle.loads(pickle.dumps(c)), lambda c, i: i.raw, lambda c, i: i.to_bytes(),
    lambda c, i: i == i, lambda c, i: repr(i),
]


@pytest.mark.parametrize("read", range(len(CONSTRAINT_READS)))
def test_constraint_fields_decoded_later_make_one_message(compiled_instance, read):
    """Constraints read from an instance's bytes, in two lists, show what an eager decode shows whichever read
    decodes their other fields, and the decoded messages are the ones in the instance: each constraint's
    subscripts once, a change through the instance seen through both lists, to_bytes the bytes handed over."""
    eager = zv1.Instance.from_bytes(compiled_instance)
    want = eager.constraints
    lazy = zv1.Instance._from_trusted_bytes(compiled_instance)
    first = lazy.constraints
    assert [c.function for c in first] == [c.function for c in want]
    second = lazy.constraints
    got = CONSTRAINT_READS[read](first[1], lazy)
    assert got == CONSTRAINT_READS[read](want[1], eager)
    assert first == want and second == want and lazy.constraints == want
    assert [(c.name, c.parameters, list(c.subscripts)) for c in second] == \
        [(c.name, c.parameters, list(c.subscripts)) for c in want]
    assert lazy.to_bytes() == compiled_instance and lazy == eager
    lazy.raw.constraints[2].name = "renamed"
    assert first[2].name == second[2].name == "renamed" and first[2].raw is lazy.raw.constraints[2]


def test_constraints_read_after_a_whole_decode_have_their_fields(compiled_instance):
    want = zv1.Instance.from_bytes(compiled_instance).constraints
    for decode in (lambda i: i.raw, lambda i: i.to_bytes(), lambda i: i.constraints[0].name):
        lazy = zv1.Instance._from_trusted_bytes(compiled_instance)
        lazy.objective
        decode(lazy)
        assert [(c.name, c.parameters, list(c.subscripts)) for c in lazy.constraints] == \
            [(c.name, c.parameters, list(c.subscripts)) for c in want]


def test_threads_reading_constraints_decode_their_fields_once(compiled_instance):
    eager = zv1.Instance.from_bytes(compiled_instance)
    reads = [lambda c: c.name, lambda c: list(c.subscripts), lambda c: c.parameters, lambda c: c.raw,
             lambda c: c.to_bytes(), lambda c: c.function]
    want = [[read(c) for c in eager.constraints] for read in reads]
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        import threading

        for _ in range(50):
            lazy = zv1.Instance._from_trusted_bytes(compiled_instance)
            constraints = lazy.constraints
            start = threading.Barrier(len(reads))
            got = [None] * len(reads)

            def run(k):
                start.wait()
                got[k] = [reads[k](c) for c in constraints]

            threads = [threading.Thread(target=run, args=(k,)) for k in range(len(reads))]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            assert got == want and lazy.to_bytes() == compiled_instance
    finally:
        sys.setswitchinterval(interval)


def test_constraint_field_helpers_refuse_bad_arguments(compiled_instance):
    from corvane import _corvane

    split, merge = _corvane._zelqa_split_messages, _corvane._zelqa_merge_rests
    # Each entry keeps the numbered fields and leaves the others, in their order, to the rests.
    entry = bytes.fromhex("22" "0a" "0801" "2a020801" "1000" "4001")
    assert split(entry, [(0, len(entry))], (1, 2)) == (bytes.fromhex("22040801" "1000"),
                                                      bytes.fromhex("2a020801" "4001"), (6).to_bytes(8, sys.byteorder))
    # Entries that are not length-delimited, or messages that are not well-formed, are left to the whole decode.
    assert split(bytes.fromhex("2001"), [(0, 2)], (1,)) is None
    assert split(bytes.fromhex("22020f00"), [(0, 4)], (1,)) is None
    for args, error in [((entry, [(0, 99)], (1,)), ValueError), ((entry, [(0, len(entry))], (64,)), ValueError),
                        ((entry, [(0,)], (1,)), TypeError), ((bytearray(entry), [], ()), TypeError)]:
        with pytest.raises(error):
            split(*args)

    message = zv1.Instance.from_bytes(compiled_instance).raw
    count = len(message.constraints)
    ends = b"".join((0).to_bytes(8, sys.byteorder) for _ in range(count))
    merge(message, "constraints", b"", ends)
    bad_rest = b"\x07" + bytes(8 * count - 1)
    for args, error in [
        ((object(), "constraints", b"", ends), TypeError),  # not a protobuf message
        ((message, "objective", b"", ends), ValueError),  # not a repeated message field
        ((message, "nothing", b"", ends), ValueError),
        ((message, "constraints", b"", ends[8:]), ValueError),  # one offset short
        ((message, "constraints", b"", ends + b"\x00"), ValueError),
        ((message, "constraints", b"", (1).to_bytes(8, sys.byteorder) + ends[8:]), ValueError),  # past the rests
        ((message, "constraints", b"\x2a", (1).to_bytes(8, sys.byteorder) + ends[8:]), ValueError),  # cut off
        ((message, "constraints", b"", bad_rest), ValueError),
        ((message, 4, b"", ends), TypeError),
    ]:
        with pytest.raises(error):
            merge(*args)
    # The refused calls touched nothing but the message a rest failed in.
    assert zv1.Instance(message).constraints[1:] == zv1.Instance.from_bytes(compiled_instance).constraints[1:]


def test_field_descriptors_read_any_message_their_class_may_hold():
    """The C readers give what protobuf's own calls give for every message they meet, also one of another type
    than their class's or an object that is no message at all, in any order (what they learn of one type must
    not be applied to the next)."""
    function = zv1.Function.from_bytes(zv1.Function(zv1.Function._pb_class(constant=2.0)).to_bytes())
    constraint = zv1.Constraint._pb_class(function=function.raw)
    odd = [(zv1.Function, "kind", function.raw, "constant"),
           (zv1.Function, "kind", zv1.Function._pb_class(), None),
           (zv1.Function, "kind", constraint, ValueError),  # no such one-of
           (zv1.Function, "kind", object(), AttributeError),
           (zv1.Constraint, "function", constraint, function),
           (zv1.Constraint, "function", zv1.Constraint._pb_class(), None),
           (zv1.Constraint, "function", function.raw, AttributeError),  # a one-of there, not a field
           (zv1.Constraint, "function", zv1.Instance._pb_class(), ValueError),  # neither
           (zv1.Constraint, "function", object(), AttributeError)]
    for _ in range(2):
        for cls, name, message, want in odd + odd[::-1]:
            obj = cls.__new__(cls)
            obj._message = message
            if isinstance(want, type):
                with pytest.raises(want):
                    getattr(obj, name)
            else:
                assert getattr(obj, name) == want, (cls, name, message, want)


def test_pickling_a_constraint_takes_its_message_whole(compiled_instance):
    lazy = zv1.Instance._from_trusted_bytes(compiled_instance)
    read, = [c for c in lazy.constraints if c.id == 1]
    want = zv1.Instance.from_bytes(compiled_instance).constraints[1]
    data = want.to_bytes()
    trusted = zv1.Constraint._from_trusted_bytes(data)
    # The state is the one slot that holds the message or the bytes not decoded yet; none when nothing is held.
    assert [c.__reduce_ex__(4)[2] for c in (read, trusted, zv1.Constraint.__new__(zv1.Constraint))] == \
        [(None, {"_message": want.raw}), (None, {"_message": data}), None]
    assert pickle.loads(pickle.dumps(read)).name == want.name and copy.copy(trusted) == want
