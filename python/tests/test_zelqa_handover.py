"""The zelqa.v1 objects the compiler hands over hold their bytes undecoded, and show exactly what an eager parse of
the same bytes shows (every field, to_bytes, equality, repr), with protobuf's compiled message classes behind them
whichever of zelqa.v1 and corvane a program imports first; each order in a fresh process (handover_compare.py).
from_bytes of malformed bytes raises at the call, with protobuf's DecodeError and its text."""

import json
import os
import pathlib
import subprocess
import sys

import pytest
from google.protobuf.message import DecodeError

import corvane as cv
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
