"""The Python surface of `Compiler` and `Problem.eval`: text signatures, the
place of `Compiler` in `__all__`, the conversion of every argument and its
errors (worded for the argument), borrows held while user code runs, and
the hand-over to zelqa.v1 imported at each call."""

import inspect
import sys

import numpy as np
import pytest

import corvane as cv
import zelqa.v1 as zv1
from coded_errors import HINT, doc_url
from knapsack_model import knapsack, knapsack_data


def coded(code, text):
    """The message of a coded error raised without traceback."""
    return f"error[{code}] {text}\n\n{HINT}{doc_url(code)}"

SIGNATURES = [
    ("Compiler", lambda: cv.Compiler, "(namespace, instance_data, *, fixed_variables=None)"),
    ("Compiler.from_problem", lambda: cv.Compiler.from_problem,
     "(problem, instance_data, *, fixed_variables=None)"),
    ("Compiler.eval_problem", lambda: cv.Compiler.eval_problem,
     "($self, problem, *, prune_unused_dec_vars=False, constraint_detection=None)"),
    ("Compiler.eval_constraints", lambda: cv.Compiler.eval_constraints, "($self, constraint)"),
    ("Compiler.eval_function", lambda: cv.Compiler.eval_function, "($self, expr)"),
    ("Compiler.get_constraint_id_by_name", lambda: cv.Compiler.get_constraint_id_by_name, "($self, name)"),
    ("Compiler.get_named_function_id_by_name", lambda: cv.Compiler.get_named_function_id_by_name,
     "($self, name)"),
    ("Compiler.get_decision_variable_by_name", lambda: cv.Compiler.get_decision_variable_by_name,
     "($self, name, subscript=None)"),
    ("Problem.eval", lambda: cv.Problem.eval,
     "($self, instance_data, *, fixed_variables=None, prune_unused_dec_vars=False, constraint_detection=None)"),
]


@pytest.mark.parametrize("where,member,text", SIGNATURES, ids=[w for w, _, _ in SIGNATURES])
def test_text_signature(where, member, text):
    assert member().__text_signature__ == text
    inspect.signature(member())


def test_compiler_stands_between_namespace_and_detection_settings():
    names = cv._corvane.__all__
    at = names.index("Compiler")
    assert names[at - 1:at + 2] == ["Namespace", "Compiler", "ConstraintDetectionConfig"]
    assert names.count("Compiler") == 1
    assert cv.Compiler is cv._corvane.Compiler
    assert cv.Compiler.__module__ == "corvane"
    assert cv.Compiler.__qualname__ == "Compiler"


def test_compiler_class_has_no_text_form_or_comparison_of_its_own():
    assert cv.Compiler.__repr__ is object.__repr__
    assert cv.Compiler.__eq__ is object.__eq__
    assert cv.Compiler.__hash__ is object.__hash__
    with pytest.raises(TypeError):
        class Sub(cv.Compiler):  # noqa: F841
            pass


DATA = knapsack_data()


@pytest.fixture()
def problem():
    p, _ = knapsack()
    return p


def substituted(inst, var_id):
    """The substituted value of the variable `var_id` in a compiled instance, None when it has none."""
    var = next(v for v in inst.raw.decision_variables if v.id == var_id)
    return var.substituted_value if var.HasField("substituted_value") else None


# Forms of `fixed_variables` the conversion accepts: each compiles, and the
# fixed value shows in the variable's record.
ACCEPTED_FIXINGS = [
    ("int key", {"x": {1: 1}}, {1: 1.0}),
    ("one-item tuple key", {"x": {(2,): 0}}, {2: 0.0}),
    ("bool value and key", {"x": {True: True}}, {1: 1.0}),
    ("NumPy key and value", {"x": {np.int64(3): np.float64(1.0)}}, {3: 1.0}),
    ("several keys, later value kept", {"x": {0: 0, (0,): 1, 3: 0}}, {0: 1.0, 3: 0.0}),
    ("empty dict fixes nothing", {"x": {}}, {}),
    ("None for the whole argument", None, {}),
]


@pytest.mark.parametrize("fixed,expected", [row[1:] for row in ACCEPTED_FIXINGS],
                         ids=[row[0] for row in ACCEPTED_FIXINGS])
def test_accepted_fixed_variables(problem, fixed, expected):
    inst = problem.eval(DATA, fixed_variables=fixed)
    for var_id in range(4):
        assert substituted(inst, var_id) == expected.get(var_id)
    compiled = cv.Compiler.from_problem(problem, DATA, fixed_variables=fixed).eval_problem(problem)
    assert compiled.to_bytes() == inst.to_bytes()


def test_fixed_variables_keys_that_convert_are_checked_by_the_compiler(problem):
    # Tuples, integers and strings all pass the conversion; the compiler
    # then finds the string outside the variable's shape.
    with pytest.raises(ValueError) as info:
        problem.eval(DATA, fixed_variables={"x": {(0,): 1, 2: 0, "a": 1}})
    assert info.value.error_code == "E-CE0018"
    assert "outside the shape `(4)` of decision variable `x`" in str(info.value)


ARG = "argument 'fixed_variables': "


def not_a_fixing(type_name):
    return coded("E-CE0602", "A fixed variable must be given as an `int` or `float` for scalar variables, or as a "
                 "dictionary mapping subscripts to numbers for indexed variables, but got `" + type_name
                 + "`.\n\nPossible fix: adjust the entry in `fixed_variables`.")


def bad_key(type_name):
    return coded("E-CE0601", "Invalid key of type `" + type_name + "` in the dictionary fixing an indexed variable "
                 "in `fixed_variables`.\n\nEach key must be one of the following:\n  - an integer\n  - a string\n"
                 "  - a tuple of integers and strings\n\nPossible fix: use the variable's subscripts as the key "
                 "(e.g. `(0, 1)` or `\"label\"`).")


def bad_value(type_name):
    return coded("E-CE0600", "Each value in the dictionary fixing an indexed variable in `fixed_variables` must be "
                 "an `int` or `float`, but got `" + type_name + "`.\n\nPossible fix: map every subscript to a "
                 "numeric value.")


def bad_item(type_name):
    return coded("E-TE0610", "A dictionary key must be an integer or a string, but got `" + type_name + "`")


# (what the row shows, fixed_variables, message after the argument prefix)
FIXED_CONVERSION_ERRORS = [
    ("str value", {"x": "a"}, not_a_fixing("str")),
    ("list value", {"x": [1.0]}, not_a_fixing("list")),
    ("None value", {"x": None}, not_a_fixing("NoneType")),
    ("float key", {"x": {1.5: 1.0}}, bad_key("float")),
    ("None key", {"x": {None: 1.0}}, bad_key("NoneType")),
    ("str entry value", {"x": {0: "a"}}, bad_value("str")),
    ("value checked before its key", {"x": {1.5: "a"}}, bad_value("str")),
    ("entries in order", {"x": {0: 1, 1.5: 1, 2: "a"}}, bad_key("float")),
    ("bad tuple item", {"x": {(0, 1.5): 1}}, bad_item("float")),
    ("nested tuple item", {"x": {((0,),): 1}}, bad_item("tuple")),
    ("the first variable's error first", {"x": {0: "a"}, "y": "b"}, bad_value("str")),
    ("not a dict", [("x", 1)], "'list' object cannot be converted to 'PyDict'"),
    ("name not a str", {1: 1}, "'int' object cannot be converted to 'PyString'"),
]


@pytest.mark.parametrize("fixed,text", [row[1:] for row in FIXED_CONVERSION_ERRORS],
                         ids=[row[0] for row in FIXED_CONVERSION_ERRORS])
def test_fixed_variables_conversion_errors(problem, fixed, text):
    before = (repr(problem), repr(problem.constraints))
    reference = problem.eval(DATA).to_bytes()
    for call in (lambda: problem.eval(DATA, fixed_variables=fixed),
                 lambda: cv.Compiler.from_problem(problem, DATA, fixed_variables=fixed),
                 lambda: cv.Compiler(cv.Namespace.from_problem(problem), DATA, fixed_variables=fixed)):
        with pytest.raises(TypeError) as info:
            call()
        assert type(info.value) is TypeError
        assert str(info.value) == ARG + text
        assert not hasattr(info.value, "error_code")
        assert not hasattr(info.value, "doc_url")
    assert (repr(problem), repr(problem.constraints)) == before
    assert problem.eval(DATA).to_bytes() == reference


def test_hostile_numbers_in_fixed_variables(problem):
    class NoFloat:
        def __float__(self):
            raise ZeroDivisionError("no float")

    class NoIndex:
        def __index__(self):
            raise KeyError("no index")

    # The user's own exceptions pass unchanged, not as conversion errors.
    with pytest.raises(ZeroDivisionError, match="no float"):
        problem.eval(DATA, fixed_variables={"x": NoFloat()})
    with pytest.raises(ZeroDivisionError, match="no float"):
        problem.eval(DATA, fixed_variables={"x": {0: NoFloat()}})
    with pytest.raises(KeyError, match="no index"):
        problem.eval(DATA, fixed_variables={"x": {NoIndex(): 1}})
    with pytest.raises(KeyError, match="no index"):
        problem.eval(DATA, fixed_variables={"x": {(0, NoIndex()): 1}})
    # An integer beyond 64 bits is refused by the integer conversion.
    with pytest.raises(OverflowError):
        problem.eval(DATA, fixed_variables={"x": {2**70: 1}})


# Other arguments: (call, exact message). Each is the built-in TypeError.
def argument_error_rows():
    p, x = knapsack()
    c = cv.Compiler.from_problem(p, DATA)
    return [
        ("from_problem problem None", lambda: cv.Compiler.from_problem(None, {}),
         "argument 'problem': 'NoneType' object cannot be cast as 'Problem'"),
        ("constructor namespace is a problem", lambda: cv.Compiler(p, DATA),
         "argument 'namespace': 'Problem' object cannot be cast as 'Namespace'"),
        ("instance data not a dict", lambda: cv.Compiler.from_problem(p, [1]),
         "argument 'instance_data': instance data must be a dict, not 'list'"),
        ("instance data name not a str", lambda: p.eval({1: 2}),
         "argument 'instance_data': instance data names must be str, not 'int'"),
        ("eval_problem problem", lambda: c.eval_problem(cv.Namespace.from_problem(p)),
         "argument 'problem': 'Namespace' object cannot be cast as 'Problem'"),
        ("prune not a bool", lambda: c.eval_problem(p, prune_unused_dec_vars=1),
         "argument 'prune_unused_dec_vars': 'int' object cannot be converted to 'PyBool'"),
        ("eval prune None", lambda: p.eval(DATA, prune_unused_dec_vars=None),
         "argument 'prune_unused_dec_vars': 'NoneType' object cannot be converted to 'PyBool'"),
        ("eval_constraints of a list", lambda: c.eval_constraints(list(p.constraints["capacity"])),
         "argument 'constraint': 'list' object cannot be cast as 'Constraint'"),
        ("constraint id name", lambda: c.get_constraint_id_by_name(b"capacity"),
         "argument 'name': 'bytes' object cannot be converted to 'PyString'"),
        ("named function name", lambda: c.get_named_function_id_by_name(None),
         "argument 'name': 'NoneType' object cannot be converted to 'PyString'"),
        ("decision variable name", lambda: c.get_decision_variable_by_name(0),
         "argument 'name': 'int' object cannot be converted to 'PyString'"),
        ("subscript a str", lambda: c.get_decision_variable_by_name("x", "ab"),
         "argument 'subscript': Can't extract `str` to `Vec`"),
        ("subscript an int", lambda: c.get_decision_variable_by_name("x", 1),
         "argument 'subscript': 'int' object cannot be cast as 'Sequence'"),
        ("subscript item a float", lambda: c.get_decision_variable_by_name("x", [1.0]),
         "argument 'subscript': "
         + coded("E-TE0610", "A dictionary key must be an integer or a string, but got `float`")),
        ("missing instance data", lambda: cv.Compiler.from_problem(p),
         "from_problem() missing 1 required positional argument: 'instance_data'"),
        ("fixed variables given by position", lambda: p.eval(DATA, None),
         "eval() takes 1 positional argument but 2 were given"),
        ("unknown keyword", lambda: c.eval_problem(p, prune=True),
         "eval_problem() got an unexpected keyword argument 'prune'"),
    ]


ARGUMENT_ERRORS = argument_error_rows()


@pytest.mark.parametrize("call,message", [row[1:] for row in ARGUMENT_ERRORS], ids=[row[0] for row in ARGUMENT_ERRORS])
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as info:
        call()
    assert type(info.value) is TypeError
    assert str(info.value) == message
    assert not hasattr(info.value, "error_code")


def test_a_coded_key_error_loses_its_code_when_reworded():
    c = cv.Compiler.from_problem(knapsack()[0], DATA)
    with pytest.raises(TypeError) as info:
        c.get_decision_variable_by_name("x", [object()])
    assert str(info.value) == "argument 'subscript': " + coded(
        "E-TE0610", "A dictionary key must be an integer or a string, but got `object`")
    assert not hasattr(info.value, "error_code")


@pytest.mark.parametrize("subscript", [[1], (1,), np.array([1]), [np.int64(1)], [True]])
def test_subscript_sequences(subscript):
    c = cv.Compiler.from_problem(knapsack()[0], DATA)
    var = c.get_decision_variable_by_name("x", subscript)
    assert isinstance(var, zv1.DecisionVariable)
    assert var.raw.id == 1
    assert list(var.raw.subscripts) == [1]


def test_string_items_pass_the_subscript_conversion():
    p = cv.Problem("p")
    x = p.ContinuousVar("x", dict_keys=(["a", "b"], ["c", "d"]), lower_bound=0, upper_bound=1)  # noqa: F841
    c = cv.Compiler.from_problem(p, {})
    var = c.get_decision_variable_by_name("x", ["b", "c"])
    assert {e.key: e.value for e in var.raw.parameters} == {"subscripts": '["b","c"]'}
    with pytest.raises(cv.ModelingError) as info:
        c.get_decision_variable_by_name("x", ["c", "b"])
    assert info.value.error_code == "E-CE0203"


def test_constraint_detection_argument(problem):
    reference = problem.eval(DATA).to_bytes()
    with pytest.raises(TypeError) as info:
        problem.eval(DATA, constraint_detection=1)
    message = str(info.value)
    assert type(info.value) is TypeError
    assert message.startswith("argument 'constraint_detection': ")
    assert "but got `int`." in message
    assert not hasattr(info.value, "error_code")
    c = cv.Compiler.from_problem(problem, DATA)
    with pytest.raises(TypeError, match=r"^argument 'constraint_detection': .*but got `str`\."):
        c.eval_problem(problem, constraint_detection="yes")
    # Nothing was compiled by the failing call.
    with pytest.raises(cv.ModelingError):
        c.get_constraint_id_by_name("capacity")
    for setting in (np.bool_(True), np.bool_(False), cv.ConstraintDetectionConfig.disable()):
        assert c.eval_problem(problem, constraint_detection=setting).to_bytes() == reference


def test_argument_errors_come_in_signature_order(problem):
    # Both instance data and fixed variables are wrong: the first one is reported.
    with pytest.raises(TypeError, match="^argument 'instance_data': "):
        problem.eval([1], fixed_variables={"x": "a"})
    # Fixed variables are converted before the other keyword arguments.
    with pytest.raises(TypeError, match="^argument 'fixed_variables': "):
        problem.eval(DATA, fixed_variables={"x": "a"}, prune_unused_dec_vars=1, constraint_detection=1)
    with pytest.raises(TypeError, match="^argument 'prune_unused_dec_vars': "):
        problem.eval(DATA, prune_unused_dec_vars=1, constraint_detection=1)
    # Arguments are converted before the compiler is built: the missing
    # placeholder is not reported.
    with pytest.raises(TypeError, match="^argument 'constraint_detection': "):
        problem.eval({"N": 4}, constraint_detection=1)


def test_borrow_conflict_inside_eval_function(problem):
    c = cv.Compiler.from_problem(problem, DATA)

    def evaluate_problem_inside(i):
        c.eval_problem(problem)
        return i

    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        c.eval_function(evaluate_problem_inside)
    with pytest.raises(RuntimeError, match="^Already borrowed$"):
        c.eval_function(lambda i: c.eval_constraints(problem.constraints["capacity"][0]))
    # The compiler is unchanged and free again.
    with pytest.raises(cv.ModelingError) as info:
        c.get_constraint_id_by_name("capacity")
    assert info.value.error_code == "E-CE0301"
    assert c.eval_problem(problem).to_bytes() == problem.eval(DATA).to_bytes()
    assert c.get_constraint_id_by_name("capacity") == {(): 0}


def test_eval_inside_a_factory_of_the_same_problem():
    p, x = knapsack()

    def body(i):
        p.eval(DATA)
        return x[i] <= 1

    # The factory holds the problem exclusively while it calls `body`.
    with pytest.raises(RuntimeError, match="^Already mutably borrowed$"):
        p.Constraint("c2", body, domain=cv.range(2))
    assert list(p.constraints) == ["capacity"]


def test_shared_borrows_nest(problem):
    c = cv.Compiler.from_problem(problem, DATA)
    seen = []

    class Done(Exception):
        pass

    def look_up_inside(i):
        seen.append(c.get_decision_variable_by_name("x", [2]).raw.id)
        seen.append(c.get_named_function_id_by_name("nothing"))
        raise Done

    with pytest.raises(Done):
        c.eval_function(look_up_inside)
    assert seen == [2, None]


def test_hand_over_imports_zelqa_at_each_call(problem, monkeypatch):
    c = cv.Compiler.from_problem(problem, DATA)
    monkeypatch.setitem(sys.modules, "zelqa.v1", None)
    with pytest.raises(ImportError):
        c.eval_problem(problem)
    with pytest.raises(ImportError):
        problem.eval(DATA)
    # The compilation itself succeeded before the hand-over failed.
    assert c.get_constraint_id_by_name("capacity") == {(): 0}
    monkeypatch.undo()
    assert isinstance(c.eval_problem(problem), zv1.Instance)


def test_hand_over_uses_the_class_found_at_the_call(problem, monkeypatch):
    real = zv1.Instance

    class FakeInstance:
        @staticmethod
        def from_bytes(data):
            return ("fake", real.from_bytes(data).to_bytes())

    module = sys.modules["zelqa.v1"]
    monkeypatch.setattr(module, "Instance", FakeInstance)
    tag, data = problem.eval(DATA)
    assert tag == "fake"
    monkeypatch.undo()
    assert problem.eval(DATA).to_bytes() == data


def test_compiler_objects_are_independent(problem):
    a = cv.Compiler.from_problem(problem, DATA)
    b = cv.Compiler.from_problem(problem, DATA)
    a.eval_problem(problem)
    assert a.get_constraint_id_by_name("capacity") == {(): 0}
    with pytest.raises(cv.ModelingError):
        b.get_constraint_id_by_name("capacity")
