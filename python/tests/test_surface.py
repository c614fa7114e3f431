"""The module's Python surface as documented: text signatures of functions,
constructors, methods and factories, the docstrings the documentation
quotes, the first lines of the class docstrings, and the names in
`__all__`."""

import collections.abc
import inspect

import pytest

import corvane as cv

ELEMENTARY = ["abs", "sqrt", "sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "asinh", "acosh",
              "atanh", "exp", "ln", "log10", "log2", "ceil", "floor"]

MODULE_FUNCTIONS = {
    "is_same": "(src, dst)",
    **{name: "(expr)" for name in ELEMENTARY + ["bnot", "neg"]},
    **{name: "(operand)" for name in ["unique", "enumerate", "ndenumerate", "set"]},
    **{name: "(dictionary)" for name in ["keys", "values", "items"]},
    **{name: "(array)" for name in ["rows", "indices"]},
    **{name: "(lhs, rhs)" for name in ["band", "bor", "xor", "diff"]},
    "map": "(func, arg)",
    "flat_map": "(func, arg)",
    "filter": "(predicate, operand)",
    "max": "(*args, axis=None)",
    "min": "(*args, axis=None)",
    "sum": "(operand, *args, axis=None)",
    "prod": "(operand, *args, axis=None)",
    "roll": "(operand, shift, *, axis=None)",
    "range": "(*args)",
    "product": "(*sets)",
    "count": "(category_label)",
    "genarray": "(func, shape)",
    "gendict": "(func, keys)",
}

CONSTRUCTORS = {
    "Expression": "(obj)",
    "Namespace": "()",
    "Problem": "(name, *, sense=..., description=None)",
    "ConstraintDetectionConfig": "(*, max_iter=..., max_hints=None, constraint_hints=None, match_limit=None, "
                                 "ban_length=None)",
}

_PLACEHOLDER_TAIL = "ndim=None, shape=None, jagged=False, dict_keys=None, partial_dict=None, latex=None, description=None)"
_VAR_TAIL = "shape=None, dict_keys=None, lower_bound, upper_bound, latex=None, description=None)"
PROBLEM_METHODS = {
    "Placeholder": "($self, name, *, dtype, " + _PLACEHOLDER_TAIL,
    "Integer": "($self, name, *, " + _PLACEHOLDER_TAIL,
    "Float": "($self, name, *, " + _PLACEHOLDER_TAIL,
    "Binary": "($self, name, *, " + _PLACEHOLDER_TAIL,
    "Natural": "($self, name, *, less_than=None, " + _PLACEHOLDER_TAIL,
    "Length": "($self, name, *, less_than=None, ndim=..., shape=None, jagged=False, dict_keys=None, partial_dict=None, "
              "latex=None, description=None)",
    "Dim": "($self, name, *, less_than=None, ndim=..., shape=None, jagged=False, dict_keys=None, partial_dict=None, "
           "latex=None, description=None)",
    "PartialDict": "($self, name, *, dtype, dict_keys, latex=None, description=None)",
    "TotalDict": "($self, name, *, dtype, dict_keys, latex=None, description=None)",
    "Graph": "($self, name, *, dtype=..., latex=None, description=None)",
    "DecisionVar": "($self, name, *, kind, " + _VAR_TAIL,
    "BinaryVar": "($self, name, *, shape=None, dict_keys=None, latex=None, description=None)",
    "IntegerVar": "($self, name, *, " + _VAR_TAIL,
    "ContinuousVar": "($self, name, *, " + _VAR_TAIL,
    "SemiIntegerVar": "($self, name, *, " + _VAR_TAIL,
    "SemiContinuousVar": "($self, name, *, " + _VAR_TAIL,
    "NamedExpr": "($self, name, definition, /, *, save_in_zelqa=False, description=None, latex=None)",
    "DependentVar": "($self, name, definition, /, *, description=None, latex=None)",
    "CategoryLabel": "($self, name, *, latex=None, description=None)",
    "Constraint": "($self, name, expression, *, domain=None, description=None)",
    "type_of": "($self, name)",
    "infer": "($self, expr)",
    "namespace": "($self)",
}

NAMESPACE_METHODS = {
    "from_problem": "(problem)",
    "add_placeholder": "($self, placeholder)",
    "add_decision_var": "($self, var)",
    "add_category_label": "($self, label)",
    "Placeholder": "($self, name, *, dtype, ndim=None, shape=None, jagged=False, latex=None, description=None)",
    "type_of": "($self, name)",
    "infer": "($self, expr)",
}

# The expression methods every expression-like class shares.
SHARED_METHODS = {
    "map": "($self, func)",
    "flat_map": "($self, func)",
    "filter": "($self, predicate)",
    "roll": "($self, shift, *, axis=None)",
    "sum": "($self, axis=None)",
    "prod": "($self, axis=None)",
    "min": "($self, *args, axis=None)",
    "max": "($self, *args, axis=None)",
    "diff": "($self, rhs)",
    **{name: "($self)" for name in ELEMENTARY + ["rows", "indices", "enumerate", "unique", "ndenumerate", "bnot",
                                                   "keys", "values", "items"]},
}

CLASS_METHODS = {
    "Expression": {
        **SHARED_METHODS,
        "with_latex": "($self, latex)",
        "shape": "($self, latex=None)",
        "len_at": "($self, axis, *, latex=None)",
    },
    "NamedExpr": SHARED_METHODS,
    "Placeholder": {**SHARED_METHODS, "len_at": "($self, axis, *, latex=None)"},
    "DecisionVar": {name: sig for name, sig in SHARED_METHODS.items() if name not in ("diff", "bnot")},
    "ConstraintDetectionConfig": {"disable": "()", "default_hints": "()"},
    "CategoryLabel": {
        **{name: "($self)" for name in ["name", "description", "custom_latex", "count", "bnot"]},
        "map": "($self, func)",
        "filter": "($self, func)",
        "flat_map": "($self, func)",
        "diff": "($self, rhs)",
    },
}


def signature_rows():
    for name, text in MODULE_FUNCTIONS.items():
        yield f"cv.{name}", getattr(cv, name, None), text
    for name, text in CONSTRUCTORS.items():
        yield f"cv.{name}", getattr(cv, name, None), text
    for name, text in PROBLEM_METHODS.items():
        yield f"Problem.{name}", getattr(cv.Problem, name, None), text
    for name, text in NAMESPACE_METHODS.items():
        yield f"Namespace.{name}", getattr(cv.Namespace, name, None), text
    for cls_name, methods in CLASS_METHODS.items():
        cls = getattr(cv, cls_name)
        for name, text in methods.items():
            yield f"{cls_name}.{name}", getattr(cls, name, None), text


SIGNATURES = list(signature_rows())


@pytest.mark.parametrize("where,member,text", SIGNATURES, ids=[w for w, _, _ in SIGNATURES])
def test_text_signature(where, member, text):
    assert member is not None, f"{where} is missing"
    assert member.__text_signature__ == text
    # Python reads the same signature (the bound parameter left out).
    inspect.signature(member)


# Docstrings after the signature block, exactly.
EXACT_DOCS = [
    ("Problem.description", lambda: cv.Problem.description,
     "The problem description.\n\nAn empty string if no description was defined."),
    ("Problem.namespace", lambda: cv.Problem.namespace,
     "Access to the internal `Namespace` associated with this problem.\n\n"
     "Accessing this directly is not normally necessary for regular users."),
    ("Problem.Constraint", lambda: cv.Problem.Constraint,
     "Constructs a {py:class}`~corvane.Constraint` object, __WITHOUT__ registering it to the problem.\n\n"
     "Use `+=` operator to register the constraint to the problem."),
    ("Problem.Integer", lambda: cv.Problem.Integer,
     "Defines a {py:class}`~corvane.Placeholder` representing an integer in this problem's namespace.\n\n"
     "A shorthand for {py:meth}`Problem.Placeholder(dtype=DataType.INTEGER) <corvane.Problem.Placeholder>`, "
     "provided for clarity and convenience.\nSee {py:class}`~corvane.Placeholder` for more details on placeholders."),
    ("Problem.Float", lambda: cv.Problem.Float,
     "Defines a {py:class}`~corvane.Placeholder` representing a floating-point (real) number in this problem's "
     "namespace.\n\n"
     "A shorthand for {py:meth}`Problem.Placeholder(dtype=DataType.FLOAT) <corvane.Problem.Placeholder>`, "
     "provided for clarity and convenience.\nSee {py:class}`~corvane.Placeholder` for more details on placeholders."),
    ("Problem.Natural", lambda: cv.Problem.Natural,
     "Defines a {py:class}`~corvane.Placeholder` representing a natural number in this problem's namespace.\n\n"
     "A shorthand for {py:meth}`Problem.Placeholder(dtype=tpe) <corvane.Problem.Placeholder>` provided for clarity "
     "and convenience,\nwhere `tpe` is `less_than` if provided, and `DataType.NATURAL` otherwise.\n"
     "See {py:class}`~corvane.Placeholder` for more details on placeholders."),
    ("Problem.Binary", lambda: cv.Problem.Binary,
     "Defines a `Placeholder` representing a binary number in this problem's namespace.\n\n"
     "A shorthand for `Problem.Placeholder(dtype=DataType.BINARY)`, provided for clarity and convenience.\n"
     "See `Problem.Placeholder` for more details on placeholders."),
    ("Problem.Length", lambda: cv.Problem.Length,
     "Defines a {py:class}`~corvane.Placeholder` representing a natural number in this problem's namespace.\n\n"
     "This is just a shorthand for {py:meth}`Problem.Natural(ndim=0) <corvane.Problem.Natural>` and effectively the "
     "same as any other natural\nplaceholder for practical purposes. The use of `Length` is recommended just for "
     "clarity when\ndefining a placeholder which will be used to define the length of multi-dimensional objects.\n\n"
     "See {py:class}`~corvane.Placeholder` for more details on placeholders."),
    ("Problem.Dim", lambda: cv.Problem.Dim,
     "Defines a {py:class}`~corvane.Placeholder` representing a natural number in this problem's namespace.\n\n"
     "This is just a shorthand for {py:meth}`Problem.Natural(ndim=0) <corvane.Problem.Natural>` and effectively the "
     "same as any other natural\nplaceholder for practical purposes. The use of `Dim` is recommended just for "
     "clarity when\ndefining a placeholder which will be used to define the length of multi-dimensional objects.\n\n"
     "See {py:class}`~corvane.Placeholder` for more details on placeholders."),
    ("Problem.PartialDict", lambda: cv.Problem.PartialDict,
     "A shorthand for creating a partial dictionary placeholder with key type"),
    ("Problem.TotalDict", lambda: cv.Problem.TotalDict,
     "A shorthand for creating a total dictionary placeholder with key type"),
    ("Problem.Graph", lambda: cv.Problem.Graph,
     "A placeholder expressing a directed graph (without edge weights), represented by a 1-dimensional array of "
     "tuples.\n\nA shorthand for `Problem.Placeholder(dtype=(vertex, vertex), ndim=1)`.\n"
     "By default `vertex` is `DataType.Natural` but can be specified."),
    ("DecisionVar.ndim", lambda: cv.DecisionVar.ndim,
     "The number of dimensions this decision variable represents.\n\n"
     "This is 0 for scalar variables, and None for dictionary variables."),
    ("DecisionVar.shape", lambda: cv.DecisionVar.shape,
     "The shape tuple of the decision variable, consisting of `Expression`s\nthat define the size of each "
     "dimension.\n\nThis is an empty tuple if the variable is a scalar, and None if it's a\ndictionary variable."),
    ("DecisionVar.custom_latex", lambda: cv.DecisionVar.custom_latex,
     "The custom latex representation of this decision variable, if defined.\n\n"
     "When no custom latex is defined, the default representation is to use the variable name."),
    ("NamedExpr.name", lambda: cv.NamedExpr.name, "The name of the named expression"),
    ("NamedExpr.definition", lambda: cv.NamedExpr.definition, "The expression that defines this named expression"),
    ("NamedExpr.description", lambda: cv.NamedExpr.description, "Optional description of the named expression"),
    ("NamedExpr.custom_latex", lambda: cv.NamedExpr.custom_latex, "Optional custom LaTeX representation"),
    ("NamedExpr.save_in_zelqa", lambda: cv.NamedExpr.save_in_zelqa,
     "Whether this named expression is saved as a NamedFunction in ZELQA output"),
    ("Constraint.left", lambda: cv.Constraint.left,
     "The left-hand side expression of the equality/inequality this constraint represents."),
    ("Constraint.right", lambda: cv.Constraint.right,
     "The right-hand side expression of the equality/inequality this constraint represents."),
    ("Constraint.expression", lambda: cv.Constraint.expression,
     "The full expression of the equality/inequality this constraint represents."),
    ("Constraint.is_equality", lambda: cv.Constraint.is_equality,
     "Returns true if the constraint is an equality constraint."),
    ("Constraint.is_inequality", lambda: cv.Constraint.is_inequality,
     "Returns true if the constraint is an inequality constraint."),
    ("CategoryLabel.count", lambda: cv.CategoryLabel.count,
     "Get the count/size of this category label as an expression.\n"
     "Returns an expression that evaluates to the number of labels in this category."),
    ("Namespace.add_category_label", lambda: cv.Namespace.add_category_label,
     "Add a new opaque category label to the namespace."),
]


@pytest.mark.parametrize("where,member,doc", EXACT_DOCS, ids=[w for w, _, _ in EXACT_DOCS])
def test_quoted_docstring(where, member, doc):
    assert member().__doc__ == doc


# Docstrings quoted only by their beginning.
DOC_STARTS = [
    ("Problem.constraints", lambda: cv.Problem.constraints, "Returns a dictionary of the constraints in the problem."),
    ("Problem.decision_vars", lambda: cv.Problem.decision_vars,
     "Returns a dictionary of decision variables in the problem."),
    ("Problem.placeholders", lambda: cv.Problem.placeholders,
     "Returns the dictionary of all the placeholders in the problem."),
    ("Problem.named_exprs", lambda: cv.Problem.named_exprs,
     "Returns a dictionary of named expressions in the problem."),
    ("Problem.dependent_vars", lambda: cv.Problem.dependent_vars,
     "Returns a dictionary of named expressions (deprecated, use `named_exprs` instead)."),
    ("Problem.category_labels", lambda: cv.Problem.category_labels,
     "Returns a dictionary of category labels in the problem."),
    ("Placeholder.custom_latex", lambda: cv.Placeholder.custom_latex,
     "The custom latex representation of this placeholder, if defined."),
    # First lines of the class docstrings.
    ("CategoryLabel", lambda: cv.CategoryLabel,
     "A category label corresponds to a set of labels representing some specific category (e.g. the name of "
     "percels, or the ids of factors, etc)."),
    ("Constraint", lambda: cv.Constraint, "A constraint in the mathematical optimization model."),
    ("ConstraintSense", lambda: cv.ConstraintSense, "Classification of a constraint based on the comparison used."),
    ("DataType", lambda: cv.DataType, "The type of values in the instance data."),
    ("DecisionVar", lambda: cv.DecisionVar, "A decision variable in a mathematical model."),
    ("DecisionVarKind", lambda: cv.DecisionVarKind, "The type of values a decision variable may have."),
    ("NamedExpr", lambda: cv.NamedExpr, "A named expression in a mathematical model."),
    ("Placeholder", lambda: cv.Placeholder, "A placeholder for instance-specific parameters."),
    ("Problem", lambda: cv.Problem, "A class for creating an optimization problem."),
    ("ProblemSense", lambda: cv.ProblemSense, "An optimization sense"),
]


@pytest.mark.parametrize("where,member,start", DOC_STARTS, ids=[w for w, _, _ in DOC_STARTS])
def test_docstring_beginning(where, member, start):
    doc = member().__doc__
    assert doc is not None and doc.startswith(start), doc


NOTE = (
    "Note that `expr` must be a scalar. Also, evaluating models where this operation is performed on decision "
    "variables is currently unsupported."
)


def test_elementary_function_docstrings():
    for name in ELEMENTARY:
        doc = getattr(cv, name).__doc__
        if name == "floor":
            assert not doc, name
            continue
        assert doc is not None and doc.startswith("Returns an expression"), name
        assert NOTE in doc, name
    # These carry their text signature alone.
    for name in ["floor", "bnot", "neg", "band", "bor", "xor", "diff", "set", "range", "prod", "roll"]:
        assert not getattr(cv, name).__doc__, name


def test_classes_without_docstring_text():
    # The header alone: Python shows no docstring besides the signature.
    for cls in (cv.Expression, cv.Namespace):
        assert not cls.__doc__
    assert cv.Type.__doc__ is None


NEW_NAMES = (
    ["Type", "is_same"]
    + list(MODULE_FUNCTIONS.keys() - {"is_same"})
    + ["DataType", "Expression", "Placeholder", "CategoryLabel", "DecisionVar", "DecisionVarKind", "NamedExpr",
       "Problem", "ProblemSense", "Constraint", "ConstraintSense", "Namespace", "DependentVar"]
)


def test_every_new_name_is_in_all():
    assert len(set(NEW_NAMES)) == 2 + 48 + 13
    missing = [name for name in NEW_NAMES if name not in cv._corvane.__all__]
    assert missing == []
    for name in NEW_NAMES:
        assert getattr(cv, name) is getattr(cv._corvane, name), name
    assert cv.DependentVar is cv.NamedExpr


def test_expression_like_union():
    union = cv.core.ExpressionLike
    assert union == (cv.Expression | int | float | cv.DecisionVar | cv.NamedExpr | cv.CategoryLabel | cv.Placeholder
                     | list | tuple | collections.abc.Callable | dict)
    assert str(union) == (
        "corvane.Expression | int | float | corvane.DecisionVar | corvane.NamedExpr | corvane.CategoryLabel | "
        "corvane.Placeholder | list | tuple | collections.abc.Callable | dict"
    )
    assert isinstance(1, union)
    assert isinstance(cv.Expression(1), union)
    assert not isinstance("a", union)
    assert "ExpressionLike" in cv.core.__all__
    assert cv.ExpressionLike is union
