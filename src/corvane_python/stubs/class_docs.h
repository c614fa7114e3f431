// The docstrings of the classes, shared by the class objects and the type
// stubs' records (which show them without a text-signature header).
#pragma once

namespace corvane::python {

// Holds the help text of the Python classes as constant character arrays, with no logic. A class
// that callers construct themselves, such as Compiler or Problem, starts its text with a call
// signature closed by a line holding `--` and then a blank line; CPython splits that header off
// into `__text_signature__` and leaves the remainder as `__doc__`. Classes whose objects come from
// a problem, and the enumerations, start directly with prose, so no signature is derived from
// their text. The arrays are inline constants with static storage: several translation units can
// include them, and a type table may keep a pointer to one for the life of the process.
inline constexpr const char kCategoryLabelDoc[] =
    "A category label corresponds to a set of labels representing some specific category (e.g. the name of "
    "percels, or the ids of factors, etc).\n\n"
    "Category labels cannot be constructed directly: they are declared on a problem with\n"
    "`Problem.CategoryLabel(name)`. The labels themselves are given with the instance data.\n"
    "Where an expression is expected, a category label stands for the set of its labels.";

// CPython accepts the header only when it begins with the type's own name followed by `(` and has
// no blank line before the `--` mark; otherwise the signature stays in the visible text. A rename
// of the class therefore has to reach this literal too. As an example of `fixed_variables`, `{"x":
// 3, "y": {0: 1}}` fixes the unsubscripted x to 3 and y at subscript 0 to 1.
inline constexpr const char kCompilerDoc[] =
    "Compiler(namespace, instance_data, *, fixed_variables=None)\n--\n\n"
    "A compiler of problems into `zelqa.v1` instances.\n\n"
    "It holds the definitions of a namespace together with converted instance data, and compiles\n"
    "problems, constraints and expressions against them. The constraint ids it hands out are kept,\n"
    "so that `get_constraint_id_by_name` answers after a compilation.\n\n"
    "Args:\n"
    "    namespace (Namespace): The definitions to compile against.\n"
    "    instance_data (dict[str, Any]): The values of the placeholders and category labels, by name.\n"
    "    fixed_variables (dict[str, float | dict], optional): Values to fix decision variables to: a\n"
    "        number for a variable without subscripts, or a dictionary from subscript to number.";

// No signature header, because the arguments belong to `Problem.Constraint`; their signature is in
// kDecoratedProblemConstraintDoc.
inline constexpr const char kConstraintDoc[] =
    "A constraint in the mathematical optimization model.\n\n"
    "Constraints exist only within a problem: make one with `Problem.Constraint` and add it to the\n"
    "problem with `+=`.";

// Consists of the signature alone; the settings are explained one by one in the kDetectionConfig
// texts of compiler_docs.h. `max_iter=...` tells the reader that a default exists without giving
// its value, and still parses as Python, which `inspect.signature` needs.
inline constexpr const char kConstraintDetectionConfigDoc[] =
    "ConstraintDetectionConfig(*, max_iter=..., max_hints=None, constraint_hints=None, match_limit=None, "
    "ban_length=None)\n--\n\n";

// The two hints differ only in the all-zero case: for three binary variables, (0, 1, 0) fits both,
// while (0, 0, 0) fits `Sos1` but not `OneHot`.
inline constexpr const char kConstraintHintNameDoc[] =
    "The name of a constraint hint, used to choose the hints that detection looks for in\n"
    "`ConstraintDetectionConfig.constraint_hints`.\n\n"
    "- `OneHot`: exactly one of a set of binary variables is 1.\n"
    "- `Sos1`: at most one of a set of variables is non-zero (an SOS1 structure).";

// `shape` and `dict_keys` lead to different subscripts: a shape of [2, 3] gives x[0, 0] to x[1,
// 2], while dictionary keys are used as they are. The keyword arguments themselves are in the
// signatures of the kDecoratedProblem...VarDoc texts.
inline constexpr const char kDecisionVarDoc[] =
    "A decision variable in a mathematical model.\n\n"
    "Decision variables cannot be constructed directly: they are declared on a problem with\n"
    "`Problem.DecisionVar()` or one of its shorthands (`BinaryVar`, `IntegerVar`, `ContinuousVar`,\n"
    "`SemiIntegerVar`, `SemiContinuousVar`).\n\n"
    "Bounds may not contain decision variables. A bound is a scalar (the same for every element),\n"
    "an array of the variable's shape, a total dictionary placeholder with the variable's keys, or\n"
    "a function of the element's index. Binary variables have the bounds 0 and 1.\n\n"
    "An array variable is declared with `shape` and subscripted by its indices, as `x[i, j]`; a\n"
    "dictionary variable is declared with `dict_keys` and subscripted by its keys, as `x[k]`.";

// The attribute list repeats what the kNamedExpr property texts in expression_class_docs.h say, so
// a renamed or added attribute has to be changed in both places.
inline constexpr const char kNamedExprDoc[] =
    "A named expression in a mathematical model.\n\n"
    "Named expressions cannot be constructed directly: they are declared on a problem with\n"
    "`Problem.NamedExpr(name, definition)`. In expressions a named expression stands for its name;\n"
    "its definition is typed once, when it is declared.\n\n"
    "Attributes:\n"
    "    name (str): The name of the named expression.\n"
    "    definition (Expression): The expression that defines it.\n"
    "    description (str | None): Its description.\n"
    "    custom_latex (str | None): Its custom LaTeX representation.\n"
    "    save_in_zelqa (bool): Whether it is saved as a NamedFunction in ZELQA output.";

// The four extra spaces before the example lines are part of the text and set them off as a code
// block. With N = 3 in the instance data, the example's c holds c[0] to c[2].
inline constexpr const char kPlaceholderDoc[] =
    "A placeholder for instance-specific parameters.\n\n"
    "A placeholder names a value of the model that arrives later, with the instance data: a scalar\n"
    "(`ndim=0`), an array of any number of dimensions (`ndim`, and optionally its `shape`; a jagged\n"
    "array's inner dimensions may differ from row to row), or a dictionary (`dict_keys`, total or\n"
    "partial). Its elements have a data type (`dtype`): a `DataType`, the naturals below a bound, a\n"
    "category label, or a tuple of these.\n\n"
    "Placeholders cannot be constructed directly: they are declared on a problem with\n"
    "`Problem.Placeholder()` or one of its shorthands (`Integer`, `Float`, `Natural`, `Binary`,\n"
    "`Length`, `Dim`, `PartialDict`, `TotalDict`, `Graph`), for example\n\n"
    "    N = problem.Length(\"N\")\n"
    "    c = problem.Float(\"c\", shape=[N])\n"
    "    d = problem.PartialDict(\"d\", dtype=float, dict_keys=str)\n\n"
    "A placeholder is used in expressions by its name, as `c[i]` or `N - 1`; its values are found by\n"
    "that name when the problem is compiled with instance data.";

// The header shows the default of `sense` only as `...`, so the Args paragraph is where the reader
// learns that it is MINIMIZE; a changed default must be edited there.
inline constexpr const char kProblemDoc[] =
    "Problem(name, *, sense=..., description=None)\n--\n\n"
    "A class for creating an optimization problem.\n\n"
    "Attributes:\n"
    "    name (str): The name of the problem.\n"
    "    sense (ProblemSense): Whether the objective is minimized or maximized.\n"
    "    objective (Expression): The objective function of the problem.\n"
    "    constraints (dict[str, list[Constraint]]): The constraints of the problem, by name.\n\n"
    "Args:\n"
    "    name (str): The name of the problem.\n"
    "    sense (ProblemSense, optional): The sense of the problem. Defaults to `ProblemSense.MINIMIZE`.\n"
    "    description (str, optional): A description of the problem.";

inline constexpr const char kDataTypeDoc[] =
    "The type of values in the instance data.\n\n"
    "The data type fixes which values a placeholder may hold. It is used for type checking and\n"
    "error detection, above all when a model is compiled into a zelqa instance: instance data of\n"
    "the wrong kind is refused. Random instance generation uses it to choose the values it draws.\n\n"
    "The type of a placeholder may also be a tuple of data types; for example the edges of a graph\n"
    "are given as (`DataType.NATURAL`, `DataType.NATURAL`).";

// The semi kinds add 0 to the domain even when the bounds exclude it: with bounds 2 and 5,
// `INTEGER` allows 2, 3, 4 and 5, while `SEMI_INTEGER` allows 0 as well.
inline constexpr const char kDecisionVarKindDoc[] =
    "The type of values a decision variable may have.\n\n"
    "The kind is the domain of the variable before its bounds restrict it:\n\n"
    "- `BINARY`: only 0 or 1 (other bounds lead to errors).\n"
    "- `INTEGER`: integers within the bounds.\n"
    "- `CONTINUOUS`: any real number within the bounds.\n"
    "- `SEMI_INTEGER`: like `INTEGER`, but 0 is always accepted.\n"
    "- `SEMI_CONTINUOUS`: like `CONTINUOUS`, but 0 is always accepted.\n\n"
    "Semi-integer and semi-continuous variables have limited support in tooling.";

inline constexpr const char kProblemSenseDoc[] =
    "An optimization sense\n\n"
    "Specifies whether the problem is a minization or maximization problem.\n"
    "Mostly used in the constructor for `Problem`, or obtained from\n"
    "an existing problem through `Problem.sense()`";

// The sense is read with the operands in left-to-right order, so `x <= 5` and `5 >= x` have
// different senses. kConstraintSensePropertyDoc lists the same three members and has to stay in
// step.
inline constexpr const char kConstraintSenseDoc[] =
    "Classification of a constraint based on the comparison used.\n\n"
    "- `EQUAL`: left == right\n"
    "- `LESS_THAN_EQUAL`: left <= right\n"
    "- `GREATER_THAN_EQUAL`: left >= right";

}  // namespace corvane::python
