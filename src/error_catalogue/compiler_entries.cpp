// Catalogue entries of the compiler's own errors (CE 0-21), of its
// decision-variable and constraint tables (CE 200-205, CE 300-303) and of
// random instance-data generation (IG 0-4).
#include "support/error_catalogue.h"

namespace corvane {
namespace {

// Builds the catalogue's compiler and instance-generation entries from macro rows, each row giving
// one constant entry and one static object constructed from it. The short per-family macros fix
// the prefix and the enum, and all expand through the same base macro, so the entry layout is
// written once. A reader of error_catalogue() finds an entry by prefix and number together: the IG
// numbers 0 to 4 also occur under CE. Nothing here formats a message; the templates hold fields
// that are filled later, and their text has to agree with what the error classes build themselves.
#define CORVANE_COMPILER_ENTRY(Prefix, Enum, Variant, Number, Internal, Title, Template)                 \
  constexpr ErrorCatalogueEntry k##Enum##Variant{Prefix, #Enum, #Variant, Template, Title, "", Number, 0, \
                                                 Internal};                                               \
  const ErrorCatalogueRegistration register_##Enum##Variant{k##Enum##Variant};

// Enum and Variant end up as the strings of the entry as well as parts of its identifiers, so they
// must be spelled like the names the errors report: the tests compare the variant string with
// kind_name(). For example, CORVANE_CE(Impossible, 7, ...) gives the strings
// "CompilerErrorMessage" and "Impossible" and the objects kCompilerErrorMessageImpossible and
// register_CompilerErrorMessageImpossible. A template split over several lines is still one macro
// argument, since adjacent literals are joined and commas inside quotes do not separate arguments.
#define CORVANE_CE(Variant, Number, Internal, Title, Template) \
  CORVANE_COMPILER_ENTRY("CE", CompilerErrorMessage, Variant, Number, Internal, Title, Template)

// Rows use named fields such as `{name}` and positional ones, `{}` or `{0}`. In row 18, value 1.5,
// name x and the positionals "4" and "shape `(2)`" give "The fixed value `1.5` is assigned to
// `x[4]`, which is outside the shape `(2)` of decision variable `x`"; a repeated named field is
// filled at each place, while successive `{}` take successive values. The Internal flag has to be
// true exactly when the template starts with "Internal error", and numbers in a family run without
// gaps. The tests check both, so a new row also changes the expected counts there.
CORVANE_CE(DanglingBoundVariable, 0, true, "Dangling bound variable",
           "Internal error: dangling bound variable `{index}` found while evaluating an expression.")
CORVANE_CE(MissingPlaceholderValue, 1, false, "Missing placeholder value",
           "Missing value for placeholder `{name}` (declared as {spec}).\n\nPossible fix: provide a value for it in "
           "the instance data.")
CORVANE_CE(UndefinedInstanceValue, 2, false, "Unknown instance data entry", "Unknown instance data entry `{name}`; {}")
CORVANE_CE(MissingCategoryLabel, 3, false, "Missing category label values",
           "Missing value for category label `{name}`.\n\nPossible fix: provide its labels in the instance data or "
           "generation config.")
CORVANE_CE(ConflictingNameWithNonPlaceholder, 4, false, "Instance data name conflicts with an existing declaration",
           "Instance data entry `{name}` conflicts with an existing {kind} of the same name.\n\nOnly placeholders and "
           "category labels can receive instance data.")
CORVANE_CE(CyclicParameterDependency, 5, false, "Cyclic placeholder dependency",
           "Cyclic dependency between model parameters: {}.\n\nPossible fix: break the cycle by removing one of the "
           "references forming the cycle.")
CORVANE_CE(InvalidApplication, 6, true, "Calling a non-function value",
           "Internal error: cannot call `{head}` as a function because the expression did not evaluate to a function "
           "value.")
CORVANE_CE(Impossible, 7, true, "Internal invariant violation", "Internal error: {message}.")
CORVANE_CE(IndexOutOfBound, 8, false, "Array index out of bounds",
           "Index {index} is out of bounds for axis {dim}, which has size {size}")
CORVANE_CE(JaggedSubscriptOutOfBound, 9, false, "Jagged array subscript out of bounds",
           "Subscript [{}] is out of bounds for the jagged array")
CORVANE_CE(StepCannotBeZero, 10, false, "Step of a slice or range is zero",
           "The step of a {construct} cannot be zero.\n\nPossible fix: use a non-zero step.")
CORVANE_CE(EmptyFold, 11, false, "min/max over an empty collection",
           "`{operator}` requires a non-empty collection.\n\nPossible fix: ensure the iterated range, set, or array is "
           "non-empty.")
CORVANE_CE(JsonSerializeError, 12, true, "Internal JSON serialization failure",
           "Internal error: failed to serialize to JSON: {0}.")
CORVANE_CE(ZelqaError, 13, false, "ZELQA rejected the built instance", "Failed to build the ZELQA instance: {0}")
CORVANE_CE(LenAtExceedsDimension, 14, true, "Internal len_at dimension check",
           "Internal error: `len_at({index})` exceeds the {shape_len} dimension(s) of the array.\n\nThis should have "
           "been caught by the type checker.")
CORVANE_CE(PositiveLenAtOnJaggedArray, 15, true, "Internal len_at on jagged array check",
           "Internal error: `len_at({index})` on a jagged array (only `len_at(0)` is allowed).\n\nThis should have "
           "been caught by the type checker.")
CORVANE_CE(InvalidDictKey, 16, false, "Dict key not found",
           "Dict key `{value}` was not found in the dict.\n\nPossible fix: make sure an entry with this key exists in "
           "the data.")
CORVANE_CE(UndefinedFixedVariable, 17, false, "Unknown variable in fixed_variables",
           "Unknown decision variable(s) in `fixed_variables`: {}.\n\nOnly variables defined in the problem can be "
           "fixed.")
CORVANE_CE(FixedValueOutOfDomain, 18, false, "Fixed value outside the variable domain",
           "The fixed value `{value}` is assigned to `{name}[{}]`, which is outside the {} of decision variable "
           "`{name}`.\n\nPossible fix: use a subscript within the variable's shape or declared keys.")
CORVANE_CE(ZelqaConstraintHintError, 19, true, "Failed to register constraint hints",
           "Internal error: failed to register constraint hints on the ZELQA instance: {0}.")
CORVANE_CE(ScalarFixedValueForIndexedVariable, 20, false, "Scalar fixed value for an indexed variable",
           "The scalar fixed value `{value}` is assigned to the non-scalar decision variable `{name}`, which has {}."
           "\n\nPossible fix: fix each element individually.")
CORVANE_CE(SubscriptedFixedValueForScalarVariable, 21, false, "Subscripted fixed value for a scalar variable",
           "The fixed value `{value}` is assigned to `{name}[{}]`, but `{name}` is a scalar decision variable.\n\n"
           "Possible fix: assign it to `{name}` directly.")

#define CORVANE_DVAR(Variant, Number, Internal, Title, Template) \
  CORVANE_COMPILER_ENTRY("CE", DVarNamespaceError, Variant, Number, Internal, Title, Template)

CORVANE_DVAR(UnknownId, 200, true, "Internal: unknown decision variable ID",
             "Internal error: unknown decision variable ID {0}.")
CORVANE_DVAR(UnknownName, 201, false, "Unknown decision variable name",
             "Unknown decision variable name `{0}`.\n\nNo decision variable with this name is registered in the "
             "compiler.")
CORVANE_DVAR(AlreadyRegisteredName, 202, true, "Internal: decision variable registered twice",
             "Internal error: decision variable `{0}` is registered twice.")
CORVANE_DVAR(SubscriptOutOfRange, 203, false, "Decision variable subscript out of range",
             "Subscript `{subscript}` for decision variable `{name}` is not covered by the {what} (`{shape}`)")
CORVANE_DVAR(BoundError, 204, false, "Invalid decision variable bound", "Invalid bound for a decision variable: {0}")
CORVANE_DVAR(InvalidDecisionVar, 205, false, "Decision variable rejected by ZELQA",
             "Invalid decision variable `{}`: {error}.\n\nPossible fix: check the declared bounds and any value given "
             "in `fixed_variables`.")

#define CORVANE_CONSTRAINT(Variant, Number, Internal, Title, Template) \
  CORVANE_COMPILER_ENTRY("CE", ConstraintNamespaceErrorMessage, Variant, Number, Internal, Title, Template)

CORVANE_CONSTRAINT(UnknownId, 300, true, "Internal: unknown constraint ID", "Internal error: unknown constraint ID {0}.")
CORVANE_CONSTRAINT(UnknownName, 301, false, "Unknown constraint name",
                   "Unknown constraint name `{0}`: no matching constraint was found in the compiled model")
CORVANE_CONSTRAINT(ConflictingDefinition, 302, false, "Conflicting constraint definition for a subscript",
                   "Constraint `{name}` already has a conflicting definition for subscript {subscript}.\n\n  existing: "
                   "{existing}\n  new: {new}")
CORVANE_CONSTRAINT(SubscriptSizeError, 303, false, "Inconsistent constraint subscript count",
                   "Constraint `{name}` received an inconsistent number of subscripts: expected {expected}, got {} "
                   "({subscript})")

#define CORVANE_IG(Variant, Number, Internal, Title, Template) \
  CORVANE_COMPILER_ENTRY("IG", InstanceGenerationErrorMessage, Variant, Number, Internal, Title, Template)

CORVANE_IG(EmptyRangeNatTypeInRandomGeneration, 0, false, "Random generation for an empty RangeNat type",
           "Cannot generate a random value of type `RangeNat<0>`: this type contains no values.\n\nPossible fix: make "
           "sure that the expression {}specifying the upper bound is a nonzero natural number.")
CORVANE_IG(EmptyCategoryLabelTypeInRandomGeneration, 1, false, "Category label with no labels",
           "Cannot generate a random value for category label `{name}`: it has no labels defined\n\nPossible fix: "
           "give `{name}` a non-empty keys list or a size of at least 1 in the generation options.")
CORVANE_IG(EmptyValueRangeInRandomGeneration, 2, false, "Empty value-range hint",
           "Cannot generate a random scalar of type `{dtype}`: the value range hint `{range}` contains no value of "
           "that type")
CORVANE_IG(EmptySizeRangeInRandomGeneration, 3, false, "Empty size-range hint",
           "Cannot generate a random collection: the size range hint `{range}` is empty.\n\nPossible fix: give the "
           "size hint a non-empty range in the generation options.")
CORVANE_IG(MissingPlaceholderSchema, 4, true, "Missing placeholder schema",
           "Internal error: no schema found for placeholder `{name}` (declared as {spec}) while generating random "
           "instance data.")

}  // namespace
}  // namespace corvane
