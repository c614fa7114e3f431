// The docstrings of the members of DecoratedProblem, shared by its method and
// property tables and the type stubs' records (which show them without the
// text-signature header).
#pragma once

namespace corvane::python {

// Supplies the help text for declaring the parts of a problem, generating random data for it and
// reading back what was declared. The declaring texts follow one pattern: a signature header that
// CPython moves into `__text_signature__`, then a short sentence. In those signatures `name` is
// mostly optional and the settings after `*` must be passed by keyword; a setting without a
// default is required. The texts near the end belong to properties and have no header, because
// CPython would show it as part of the text.
inline constexpr const char kDecoratedProblemConstraintDoc[] =
    "Constraint(name, expression, *, description=None)\n--\n\n"
    "Defines a constraint; `expression` may be a comprehension over its domain.";

inline constexpr const char kDecoratedProblemGetProblemSchemaDoc[] =
    "get_problem_schema($self)\n--\n\n"
    "Returns the schema of the problem's instance data.";

// The argument order differs from generate_random_instance: the seed comes first here, but after
// the defaults and options there. Positional calls cannot be carried over from one to the other.
inline constexpr const char kDecoratedProblemGenerateRandomDatasetDoc[] =
    "generate_random_dataset(seed, default, options)\n--\n\n"
    "Generates random instance data for the problem.";

// None of the four parameters has a default, so the signature presents them all as required. Their
// leading underscores are part of the names shown to the user.
inline constexpr const char kDecoratedProblemGenerateRandomInstanceDoc[] =
    "generate_random_instance($self, _default, _options, _seed, _hints)\n--\n\n"
    "Generates a random instance of the problem.";

// Looks a type up by name, whereas `infer` takes an expression and works its type out.
inline constexpr const char kDecoratedProblemTypeOfDoc[] =
    "type_of($self, name)\n--\n\n"
    "Returns the type associated with a given name (eg. of a placeholder or decision variable).";

inline constexpr const char kDecoratedProblemInferDoc[] =
    "infer($self, expr)\n--\n\n"
    "Infers the resulting type of an expression using this problem as a namespace.";

// The general form behind the shorthands below: `dtype` has no default here, so it must be given.
// `ndim`, `shape` and `jagged` describe arrays, while `dict_keys` and `partial_dict` describe
// dictionaries. The signature is split over two literals, which the compiler joins into a single
// line.
inline constexpr const char kDecoratedProblemPlaceholderDoc[] =
    "Placeholder($self, name=None, *, dtype, ndim=None, shape=None, jagged=False, dict_keys=None, "
    "partial_dict=None, latex=None, description=None)\n--\n\n"
    "Defines a placeholder; an omitted `name` is taken from the local variable name.";

// There is no `dtype` keyword, because the choice of method already fixes the element type; the
// remaining keywords match those of Placeholder.
inline constexpr const char kDecoratedProblemIntegerDoc[] =
    "Integer($self, name=None, *, ndim=None, shape=None, jagged=False, dict_keys=None, "
    "partial_dict=None, latex=None, description=None)\n--\n\n"
    "Defines an integer placeholder; an omitted `name` is taken from the local variable name.";

inline constexpr const char kDecoratedProblemFloatDoc[] =
    "Float($self, name=None, *, ndim=None, shape=None, jagged=False, dict_keys=None, "
    "partial_dict=None, latex=None, description=None)\n--\n\n"
    "Defines a float placeholder; an omitted `name` is taken from the local variable name.";

// `less_than` is the one keyword that Integer and Float do not have. It bounds the values from
// above exclusively: with `less_than=4` the naturals 0 to 3 remain.
inline constexpr const char kDecoratedProblemNaturalDoc[] =
    "Natural($self, name=None, *, less_than=None, ndim=None, shape=None, jagged=False, "
    "dict_keys=None, partial_dict=None, latex=None, description=None)\n--\n\n"
    "Defines a natural-number placeholder; an omitted `name` is taken from the local variable name.";

// `ndim=...` stands for a default that is not printed, unlike the `ndim=None` of Natural;
// otherwise the keywords are the same.
inline constexpr const char kDecoratedProblemLengthDoc[] =
    "Length($self, name=None, *, less_than=None, ndim=..., shape=None, jagged=False, "
    "dict_keys=None, partial_dict=None, latex=None, description=None)\n--\n\n"
    "Defines a length placeholder; an omitted `name` is taken from the local variable name.";

inline constexpr const char kDecoratedProblemDimDoc[] =
    "Dim($self, name=None, *, less_than=None, ndim=..., shape=None, jagged=False, dict_keys=None, "
    "partial_dict=None, latex=None, description=None)\n--\n\n"
    "Defines a dimension placeholder; an omitted `name` is taken from the local variable name.";

inline constexpr const char kDecoratedProblemBinaryDoc[] =
    "Binary($self, name=None, *, ndim=None, shape=None, jagged=False, dict_keys=None, "
    "partial_dict=None, latex=None, description=None)\n--\n\n"
    "Defines a binary placeholder; an omitted `name` is taken from the local variable name.";

// Both `dict_keys` and `dtype` are required. The array keywords and `partial_dict` are absent,
// since the method name already says that the value is a dictionary and that it may lack keys.
inline constexpr const char kDecoratedProblemPartialDictDoc[] =
    "PartialDict($self, name=None, *, dict_keys, dtype, latex=None, description=None)\n--\n\n"
    "Defines a placeholder of a partial dictionary.";

// Takes the same arguments as PartialDict; the difference is that a total dictionary has a value
// for each key of its key set.
inline constexpr const char kDecoratedProblemTotalDictDoc[] =
    "TotalDict($self, name=None, *, dict_keys, dtype, latex=None, description=None)\n--\n\n"
    "Defines a placeholder of a total dictionary.";

// `dtype` is optional here, unlike in Placeholder. kDataTypeDoc describes the edges as pairs of
// naturals, so an edge from node 0 to node 2 is given as (0, 2).
inline constexpr const char kDecoratedProblemGraphDoc[] =
    "Graph($self, name=None, *, dtype=..., latex=None, description=None)\n--\n\n"
    "Defines a graph placeholder; an omitted `name` is taken from the local variable name.";

// `kind` and both bounds have no default and must be passed by keyword, although they stand after
// optional keywords; Python allows this order only behind the `*`.
inline constexpr const char kDecoratedProblemDecisionVarDoc[] =
    "DecisionVar($self, name=None, *, kind, shape=None, dict_keys=None, lower_bound, upper_bound, "
    "latex=None, description=None)\n--\n\n"
    "Defines a decision variable; an omitted `name` is taken from the local variable name.";

// Has no bound keywords, because binary variables have the fixed bounds 0 and 1.
inline constexpr const char kDecoratedProblemBinaryVarDoc[] =
    "BinaryVar($self, name=None, *, shape=None, dict_keys=None, latex=None, description=None)\n--\n\n"
    "Defines a binary decision variable; an omitted `name` is taken from the local variable name.";

// Leaves out `kind`, which the method name fixes, but still requires both bounds.
inline constexpr const char kDecoratedProblemIntegerVarDoc[] =
    "IntegerVar($self, name=None, *, shape=None, dict_keys=None, lower_bound, upper_bound, "
    "latex=None, description=None)\n--\n\n"
    "Defines an integer decision variable; an omitted `name` is taken from the local variable name.";

inline constexpr const char kDecoratedProblemSemiIntegerVarDoc[] =
    "SemiIntegerVar($self, name=None, *, shape=None, dict_keys=None, lower_bound, upper_bound, "
    "latex=None, description=None)\n--\n\n"
    "Defines a semi-integer decision variable; an omitted `name` is taken from the local variable name.";

inline constexpr const char kDecoratedProblemContinuousVarDoc[] =
    "ContinuousVar($self, name=None, *, shape=None, dict_keys=None, lower_bound, upper_bound, "
    "latex=None, description=None)\n--\n\n"
    "Defines a continuous decision variable; an omitted `name` is taken from the local variable name.";

inline constexpr const char kDecoratedProblemSemiContinuousVarDoc[] =
    "SemiContinuousVar($self, name=None, *, shape=None, dict_keys=None, lower_bound, upper_bound, "
    "latex=None, description=None)\n--\n\n";

inline constexpr const char kDecoratedProblemCategoryLabelDoc[] =
    "CategoryLabel($self, name=None, *, latex=None, description=None)\n--\n\n"
    "Defines a category label; an omitted `name` is taken from the local variable name.";

// A missing description reads as an empty string, so callers can use the result as text without
// testing for `None`.
inline constexpr const char kDecoratedProblemDescriptionDoc[] =
    "The problem description.\n\nAn empty string if no description was defined.";

inline constexpr const char kDecoratedProblemConstraintsDoc[] =
    "A dict from constraint names to constraints.";

inline constexpr const char kDecoratedProblemDecisionVarsDoc[] =
    "A dict from variable names to decision variables.";

inline constexpr const char kDecoratedProblemPlaceholdersDoc[] =
    "A dict from placeholder names to placeholders.";

inline constexpr const char kDecoratedProblemNamedExprsDoc[] =
    "A dict from names to named expressions.";

// The old name of `named_exprs`, documented so that existing callers are pointed to the new one.
inline constexpr const char kDecoratedProblemDependentVarsDoc[] =
    "A dict of named expressions.\n\nDeprecated: use `named_exprs` instead.";

inline constexpr const char kDecoratedProblemCategoryLabelsDoc[] =
    "A dict from category-label names to category labels.";

}  // namespace corvane::python
