"""DecoratedProblem: the class Python cannot make or extend, its members'
signatures, and, through the test module's native instance, the argument
handling every member runs before its fault."""

import pytest

import corvane as cv
from coded_errors import fault_text
import testing_module

UNREACHABLE = "entered unreachable code: IMPOSSIBLE: method of DecoratedProblem should never be called directly!"

SIGNATURES = {
    "Placeholder": "($self, name=None, *, dtype, ndim=None, shape=None, jagged=False, dict_keys=None, "
                   "partial_dict=None, latex=None, description=None)",
    "Integer": "($self, name=None, *, ndim=None, shape=None, jagged=False, dict_keys=None, partial_dict=None, "
               "latex=None, description=None)",
    "Float": "($self, name=None, *, ndim=None, shape=None, jagged=False, dict_keys=None, partial_dict=None, "
             "latex=None, description=None)",
    "Binary": "($self, name=None, *, ndim=None, shape=None, jagged=False, dict_keys=None, partial_dict=None, "
              "latex=None, description=None)",
    "Natural": "($self, name=None, *, less_than=None, ndim=None, shape=None, jagged=False, dict_keys=None, "
               "partial_dict=None, latex=None, description=None)",
    "Length": "($self, name=None, *, less_than=None, ndim=..., shape=None, jagged=False, dict_keys=None, "
              "partial_dict=None, latex=None, description=None)",
    "Dim": "($self, name=None, *, less_than=None, ndim=..., shape=None, jagged=False, dict_keys=None, "
           "partial_dict=None, latex=None, description=None)",
    "PartialDict": "($self, name=None, *, dict_keys, dtype, latex=None, description=None)",
    "TotalDict": "($self, name=None, *, dict_keys, dtype, latex=None, description=None)",
    "Graph": "($self, name=None, *, dtype=..., latex=None, description=None)",
    "DecisionVar": "($self, name=None, *, kind, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
                   "description=None)",
    "BinaryVar": "($self, name=None, *, shape=None, dict_keys=None, latex=None, description=None)",
    "IntegerVar": "($self, name=None, *, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
                  "description=None)",
    "SemiIntegerVar": "($self, name=None, *, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
                      "description=None)",
    "ContinuousVar": "($self, name=None, *, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
                     "description=None)",
    "SemiContinuousVar": "($self, name=None, *, shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, "
                         "description=None)",
    "CategoryLabel": "($self, name=None, *, latex=None, description=None)",
    "NamedExpr": "($self, name=None, *, definition, save_in_zelqa=False, description=None, latex=None)",
    "DependentVar": "($self, name=None, *, definition, description=None, latex=None)",
    "Constraint": "(name, expression, *, description=None)",
    "eval": "($self, instance_data, *, fixed_variables=None, constraint_detection=None)",
    "infer": "($self, expr)",
    "type_of": "($self, name)",
    "generate_random_dataset": "(seed, default, options)",
    "generate_random_instance": "($self, _default, _options, _seed, _hints)",
    "get_problem_schema": "($self)",
}
PROPERTIES = ["name", "sense", "objective", "description", "constraints", "used_placeholders", "decision_vars",
              "placeholders", "named_exprs", "dependent_vars", "category_labels"]


@pytest.fixture(scope="module")
def d():
    return testing_module.load().decorated_problem()


def raised(call):
    with pytest.raises(BaseException) as info:
        call()
    return info.value


def test_the_class_cannot_be_made_or_extended():
    with pytest.raises(TypeError):
        cv.DecoratedProblem()
    with pytest.raises(TypeError):
        type("Sub", (cv.DecoratedProblem,), {})
    assert cv.DecoratedProblem.__module__ == "corvane"
    assert cv.DecoratedProblem.__doc__.startswith(
        " A variant of `Problem` that is only available in Decorator API provided by `Problem.update`.\n")
    assert cv.DecoratedProblem.__mro__[1].__name__ == "PyProtocol"


def test_text_signatures():
    for name, signature in SIGNATURES.items():
        assert getattr(cv.DecoratedProblem, name).__text_signature__ == signature, name
    for name in PROPERTIES:
        assert isinstance(getattr(cv.DecoratedProblem, name), type(cv.Problem.name)), name


# (id, call, class, start of the text or None)
CASES = [
    ("missing dtype", lambda d: d.Placeholder("a"), TypeError,
     "DecoratedProblem.Placeholder() missing 1 required keyword-only argument: 'dtype'"),
    ("second positional argument", lambda d: d.BinaryVar("a", "b"), TypeError, None),
    ("third positional argument of Constraint", lambda d: d.Constraint("a", 1, 2), TypeError, None),
    ("jagged None", lambda d: d.Integer(jagged=None), TypeError, "argument 'jagged': "),
    ("save_in_zelqa None", lambda d: d.NamedExpr(definition=1, save_in_zelqa=None), TypeError,
     "argument 'save_in_zelqa': "),
    ("name None of Constraint", lambda d: d.Constraint(None, 1), TypeError, "argument 'name': "),
    ("name None of type_of", lambda d: d.type_of(None), TypeError, "argument 'name': "),
    ("negative ndim", lambda d: d.Integer(ndim=-1), OverflowError, None),
    ("float ndim", lambda d: d.Integer(ndim=1.5), TypeError, "argument 'ndim': "),
    ("str shape", lambda d: d.Placeholder(dtype=float, shape="ab"), TypeError,
     "argument 'shape': Can't extract `str` to `Vec`"),
    ("bounds of BinaryVar", lambda d: d.BinaryVar(lower_bound=0), TypeError, None),
    ("missing bound", lambda d: d.IntegerVar(lower_bound=0), TypeError, None),
    ("dataset with two arguments", lambda d: d.generate_random_dataset(1, 2), TypeError, None),
    ("negative seed", lambda d: d.generate_random_dataset(1, 2, -1), OverflowError, None),
    ("schema with an argument", lambda d: d.get_problem_schema(1), TypeError, None),
    ("bad bound", lambda d: d.IntegerVar(lower_bound=object(), upper_bound=1), TypeError,
     "argument 'lower_bound': failed to extract field PyDecisionVarBound.0"),
    ("bad instance data", lambda d: d.eval([]), TypeError,
     "argument 'instance_data': 'list' object cannot be converted to 'PyDict'"),
    ("objective deleted", lambda d: delattr(d, "objective"), AttributeError, "can't delete attribute"),
]


@pytest.mark.parametrize("call, cls, text", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_arguments_are_checked_before_the_fault(d, call, cls, text):
    e = raised(lambda: call(d))
    assert type(e) is cls, (type(e), str(e))
    if text is not None:
        assert str(e).startswith(text), str(e)
    if cls is OverflowError:
        assert not str(e).startswith("argument")


VALID = [
    lambda d: d.Placeholder("a", dtype=float, ndim=1, shape=(3,), jagged=False, dict_keys=None, latex="a"),
    lambda d: d.Placeholder(dtype=float, partial_dict=None, ndim=None, description=None),
    lambda d: d.Length(),
    lambda d: d.Graph(),
    lambda d: d.PartialDict(dict_keys=int, dtype=float),
    lambda d: d.IntegerVar(lower_bound=0, upper_bound=3, dict_keys=None, shape=3),
    lambda d: d.BinaryVar(shape=(2, 2)),
    lambda d: d.NamedExpr(definition=1),
    lambda d: d.DependentVar("y", definition=1),
    lambda d: d.CategoryLabel(),
    lambda d: d.Constraint("c", 1, domain=None),
    lambda d: d.eval({"a": 1}),
    lambda d: d.infer(1),
    lambda d: d.type_of("x"),
    lambda d: d.generate_random_dataset(1, 2, None),
    lambda d: d.generate_random_instance(1, 2, 3, None),
    lambda d: d.name,
    lambda d: d.category_labels,
    lambda d: setattr(d, "objective", 1),
    lambda d: d.__iadd__(1),
    lambda d: d.__isub__(1),
]


@pytest.mark.parametrize("call", VALID)
def test_valid_arguments_reach_the_fault(d, call):
    e = raised(lambda: call(d))
    assert type(e) is RuntimeError
    assert e.error_code == "E-IE0100"
    assert str(e) == fault_text(UNREACHABLE.rstrip("."))


def test_the_schema_is_not_built(d):
    e = raised(d.get_problem_schema)
    assert type(e) is RuntimeError
    assert str(e) == fault_text("not yet implemented: FIXME: Implement after alpha release")
