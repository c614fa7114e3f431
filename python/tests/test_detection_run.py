"""Constraint detection inside every default compile: models whose instances with and without it differ only in
their hints, the settings it honours (a saturating loop ends at its bound), failures of each step of the run as coded
CompileErrors through _corvane_testing.detection_fault, and identical results at 1 and 15 engine threads."""

import os
import subprocess
import sys
import textwrap

import pytest

import corvane as cv
import testing_module
from zelqa.v1 import instance_pb2
from coded_errors import HINT, REPORT, doc_url

Config = cv.ConstraintDetectionConfig
DISABLED = Config.disable()


@pytest.fixture(scope="module")
def t():
    return testing_module.load()


@pytest.fixture
def fault(t):
    """Sets the detection fault for one test and clears it afterwards, whatever the test does."""
    yield t.detection_fault
    t.detection_fault(None)


def onehot(sense):
    p = cv.Problem("onehot")
    x = p.BinaryVar("x", shape=[3])
    p += p.Constraint("onehot", sense(cv.sum(x), 1))
    return p


def no_constraints():
    p = cv.Problem("empty")
    p.ContinuousVar("y", lower_bound=0, upper_bound=1)
    return p


def family():
    p = cv.Problem("family")
    x = p.BinaryVar("x", shape=[4, 5])
    p += p.Constraint("row", lambda i: cv.sum(5, lambda j: x[i, j]) == 1, domain=cv.range(4))
    p += p.Constraint("c", x[0, 0] + x[1, 1] <= 1)
    p.NamedExpr("n", 2 * x[0, 0])
    return p


MODELS = {
    "sum == 1": lambda: onehot(lambda a, b: a == b),
    "sum <= 1": lambda: onehot(lambda a, b: a <= b),
    "no constraints": no_constraints,
    "a family, a single and a named expression": family,
}


def without_hints(inst):
    """The instance's message with its hints left out."""
    message = instance_pb2.Instance.FromString(inst.to_bytes())
    message.ClearField("constraint_hints")
    return message


HINT_COUNTS = {"sum == 1": (1, 0), "sum <= 1": (0, 1), "no constraints": (0, 0),
               "a family, a single and a named expression": (4, 1)}


@pytest.mark.parametrize("name", MODELS)
def test_default_detection_adds_hints_and_changes_nothing_else(name):
    p = MODELS[name]()
    reference = p.eval({}, constraint_detection=DISABLED)
    assert reference.constraint_hints.one_hot_constraints == []
    for inst in (p.eval({}), cv.Compiler.from_problem(p, {}).eval_problem(p)):
        hints = inst.constraint_hints
        assert (len(hints.one_hot_constraints), len(hints.sos1_constraints)) == HINT_COUNTS[name]
        assert without_hints(inst) == without_hints(reference)


@pytest.mark.parametrize("config", [
    Config(),
    # The algebraic rules never let this loop saturate: it ends at its bound.
    Config(max_iter=None),
    Config(max_iter=0, match_limit=7, ban_length=3),
    Config(match_limit=None, ban_length=None),
    Config(max_hints=0),
    Config(constraint_hints=[]),
], ids=["constructor defaults", "max_iter=None", "no iteration", "None limits", "max_hints=0", "no hint kinds"])
def test_every_configuration_completes(config):
    p = family()
    reference = without_hints(p.eval({}, constraint_detection=DISABLED))
    assert without_hints(p.eval({}, constraint_detection=config)) == reference


def failure_text(call):
    with pytest.raises(cv.CompileError) as info:
        call()
    return info.value


def test_a_fault_in_the_schedule(fault):
    p = onehot(lambda a, b: a == b)
    fault("schedule", "the engine said no")
    e = failure_text(lambda: p.eval({}))
    assert e.error_code == "E-IE0005"
    assert e.doc_url == doc_url("E-IE0005")
    text = str(e)
    assert text.startswith("Traceback (most recent last):")
    assert ("error[E-IE0005] Internal error: the e-graph engine failed during constraint detection.\n\n"
            "the engine said no\n") in text
    assert REPORT in text
    assert text.endswith(HINT + doc_url("E-IE0005"))


def test_a_fault_while_registering_a_constraint_names_the_constraint(fault):
    p = cv.Problem("p")
    x = p.BinaryVar("x", shape=[3])
    p += p.Constraint("c", cv.sum(x) == 1)  # the registration's location
    fault("register_constraint", "refused")
    e = failure_text(lambda: p.eval({}))
    assert e.error_code == "E-IE0005"
    lines = str(e).split("\n")
    at = lines.index("    while registering constraint `c`,")
    assert lines[at + 1].startswith("        defined at ")
    assert 'p.Constraint("c", cv.sum(x) == 1)' in str(e)
    assert "Internal error: the e-graph engine failed during constraint detection.\n\nrefused" in str(e)


@pytest.mark.parametrize("step", ["declarations", "model_analysis", "type_facts", "print"])
def test_a_fault_in_any_other_step(fault, step):
    p = family()
    fault(step, "no")
    for call in (lambda: p.eval({}), lambda: cv.Compiler.from_problem(p, {}).eval_problem(p)):
        e = failure_text(call)
        assert e.error_code == "E-IE0005", step
        assert "Internal error: the e-graph engine failed during constraint detection.\n\nno" in str(e)


@pytest.mark.parametrize("step", ["declarations", "model_analysis", "schedule", "print"])
def test_without_constraints_no_run_starts(fault, step):
    # Nothing can be detected without a constraint, so no engine run starts and no step can fail.
    p = no_constraints()
    reference = p.eval({}, constraint_detection=DISABLED).to_bytes()
    fault(step, "no")
    assert p.eval({}).to_bytes() == reference
    assert cv.Compiler.from_problem(p, {}).eval_problem(p).to_bytes() == reference


def test_a_fault_leaves_disabled_detection_and_later_compiles_alone(t):
    p = family()
    reference = p.eval({}, constraint_detection=DISABLED).to_bytes()
    compiler = cv.Compiler.from_problem(p, {})
    t.detection_fault("schedule", "no")
    try:
        assert p.eval({}, constraint_detection=DISABLED).to_bytes() == reference
        assert p.eval({}, constraint_detection=False).to_bytes() == reference
        with pytest.raises(cv.CompileError):
            compiler.eval_problem(p)
    finally:
        t.detection_fault(None)
    assert compiler.eval_problem(p).to_bytes() == cv.Compiler.from_problem(p, {}).eval_problem(p).to_bytes()


PROGRAM = textwrap.dedent("""
    import hashlib, sys
    import corvane as cv
    p = cv.Problem("family")
    x = p.BinaryVar("x", shape=[20, 5])
    p += p.Constraint("row", lambda i: cv.sum(5, lambda j: x[i, j]) == 1, domain=cv.range(20))
    for i in range(20):
        p += p.Constraint(f"c{i}", x[i, 0] + x[i, 1] + x[i, 2] == 1)
    sys.stdout.write(hashlib.sha256(p.eval({}).to_bytes()).hexdigest())
""")


def test_one_and_fifteen_engine_threads_give_the_same_instance():
    digests = []
    for threads in ("1", "15"):
        env = dict(os.environ, CORVANE_ENGINE_THREADS=threads)
        run = subprocess.run([sys.executable, "-c", PROGRAM], env=env, capture_output=True, text=True, check=True)
        digests.append(run.stdout)
    assert digests[0] == digests[1]


SEQUENCE = textwrap.dedent("""
    import hashlib, sys
    import corvane as cv

    def problem(shape, n):
        p = cv.Problem(shape)
        if shape == "singles":
            x = p.BinaryVar("x", shape=[n, 3])
            for i in range(n):
                p += p.Constraint(f"c{i}", x[i, 0] + x[i, 1] + x[i, 2] == 1)
        elif shape == "rows":
            x = p.BinaryVar("x", shape=[n, 6])
            for i in range(n):
                p += p.Constraint(f"row{i}", cv.sum(6, lambda j: x[i, j]) <= 1)
        else:
            x = p.BinaryVar("x", shape=[n, 4])
            p += p.Constraint("row", lambda i: cv.sum(4, lambda j: x[i, j]) == 1, domain=cv.range(n))
            p += p.Constraint("c", x[0, 0] + x[1, 1] <= 1)
        return p

    for case in sys.argv[1:]:
        shape, n = case.split(":")
        print(hashlib.sha256(problem(shape, int(n)).eval({}).to_bytes()).hexdigest())
""")


def digests(cases, threads):
    env = dict(os.environ, CORVANE_ENGINE_THREADS=threads)
    run = subprocess.run([sys.executable, "-c", SEQUENCE, *cases], env=env, capture_output=True, text=True,
                         check=True)
    return run.stdout.split()


@pytest.mark.parametrize("threads", ["1", "15"])
def test_runs_after_larger_and_smaller_ones_give_what_a_fresh_process_gives(threads):
    # A process's runs share kept engine instances and the lists that
    # earlier runs, larger and smaller, of other shapes, left them.
    cases = ["singles:300", "rows:40", "singles:12", "family:200", "rows:300", "singles:300"]
    alone = {case: digests([case], "1")[0] for case in set(cases)}
    assert digests(cases, threads) == [alone[case] for case in cases]
