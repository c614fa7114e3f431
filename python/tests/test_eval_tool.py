"""The evaluation test tool (_corvane_testing.eval_json): a JSON operation tree in, the result as JSON out.
Direct cases: exact failure texts, lambdas applied by substitution, printed forms, short-circuit, and
inputs the tool refuses with a clear error."""

import json

import pytest

import testing_module


@pytest.fixture(scope="module")
def tool():
    return testing_module.load().eval_json


def run(tool, tree):
    return json.loads(tool(json.dumps(tree)))


def add(lhs, rhs, case="scalar"):
    return {"op": "add", "args": [lhs, rhs], "case": case}


def test_numbers_fold_into_constant_functions(tool):
    got = run(tool, add({"int": 2}, {"int": 3}))
    assert got == {"kind": "Function", "value": {"int": 5}, "text": "Function(Constant(Integer(5)))"}
    assert run(tool, add({"int": 9223372036854775807}, {"int": 1}))["value"] == {"int": -9223372036854775808}
    assert run(tool, {"op": "div", "args": [{"int": 7}, {"int": 2}], "case": "scalar"})["value"] == {"float": 3.5}
    assert run(tool, {"op": "sqrt", "args": [{"int": -1}], "case": "scalar"})["value"] == {"float": "nan"}


@pytest.mark.parametrize(
    "tree, message",
    [
        ({"op": "rem", "args": [{"int": 7}, {"int": 0}], "case": "scalar"}, "Division by zero: `7 / 0`"),
        ({"op": "add", "args": [{"str": "a"}, {"int": 1}], "case": "scalar"},
         "Could not convert value from string to Function"),
        ({"op": "range", "args": [{"float": 0.0}, {"int": 3}, {"int": 1}]},
         "Internal error: Inconsistent types! Ranges should be composed of naturals/integers but got "
         "(float, integer, integer)."),
        ({"op": "range", "args": [{"int": 0}, {"int": 3}, {"int": 0}]},
         "The step of a range cannot be zero.\n\nPossible fix: use a non-zero step."),
        ({"op": "reduce", "fn": "min", "case": "set", "args": [{"set": []}]},
         "`min` requires a non-empty collection.\n\nPossible fix: ensure the iterated range, set, or array is "
         "non-empty."),
        ({"op": "add", "case": ["tensors"],
          "args": [{"tensor": [{"int": 0}] * 6, "shape": [2, 3]}, {"tensor": [{"int": 0}] * 6, "shape": [3, 2]}]},
         "Array shape mismatch between `[2, 3]` and `[3, 2]`.\n\nBoth operands of an elementwise operation or "
         "comparison must have the same shape."),
        ({"op": "eql", "case": ["dicts"],
          "args": [{"dict": [[1, {"int": 1}], [2, {"int": 2}]]}, {"dict": [[1, {"int": 1}]]}]},
         "Internal error: Key mismatch in dictionary comparison."),
        ({"op": "reduce", "fn": "sum", "case": "natural", "args": [{"int": -2}]},
         "Could not convert value from negative integer -2 to usize"),
        ({"op": "apply", "args": [{"int": 1}, {"int": 2}]}, "Could not convert value from integer to Lam"),
    ],
)
def test_failures_carry_the_exact_message(tool, tree, message):
    assert run(tool, tree) == {"error": message}


def test_a_failing_element_stays_in_its_place(tool):
    tree = {"op": "rem", "case": ["tensor_scalar"], "args": [{"tensor": [{"int": 7}, {"error": "lost"}]}, {"int": 0}]}
    got = run(tool, tree)
    assert got["kind"] == "Tensor"
    assert got["value"]["data"] == [
        {"kind": "Error", "error": "Division by zero: `7 / 0`"},
        {"kind": "Error", "error": "Internal error: lost."},
    ]


def test_lambdas_apply_by_substitution(tool):
    inc = {"lam": "x", "body": add({"var": "x"}, {"int": 1})}
    assert run(tool, {"op": "apply", "args": [inc, {"int": 41}]})["value"] == {"int": 42}
    # The parameter of the inner lambda shadows the outer one.
    nested = {"lam": "x", "body": {"lam": "x", "body": add({"var": "x"}, {"int": 10})}}
    inner = {"op": "apply", "args": [nested, {"int": 1}]}
    assert run(tool, {"op": "apply", "args": [inner, {"int": 5}]})["value"] == {"int": 15}
    # A closure keeps the binding it was made under.
    captured = {"lam": "x", "body": {"lam": "y", "body": add({"var": "x"}, {"var": "y"})}}
    inner = {"op": "apply", "args": [captured, {"int": 100}]}
    assert run(tool, {"op": "apply", "args": [inner, {"int": 5}]})["value"] == {"int": 105}


def test_lambdas_print_through_a_fresh_variable(tool):
    assert run(tool, {"lam": "x", "body": {"var": "x"}})["text"] == "Lam(λx. Neutral(x))"
    nested = run(tool, {"lam": "x", "body": {"lam": "x", "body": {"var": "x"}}})
    assert nested["text"] == "Lam(λx. Lam(λx_1. Neutral(x_1)))"


def test_short_circuit_skips_a_failing_right_operand(tool):
    def logical(op, lhs):
        return run(tool, {"op": op, "case": "bool", "args": [{"bool": lhs}, {"error": "never read"}]})

    assert logical("and", False)["value"] is False
    assert logical("or", True)["value"] is True
    assert logical("diff", False)["value"] is False
    assert logical("and", True) == {"error": "Internal error: never read."}
    assert logical("xor", False) == {"error": "Internal error: never read."}


def test_sets_are_written_element_by_element(tool):
    union = {"op": "or", "case": "set", "args": [{"set": [{"int": 1}, {"int": 2}]}, {"set": [{"int": 2}]}]}
    got = run(tool, union)
    assert [e["value"] for e in got["value"]] == [{"int": 1}, {"int": 2}, {"int": 2}]
    unique = run(tool, {"op": "unique", "case": "set", "args": [{"set": [{"int": 1}, {"float": 1.0}, {"float": "nan"},
                                                                          {"float": "nan"}]}]})
    assert [e["value"] for e in unique["value"]] == [{"int": 1}, {"float": "nan"}]
    failing = run(tool, {"op": "and", "case": "set", "args": [{"set": []}, {"set": [{"error": "bad"}]}]})
    assert failing == {"kind": "Set", "iter_error": "Internal error: bad.", "text": failing["text"]}


@pytest.mark.parametrize(
    "text, fragment",
    [
        ("{", "invalid JSON"),
        ("[1, 2]", "a node is an object"),
        ('{"op": "frobnicate", "args": []}', 'unknown operation "frobnicate"'),
        ('{"op": "add", "args": [{"int": 1}]}', 'operation "add" takes 2 operands'),
        ('{"var": "y"}', 'unbound variable "y"'),
        ('{"op": "add", "args": [{"int": 1}, {"int": 2}], "case": "sideways"}', 'unknown binary numeric case'),
        ('{"int": 18446744073709551615}', "integer out of the 64-bit range"),
        ("[" * 100000 + "]" * 100000, "nested more than"),
    ],
    ids=["truncated", "not-a-node", "unknown-op", "operand-count", "unbound", "unknown-case", "huge-int", "deep"],
)
def test_unreadable_trees_raise_value_error(tool, text, fragment):
    with pytest.raises(ValueError) as info:
        tool(text)
    assert fragment in str(info.value)


def test_a_deep_chain_within_the_limit_evaluates(tool):
    tree = {"int": 0}
    for _ in range(400):
        tree = add(tree, {"int": 1})
    assert run(tool, tree)["value"] == {"int": 400}


def test_a_dictionary_combined_with_one_lacking_keys_prints_its_common_entries(tool):
    left = {"dict": [[1, {"int": 10}], [2, {"int": 20}], [[3, "a"], {"int": 30}]]}
    right = {"dict": [[[3, "a"], {"int": 3}], [1, {"int": 1}]]}
    got = run(tool, {"op": "add", "case": ["dicts"], "args": [left, right]})
    assert [key for key, _ in got["value"]] == [1, [3, "a"]]
    assert got["text"] == ('Dict({Subscript([Integer(1)]): Function(Constant(Integer(11))), '
                           'Subscript([Integer(3), String("a")]): Function(Constant(Integer(33)))})')


def test_jagged_arrays_are_nested_lists_in_and_out(tool):
    rows = {"jagged": [[{"int": 1}, {"int": 2}], [{"int": 3}], []]}
    got = run(tool, rows)
    assert got["value"]["dim"] == 2
    assert [[e["value"] for e in row] for row in got["value"]["data"]] == [[{"int": 1}, {"int": 2}], [{"int": 3}], []]
    # A fixed position missing in one of the rows it applies to.
    column = run(tool, {"op": "subscript", "case": {"jagged": ["all", "index"]},
                        "args": [rows, {"slice": [None, None, None]}, {"int": 0}]})
    assert column == {"error": "Subscript [Slice(Slice { start: None, stop: None, step: None }), "
                               "Constant(Integer(0))] is out of bounds for the jagged array"}
    with pytest.raises(ValueError, match="different depths"):
        tool(json.dumps({"jagged": [[[{"int": 1}]], [{"int": 2}]]}))
