// The docstrings of the members of the expression classes of
// corvane._corvane._core (Expression, Placeholder, DecisionVar, NamedExpr,
// CategoryLabel, Constraint), shared by their method and property tables and
// the type stubs' records (which show them without the text-signature header).
#pragma once

namespace corvane::python {

// Supplies the help text for reading the properties of placeholders, decision variables, named
// expressions and constraints, and for two methods that give a size as an expression. Only those
// two, `count` and `len_at`, open with a signature header; the others are property texts, which
// CPython shows unchanged. The texts keep one convention for dimensions: a scalar has 0 dimensions
// and an empty shape tuple, while a dictionary has `None` for both. Code that reads `shape` must
// therefore tell an empty tuple from `None`.
inline constexpr const char kPlaceholderNameDoc[] =
    "The name of this placeholder.";

inline constexpr const char kPlaceholderNdimDoc[] =
    "The number of dimensions of this placeholder.\n\n"
    "This is 0 for scalar placeholders, and None for dictionary placeholders.";

inline constexpr const char kPlaceholderDtypeDoc[] =
    "This placeholder's data type (natural, integer, float, etc.)";

// For a placeholder declared with `ndim=2` and no shape, the text promises (len_at(0), len_at(1));
// if it is also jagged, (len_at(0), None), because the rows share no single inner length.
inline constexpr const char kPlaceholderShapeDoc[] =
    "The shape of this placeholder: one entry per dimension.\n\n"
    "Every entry is an `Expression` for the length of its dimension: the declared length where the\n"
    "shape was given, otherwise the placeholder's own `len_at` of that dimension. Entries that have\n"
    "no length of their own (left open in the declared shape, or the inner dimensions of a jagged\n"
    "array) are None. This is an empty tuple for a scalar, and None for a dictionary placeholder.\n"
    "Unlike `shape_spec`, it is given for every array placeholder.";

// Differs from `shape` when only `ndim` was declared: this one is then `None`, while `shape` still
// has one entry per dimension. For a declared shape of [N, None], it holds N and None.
inline constexpr const char kPlaceholderShapeSpecDoc[] =
    "The shape exactly as declared: a tuple with an `Expression` for each given length and None for\n"
    "each open one, or None when the placeholder was declared without a shape (and for a dictionary\n"
    "placeholder). See `shape` for the lengths of every array placeholder.";

// False for a dictionary rather than `None`, so the result can be used as a plain truth value,
// unlike `ndim`.
inline constexpr const char kPlaceholderJaggedDoc[] =
    "Whether this is a jagged array placeholder (False for a dictionary placeholder).";

inline constexpr const char kPlaceholderDescriptionDoc[] =
    "The description of this placeholder, if defined.";

inline constexpr const char kPlaceholderCustomLatexDoc[] =
    "The custom latex representation of this placeholder, if defined.\n\n"
    "When no custom latex is defined, the default representation is to use the placeholder name.";

inline constexpr const char kDecisionVarNdimDoc[] =
    "The number of dimensions this decision variable represents.\n\n"
    "This is 0 for scalar variables, and None for dictionary variables.";

// Since the entries are expressions and not numbers, a size that depends on a placeholder gets its
// value only with the instance data.
inline constexpr const char kDecisionVarShapeDoc[] =
    "The shape tuple of the decision variable, consisting of `Expression`s\n"
    "that define the size of each dimension.\n\n"
    "This is an empty tuple if the variable is a scalar, and None if it's a\n"
    "dictionary variable.";

inline constexpr const char kDecisionVarCustomLatexDoc[] =
    "The custom latex representation of this decision variable, if defined.\n\n"
    "When no custom latex is defined, the default representation is to use the variable name.";

inline constexpr const char kNamedExprNameDoc[] =
    "The name of the named expression";

inline constexpr const char kNamedExprDefinitionDoc[] =
    "The expression that defines this named expression";

inline constexpr const char kNamedExprDescriptionDoc[] =
    "Optional description of the named expression";

inline constexpr const char kNamedExprCustomLatexDoc[] =
    "Optional custom LaTeX representation";

inline constexpr const char kNamedExprSaveInZelqaDoc[] =
    "Whether this named expression is saved as a NamedFunction in ZELQA output";

// Has a header because it is a method. The result is an expression and not a number: the labels
// arrive with the instance data, so their count is unknown while the model is being written.
inline constexpr const char kCategoryLabelCountDoc[] =
    "count($self)\n--\n\n"
    "Get the count/size of this category label as an expression.\n"
    "Returns an expression that evaluates to the number of labels in this category.";

// The sense is that of the comparison as it is stored, to be read together with `left` and
// `right`: for a left side x and a right side 5, `LESS_THAN_EQUAL` means x <= 5.
inline constexpr const char kConstraintSensePropertyDoc[] =
    "The sense of the constraint's comparison.\n\n"
    "- equality (==): `ConstraintSense.EQUAL`\n"
    "- greater-than (>=): `ConstraintSense.GREATER_THAN_EQUAL`\n"
    "- lesser-than (<=): `ConstraintSense.LESS_THAN_EQUAL`";

inline constexpr const char kConstraintLeftDoc[] =
    "The left-hand side expression of the equality/inequality this constraint represents.";

inline constexpr const char kConstraintRightDoc[] =
    "The right-hand side expression of the equality/inequality this constraint represents.";

// Gives the whole comparison as one expression, where `left` and `right` give its two operands.
inline constexpr const char kConstraintExpressionDoc[] =
    "The full expression of the equality/inequality this constraint represents.";

inline constexpr const char kConstraintIsEqualityDoc[] =
    "Returns true if the constraint is an equality constraint.";

inline constexpr const char kConstraintIsInequalityDoc[] =
    "Returns true if the constraint is an inequality constraint.";

// `axis` counts from 0, so a two-dimensional placeholder has the axes 0 and 1. In the example,
// instance data with seven values for a makes n evaluate to 7, and x gets seven elements without a
// separate length placeholder. `latex` can be passed only by keyword.
inline constexpr const char kPlaceholderLenAtDoc[] =
    "len_at($self, axis, *, latex=None)\n--\n\n"
    "The length (number of values) this placeholder has at the dimension `axis`, counted from 0.\n\n"
    "Typically used to match the shape of another object to the number of values of an array\n"
    "placeholder whose length comes with the instance data:\n\n"
    "    a = problem.Integer(\"a\", ndim=1)\n"
    "    n = a.len_at(0)\n"
    "    x = problem.BinaryVar(\"x\", shape=[n])\n\n"
    "`latex`, when given, is the LaTeX text of the result.";

}  // namespace corvane::python
