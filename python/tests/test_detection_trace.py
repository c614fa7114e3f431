"""What one detection run sends to the engine, through _corvane_testing.detection_trace: the schedule each
configuration asks for, the facts of variables, named expressions and constraints, the derived rule of a family,
and identical traces at 1 and 15 engine threads."""

import json
import os
import re
import subprocess
import sys
import textwrap

import pytest

import corvane as cv
import testing_module

Config = cv.ConstraintDetectionConfig

BODY = ("(seq (saturate (run universe_rules)) (saturate (run MODEL_ANALYSIS)) (saturate (run propagation)) "
        "(saturate (run CONSTRAINT_PROPAGATION)) (saturate (run CONSTANT_FOLDING)) (run-with bo BASIC_ALGEBRAIC_RULES) "
        "(run DETECTION_PREDICATES))")


def schedule(loop, match_limit=500, ban_length=2):
    return (f"(run-schedule (let-scheduler bo (back-off :match-limit {match_limit} :ban-length {ban_length})) "
            "(saturate (run universe_rules)) (saturate (run MODEL_ANALYSIS)) (saturate (run SHAPE_COMPUTATION)) "
            f"{loop})")


@pytest.fixture(scope="module")
def trace():
    return testing_module.load().detection_trace


def binary_sum():
    p = cv.Problem("onehot")
    x = p.BinaryVar("x", shape=[3])
    p += p.Constraint("onehot", cv.sum(x) == 1)
    return p


def continuous(p, *names):
    return [p.ContinuousVar(name, lower_bound=0, upper_bound=10) for name in names]


def facts_actions(commands):
    """The actions of the run's facts program, each let-bound name written out and printed as print-function prints
    terms (no blank before a closing parenthesis)."""
    [program] = [c for c in commands if c.startswith("(rule ()") and ":ruleset detection_facts" in c]
    lines = [line.strip() for line in program.splitlines()[1:-1]]
    lines[0], lines[-1] = lines[0].removeprefix("("), lines[-1].removesuffix(")")
    bound, actions = {}, []
    for line in lines:
        let = re.fullmatch(r"\(let (node\d+) (.*)\)", line)
        expanded = re.sub(r"\bnode\d+\b", lambda m: bound[m.group(0)], let.group(2) if let else line)
        if let:
            bound[let.group(1)] = expanded
        else:
            actions.append(expanded.replace(" )", ")"))
    return actions


def rows(printed):
    """The rows of one print-function output."""
    return [line.strip() for line in printed.splitlines()[1:-1]]


@pytest.mark.parametrize("config, loop, limits, print_command", [
    (None, f"(repeat 5 {BODY})", (500, 2), "(print-function hint_detected)"),
    (Config(), f"(repeat 10 {BODY})", (500, 2), "(print-function hint_detected)"),
    # The algebraic rules never let the loop saturate: the trace returning shows the run ended at its bound.
    (Config(max_iter=None), f"(saturate {BODY})", (500, 2), "(print-function hint_detected)"),
    (Config(max_iter=0, match_limit=7, ban_length=3), f"(repeat 0 {BODY})", (7, 3), "(print-function hint_detected)"),
    (Config(match_limit=None, ban_length=None), f"(repeat 10 {BODY})", (500, 2), "(print-function hint_detected)"),
    (Config(max_hints=0), f"(repeat 10 {BODY})", (500, 2), "(print-function hint_detected 0)"),
    (Config(constraint_hints=[]), f"(repeat 10 {BODY})", (500, 2), "(print-function hint_detected)"),
], ids=["no config", "constructor defaults", "max_iter=None", "no iteration", "None limits", "max_hints=0",
        "no hint kinds"])
def test_the_schedule_and_print_each_configuration_sends(trace, config, loop, limits, print_command):
    traced = trace(binary_sum(), config)
    commands = traced["commands"]
    assert commands[-2:] == [schedule(loop, *limits), print_command]
    # Only the one-hot rule starts from a comparison's sources: without hint kinds nothing is looked for.
    rules = traced["rule_sets"]["DETECTION_PREDICATES"]
    assert ("one-hot-rule" in rules) == (config is None or config.constraint_hints != [])


@pytest.mark.parametrize("config", [Config.disable(), False], ids=["disable()", "False"])
def test_disabled_detection_runs_nothing(trace, config):
    assert trace(binary_sum(), config) is None


def test_rule_sets_are_declared_in_order_and_bound_analysis_is_never_scheduled(trace):
    traced = trace(binary_sum())
    commands = traced["commands"]
    assert list(traced["rule_sets"]) == [
        "", "universe_rules", "typing_rules", "propagation", "BOUND_ANALYSIS", "CONSTANT_FOLDING",
        "BASIC_ALGEBRAIC_RULES", "SHAPE_COMPUTATION", "CONSTRAINT_PROPAGATION", "DETECTION_PREDICATES",
        "MODEL_ANALYSIS", "detection_facts"]
    assert commands.index("(ruleset BOUND_ANALYSIS)") < commands.index("(ruleset SHAPE_COMPUTATION)")
    assert traced["rule_sets"]["BOUND_ANALYSIS"][:3] == ["constant-bounds", "reflexivity", "leq-leq-trans"]
    assert len(traced["rule_sets"]["BOUND_ANALYSIS"]) == 30
    assert "BOUND_ANALYSIS" not in commands[-2]
    assert json.loads(traced["report"])["search_and_apply_time_per_ruleset"].keys() >= {"SHAPE_COMPUTATION"}


def test_a_single_constraint_sends_one_source_fact_and_no_rule(trace):
    p = cv.Problem("c")
    x, y = continuous(p, "x", "y")
    p += p.Constraint("c", x + y == 1)
    traced = trace(p, tables=["constraint_sources"])
    sources = [a for a in facts_actions(traced["commands"]) if a.startswith("(set (constraint_sources")]
    assert sources == ['(set (constraint_sources (Bin (Bin (FVar "x") (BAdd) (FVar "y")) (BEql) (Scalar 1.0))) '
                       '(set-of (MkConstraintSource "c" (Single))))']
    assert traced["rule_sets"]["CONSTRAINT_PROPAGATION"] == []
    assert rows(traced["tables"]["constraint_sources"]) == [
        '(constraint_sources (Bin (Bin (FVar "x") (BAdd) (FVar "y")) (BEql) (Scalar 1.0))) -> '
        '(set-of (MkConstraintSource "c" (Single)))']


def test_one_comparison_under_two_names_keeps_both_sources(trace):
    p = cv.Problem("twice")
    x = p.BinaryVar("x", shape=[3])
    p += p.Constraint("a", cv.sum(x) == 1)
    p += p.Constraint("b", cv.sum(x) == 1)
    [row] = rows(trace(p, tables=["constraint_sources"])["tables"]["constraint_sources"])
    assert row.endswith('-> (set-of (MkConstraintSource "a" (Single)) (MkConstraintSource "b" (Single)))')


def test_a_family_gets_its_derived_rule_and_its_generic_source(trace):
    p = cv.Problem("assign")
    x = p.BinaryVar("x", shape=[4])
    for k in range(3):
        p += p.Constraint(f"a{k}", x[k] <= 1)
    p += p.Constraint("assign", lambda i: x[i] <= 1, domain=cv.range(4))
    traced = trace(p, tables=["constraint_sources"])
    assert traced["rule_sets"]["CONSTRAINT_PROPAGATION"] == ["constraint-assign-3-derived"]
    [rule] = [c for c in traced["commands"] if ':name "constraint-assign-3-derived"' in c]
    domain = "(Call (PRange ) (ConsExprs (Scalar 4.0) (NilExprs )))"
    query = re.match(r"\(rule \(\(belong_to (\?i\S*) (.*)\)\)\n", rule)
    assert query and query.group(2) == domain
    assert (f'(MkConstraintSource "assign" (Instantiated (ConsExprs {query.group(1)} (NilExprs ))))') in rule
    family = [r for r in rows(traced["tables"]["constraint_sources"]) if '"assign"' in r]
    assert len(family) == 1
    assert '(MkConstraintSource "assign" (Family (Call (PRange) (ConsExprs (Scalar 4.0) (NilExprs))) (Var ' in family[0]


def test_model_analysis_facts_of_variables_and_named_expressions(trace):
    p = cv.Problem("analysis")
    n = p.Placeholder("N", dtype=cv.DataType.NATURAL)
    m = p.Placeholder("M", dtype=cv.DataType.NATURAL)
    x = p.IntegerVar("x", shape=(n, m), lower_bound=0, upper_bound=10)
    y, q = continuous(p, "y", "q")
    p.NamedExpr("n", 2 * q)
    p += p.Constraint("c", y + x[0, 0] <= 3)
    traced = trace(p)
    actions = facts_actions(traced["commands"])
    x_type = ('(set (type_of (FVar "x")) (ArrayLikeTy (ScalarTy (Integer) (Dynamic)) (MkArrayDims (vec-of '
              '(Fixed (RangeNatTy (FVar "N"))) (Fixed (RangeNatTy (FVar "M"))))) false))')
    y_bounds = ['(have (Bin (Scalar 0.0) (BLeq) (FVar "y")))', '(have (Bin (FVar "y") (BLeq) (Scalar 10.0)))']
    n_type, n_union = '(set (type_of (FVar "n")) (ScalarTy (Float) (Dynamic)))', \
        '(union (FVar "n") (Bin (Scalar 2.0) (BMul) (FVar "q")))'
    assert x_type in actions
    assert [a for a in actions if '(FVar "y")' in a and a.startswith("(have")] == y_bounds
    assert actions.index(n_type) < actions.index(n_union)
    assert not any(a.startswith("(have") and '(FVar "x")' in a for a in actions)
    assert traced["rule_sets"]["MODEL_ANALYSIS"] == [
        "(rewrite (Call (PLenAt ) (ConsExprs (FVar 'x') (ConsExprs (Scalar 0.0) (NilExprs )))) (FVar 'N') "
        ":ruleset MODEL_ANALYSIS)",
        "(rewrite (Call (PLenAt ) (ConsExprs (FVar 'x') (ConsExprs (Scalar 1.0) (NilExprs )))) (FVar 'M') "
        ":ruleset MODEL_ANALYSIS)",
        "lower-bound-x-components-scalar", "lower-bound-x-opaque-scalar", "lower-bound-x-tuple-scalar",
        "upper-bound-x-components-scalar", "upper-bound-x-opaque-scalar", "upper-bound-x-tuple-scalar"]


THREADS_PROGRAM = textwrap.dedent("""
    import json, sys
    sys.path.insert(0, sys.argv[1])
    import corvane as cv, testing_module
    t = testing_module.load()
    p = cv.Problem("mixed")
    x = p.BinaryVar("x", shape=[6, 4])
    c = p.ContinuousVar("c", lower_bound=0, upper_bound=5)
    p += p.Constraint("row", lambda i: cv.sum(4, lambda j: x[i, j]) == 1, domain=cv.range(6))
    for i in range(6):
        p += p.Constraint(f"s{i}", x[i, 0] + x[i, 1] <= 1)
    p += p.Constraint("big", c <= 5 * x[0, 0])
    p.NamedExpr("n", 2 * c)
    traced = t.detection_trace(p, tables=["constraint_sources", "have", "belong_to", "type_of"], seed=7)
    report = json.loads(traced.pop("report"))
    traced["iterations"] = len(report["iterations"])
    traced["matches"] = report["num_matches_per_rule"]
    json.dump(traced, sys.stdout, sort_keys=True)
""")


def test_one_and_fifteen_engine_threads_give_the_same_trace():
    traces = []
    for threads in ("1", "15"):
        env = dict(os.environ, CORVANE_ENGINE_THREADS=threads)
        run = subprocess.run([sys.executable, "-c", THREADS_PROGRAM, os.path.dirname(__file__)], env=env,
                             capture_output=True, text=True, check=True)
        traces.append(json.loads(run.stdout))
    # The family's generic source, six singles and the big-M constraint.
    assert traces[0]["tables"]["constraint_sources"].count("MkConstraintSource") == 8
    assert traces[0] == traces[1]
