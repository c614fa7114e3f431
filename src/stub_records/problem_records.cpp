// The class record of Problem and its blocks: construction, properties and
// services, evaluation, display, the in-place operators, the overloads of
// Constraint and Placeholder, and the factories.
#include "corvane_python/stubs/problem_docs.h"
#include "stub_records/record_helpers.h"

namespace corvane::python::stubs {
namespace {

using namespace texts;
using defaults::kEmptyDict;
using defaults::kFalse;
using defaults::kGenerationDefault;
using defaults::kMinimize;
using defaults::kNatural;
using defaults::kNone;
using defaults::kZero;

// The docstring is cut after its "\n--\n\n" separator: "Problem(name)\n--\n\nText" would become
// "Text", and a text without the separator passes through whole. The key is the same string that
// each block below gives as its class_key, which is what ties the blocks to this class.
constexpr StubClass kProblem{
    .module = kMainModule, .name = "Problem", .doc = without_signature(kProblemDoc), .key = kProblemKey};

// Everything after `name` is keyword-only, so a sense or description passed by position does not
// fit this signature.
constexpr StubParameter p_new[] = {arg("name", str), kwarg("sense", problem_sense, kMinimize),
                                   kwarg("description", optional_str, kNone)};
// No docstring is attached here; the class record carries the text.
constexpr StubMethod kConstruction[] = {method("__new__", p_new, problem, MethodKind::Constructor)};
constexpr StubMethodBlock kConstructionBlock{.class_key = kProblemKey, .methods = kConstruction};

}  // namespace

// Defined outside the unnamed namespace because record_helpers.h declares it extern for use by
// other files. That earlier declaration also gives it external linkage; a constexpr variable
// without one would be local to this file and the other users would fail to link.
constexpr StubDeprecation kUsedPlaceholdersDeprecation{
    "2.4.0",
    "Since Corvane 2, compiler requires ALL the placeholders to be defined and hence it doesn't make sense to "
    "provide this method anymore. Use `placeholders` instead."};
// Shared through the same header as the constant above. Property records keep its address rather
// than a copy, so it must remain an object with static storage.
constexpr StubDeprecation kDependentVarsDeprecation{"2.3.1", "use named_exprs instead"};

namespace {

// Belongs to the `DependentVar` factory method, not to the `dependent_vars` property, whose notice
// is kDependentVarsDeprecation. It is used in this file alone and so stays in the unnamed
// namespace.
constexpr StubDeprecation kDependentVarDeprecation{"2.3.1", "use NamedExpr instead"};

// `documented` takes the record by value and sets only its doc field, so a deprecation pointer
// given to `property` survives the wrapping. The first three entries have no docstring. The
// deprecated `used_placeholders` is typed as a list, while its replacement `placeholders` is typed
// as a dictionary, so the two are not interchangeable for callers.
constexpr StubProperty kProperties[] = {
    property("name", str),
    property("sense", problem_sense),
    property("objective", expression),
    documented(property("description", str), kProblemDescriptionDoc),
    documented(property("constraints", constraints_dict), kProblemConstraintsDoc),
    documented(property("used_placeholders", placeholder_list, &kUsedPlaceholdersDeprecation),
               kProblemUsedPlaceholdersDoc),
    documented(property("decision_vars", decision_var_dict), kProblemDecisionVarsDoc),
    documented(property("placeholders", placeholder_dict), kProblemPlaceholdersDoc),
    documented(property("named_exprs", named_expr_dict), kProblemNamedExprsDoc),
    documented(property("dependent_vars", named_expr_dict, &kDependentVarsDeprecation), kProblemDependentVarsDoc),
    documented(property("category_labels", category_label_dict), kProblemCategoryLabelsDoc)};

// Each parameter has a default, so a call with no arguments is valid.
constexpr StubParameter p_dataset[] = {arg("default", generation_default, kGenerationDefault),
                                       arg("options", generation_options, kEmptyDict),
                                       arg("seed", optional_int, kNone)};
// Starts with the same three parameters as p_dataset, in the same order, and adds the three
// options that `eval` also takes. All six may be passed by position here, so reordering them would
// change what existing positional calls mean.
constexpr StubParameter p_instance[] = {arg("default", generation_default, kGenerationDefault),
                                        arg("options", generation_options, kEmptyDict),
                                        arg("seed", optional_int, kNone),
                                        arg("fixed_variables", fixed_variables, kNone),
                                        arg("prune_unused_dec_vars", bool_, kFalse),
                                        arg("constraint_detection", detection, kNone)};
constexpr StubParameter p_name[] = {arg("name", str)};
constexpr StubParameter p_expr[] = {arg("expr", expression_like)};
constexpr StubParameter p_buf[] = {arg("buf", bytes)};
// Methods without parameters use the two-argument form of `method`, which leaves the parameter
// span empty. `from_protobuf` is static because it produces a Problem from bytes and needs no
// existing one; its parameter type matches the result type of `to_protobuf`.
constexpr StubMethod kServices[] = {documented(method("get_problem_schema", dict), kProblemGetProblemSchemaDoc),
                                    documented(method("generate_random_dataset", p_dataset, instance_data_out),
                                               kProblemGenerateRandomDatasetDoc),
                                    documented(method("generate_random_instance", p_instance, any_),
                                               kProblemGenerateRandomInstanceDoc),
                                    documented(method("type_of", p_name, optional_type), kProblemTypeOfDoc),
                                    documented(method("infer", p_expr, type), kProblemInferDoc),
                                    documented(method("to_protobuf", bytes), kProblemToProtobufDoc),
                                    documented(method("from_protobuf", p_buf, problem, MethodKind::Static),
                                               kProblemFromProtobufDoc)};
// The block that holds the properties as well as methods; the other blocks here set only methods.
constexpr StubMethodBlock kServicesBlock{.class_key = kProblemKey, .properties = kProperties, .methods = kServices};

// Reports the same three imports as eval_instance, more than its own text uses. The general
// `builtin` helper would give the same text with the import of builtins alone, so swapping it in
// changes the import set of the record.
constexpr TypeProducer eval_bool = [] { return fixed("builtins.bool", {"builtins", "typing", "zelqa.v1"}); };
constexpr TypeProducer eval_instance = [] { return fixed("zelqa.v1.Instance", {"builtins", "typing", "zelqa.v1"}); };
// The three options have the names and defaults they have in p_instance, but are keyword-only
// here. Only `instance_data` is required, and it alone may be passed by position.
constexpr StubParameter p_eval[] = {arg("instance_data", instance_data_in), kwarg("fixed_variables", fixed_variables, kNone),
                                    kwarg("prune_unused_dec_vars", eval_bool, kFalse),
                                    kwarg("constraint_detection", detection, kNone)};
constexpr StubMethod kEval[] = {documented(method("eval", p_eval, eval_instance), kProblemEvalDoc)};
constexpr StubMethodBlock kEvalBlock{.class_key = kProblemKey, .methods = kEval};

// `_repr_latex_` is the hook that IPython and Jupyter look up to render an object as LaTeX; the
// name must be spelled exactly so.
constexpr StubMethod kDisplay[] = {method("__repr__", str), method("_repr_latex_", str)};
constexpr StubMethodBlock kDisplayBlock{.class_key = kProblemKey, .methods = kDisplay};

constexpr StubParameter p_constraint[] = {arg("other", constraint)};
constexpr StubParameter p_expression[] = {arg("other", expression_like)};
// Python rebinds the left operand of `+=` and `-=` to the method's result, so all three entries
// return the problem type; any other result would change the type of the variable after the
// statement. `__isub__` accepts expressions only and therefore has a single form, which is a plain
// method: type checkers reject a lone overload.
constexpr StubMethod kInPlace[] = {overload("__iadd__", p_constraint, fixed_problem),
                                   overload("__iadd__", p_expression, fixed_problem),
                                   method("__isub__", p_expression, fixed_problem)};
constexpr StubMethodBlock kInPlaceBlock{.class_key = kProblemKey, .methods = kInPlace};

// The third positional argument is the description here but the domain in p_family.
// `Constraint("c", e, "text")` thus fits this form, while the family form needs `Constraint("c",
// f, d, "text")`.
constexpr StubParameter p_single[] = {arg("name", plain_str), arg("expression", expression_like),
                                      arg("description", optional_str, kNone)};
// `domain` has no default, so a call that leaves it out can match only p_single, and a call that
// names it can match only this form.
constexpr StubParameter p_family[] = {arg("name", plain_str), arg("expression", expression_function),
                                      arg("domain", expression_like), arg("description", optional_str, kNone)};
// Both overloads carry the same docstring, unlike the Placeholder overloads below.
constexpr StubMethod kConstraints[] = {
    documented(overload("Constraint", p_single, constraint), kProblemConstraintDoc),
    documented(overload("Constraint", p_family, constraint), kProblemConstraintDoc)};
constexpr StubMethodBlock kConstraintsBlock{.class_key = kProblemKey, .methods = kConstraints};

// The six call forms of Problem.Placeholder.
#define CORVANE_PLACEHOLDER_HEAD arg("name", overload_str), kwarg("dtype", dtype_in)
// Macros, because a braced array initializer cannot splice in the elements of another array. Both
// expand to plain comma-separated entries without a trailing comma, so each use supplies its own
// separators, and both are undefined after the last form.
#define CORVANE_PLACEHOLDER_TAIL kwarg("description", optional_str, kNone), kwarg("latex", optional_str, kNone)
// All array options have defaults, so `Placeholder("x", dtype=t)` already matches this form.
// `dict_keys` is absent, which sends calls that pass it on to the later forms.
constexpr StubParameter p_array[] = {CORVANE_PLACEHOLDER_HEAD, kwarg("ndim", optional_int, kNone),
                                     kwarg("shape", shorthand_shape, kNone), kwarg("jagged", overload_bool, kFalse),
                                     CORVANE_PLACEHOLDER_TAIL};
// `dict_keys` has no default, which is what separates this form from p_array. Leaving out
// `partial_dict` selects it over the three forms that follow.
constexpr StubParameter p_dict[] = {CORVANE_PLACEHOLDER_HEAD, kwarg("dict_keys", variable_keys), CORVANE_PLACEHOLDER_TAIL};
// Same key type as p_dict, but with `partial_dict=False` written out. The parameter has no
// default, so that this form does not also match calls that omit it.
constexpr StubParameter p_total[] = {CORVANE_PLACEHOLDER_HEAD, kwarg("dict_keys", variable_keys),
                                     kwarg("partial_dict", literal_false), CORVANE_PLACEHOLDER_TAIL};
// `partial_dict=True` goes with the key type `keys` instead of the `variable_keys` used by p_dict
// and p_total.
constexpr StubParameter p_partial[] = {CORVANE_PLACEHOLDER_HEAD, kwarg("dict_keys", keys),
                                       kwarg("partial_dict", literal_true), CORVANE_PLACEHOLDER_TAIL};
// Covers a flag whose value a type checker cannot know, such as a bool variable, which matches
// neither the literal False nor the literal True form.
constexpr StubParameter p_either[] = {CORVANE_PLACEHOLDER_HEAD, kwarg("dict_keys", keys),
                                      kwarg("partial_dict", bool_), CORVANE_PLACEHOLDER_TAIL};
// Combines the array and dictionary options, each with a default, so it takes combinations the
// narrower forms leave out, for example `ndim` together with `dict_keys`. Name and dtype are still
// required.
constexpr StubParameter p_general[] = {CORVANE_PLACEHOLDER_HEAD,
                                       kwarg("ndim", optional_int, kNone),
                                       kwarg("shape", shorthand_shape, kNone),
                                       kwarg("jagged", overload_bool, kFalse),
                                       kwarg("dict_keys", optional_keys, kNone),
                                       kwarg("partial_dict", optional_bool, kNone),
                                       CORVANE_PLACEHOLDER_TAIL};
#undef CORVANE_PLACEHOLDER_HEAD
#undef CORVANE_PLACEHOLDER_TAIL
// Type checkers try overloads from top to bottom, so the order is part of the signature. The
// general form accepts optional versions of the other forms' options; placed first, it would hide
// them. The literal forms likewise have to precede the one with a plain bool.
constexpr StubMethod kPlaceholders[] = {
    overload("Placeholder", p_array, placeholder),   overload("Placeholder", p_dict, placeholder),
    overload("Placeholder", p_total, placeholder),   overload("Placeholder", p_partial, placeholder),
    overload("Placeholder", p_either, placeholder),
    // The general form carries the class's documentation; the others none.
    documented(overload("Placeholder", p_general, placeholder), kPlaceholderDoc)};
constexpr StubMethodBlock kPlaceholdersBlock{.class_key = kProblemKey, .methods = kPlaceholders};

// The factories: `name` positional-or-keyword, the rest keyword-only.
#define CORVANE_SHAPED_TAIL                                                                                  \
  kwarg("shape", shorthand_shape, kNone), kwarg("jagged", bool_, kFalse), kwarg("dict_keys", optional_keys, kNone), \
      kwarg("partial_dict", optional_bool, kNone), kwarg("latex", optional_str, kNone),                    \
      kwarg("description", optional_str, kNone)
// Shared by `Integer`, `Float` and `Binary`. There is no dtype parameter, unlike in the
// Placeholder forms.
constexpr StubParameter p_scalar[] = {arg("name", str), kwarg("ndim", optional_int, kNone), CORVANE_SHAPED_TAIL};
// p_scalar with an optional `less_than` in front of `ndim`; being keyword-only, it can sit there
// without shifting any positional argument.
constexpr StubParameter p_natural[] = {arg("name", str), kwarg("less_than", optional_expression_like, kNone),
                                       kwarg("ndim", optional_int, kNone), CORVANE_SHAPED_TAIL};
// Differs from p_natural only in the default of `ndim`, kZero instead of kNone. `Length` and `Dim`
// share it, so an edit here changes both.
constexpr StubParameter p_length[] = {arg("name", str), kwarg("less_than", optional_expression_like, kNone),
                                      kwarg("ndim", optional_int, kZero), CORVANE_SHAPED_TAIL};
#undef CORVANE_SHAPED_TAIL
// Both dictionary factories use this list, so whether the dictionary is partial follows from the
// method called and there is no `partial_dict` parameter. Keys and dtype are required.
constexpr StubParameter p_dict_factory[] = {arg("name", str), kwarg("dtype", dtype_in), kwarg("dict_keys", keys),
                                            kwarg("latex", optional_str, kNone),
                                            kwarg("description", optional_str, kNone)};
// Here dtype has a default, kNatural, unlike in p_dict_factory, so `Graph("G")` is a complete
// call.
constexpr StubParameter p_graph[] = {arg("name", str), kwarg("dtype", dtype_in, kNatural),
                                     kwarg("latex", optional_str, kNone), kwarg("description", optional_str, kNone)};
// `kind` and both bounds have no default and must be given. The bounds follow parameters that do
// have defaults, which Python allows only because they are keyword-only.
constexpr StubParameter p_decision_var[] = {arg("name", str),
                                            kwarg("kind", decision_var_kind),
                                            kwarg("shape", variable_shape, kNone),
                                            kwarg("dict_keys", optional_variable_keys, kNone),
                                            kwarg("lower_bound", bound_in),
                                            kwarg("upper_bound", bound_in),
                                            kwarg("latex", optional_str, kNone),
                                            kwarg("description", optional_str, kNone)};
// Neither a kind nor bounds are taken, so the name alone is enough.
constexpr StubParameter p_binary_var[] = {arg("name", str), kwarg("shape", variable_shape, kNone),
                                          kwarg("dict_keys", optional_variable_keys, kNone),
                                          kwarg("latex", optional_str, kNone),
                                          kwarg("description", optional_str, kNone)};
// p_decision_var without `kind`, shared by the integer, semi-integer, continuous and
// semi-continuous factories. Both bounds remain required for all four.
constexpr StubParameter p_bounded_var[] = {arg("name", str),
                                           kwarg("shape", variable_shape, kNone),
                                           kwarg("dict_keys", optional_variable_keys, kNone),
                                           kwarg("lower_bound", bound_in),
                                           kwarg("upper_bound", bound_in),
                                           kwarg("latex", optional_str, kNone),
                                           kwarg("description", optional_str, kNone)};
// Positional-only: `NamedExpr("n", e)` fits, `NamedExpr(name="n", definition=e)` does not.
constexpr StubParameter p_named_expr[] = {posarg("name", str), posarg("definition", expression_like),
                                          kwarg("save_in_zelqa", bool_, kFalse),
                                          kwarg("description", optional_str, kNone),
                                          kwarg("latex", optional_str, kNone)};
// The list of p_named_expr without `save_in_zelqa`; a caller who needs that option has to use
// `NamedExpr`.
constexpr StubParameter p_dependent_var[] = {posarg("name", str), posarg("definition", expression_like),
                                             kwarg("description", optional_str, kNone),
                                             kwarg("latex", optional_str, kNone)};
constexpr StubParameter p_category_label[] = {arg("name", str), kwarg("latex", optional_str, kNone),
                                              kwarg("description", optional_str, kNone)};
constexpr StubParameter p_update[] = {arg("func", update_function)};
// Equal to p_new entry by entry but a separate array, so a change to the constructor's parameters
// does not carry over to `define`.
constexpr StubParameter p_define[] = {arg("name", str), kwarg("sense", problem_sense, kMinimize),
                                      kwarg("description", optional_str, kNone)};
// `deprecated` and `documented` each set one field on a copy, so their nesting order does not
// matter. Several entries share a parameter array; giving one method a parameter of its own means
// giving it its own array first.
constexpr StubMethod kFactories[] = {
    documented(method("Integer", p_scalar, placeholder), kProblemIntegerDoc),
    documented(method("Float", p_scalar, placeholder), kProblemFloatDoc),
    documented(method("Natural", p_natural, placeholder), kProblemNaturalDoc),
    documented(method("Length", p_length, placeholder), kProblemLengthDoc),
    documented(method("Dim", p_length, placeholder), kProblemDimDoc),
    documented(method("Binary", p_scalar, placeholder), kProblemBinaryDoc),
    documented(method("PartialDict", p_dict_factory, placeholder), kProblemPartialDictDoc),
    documented(method("TotalDict", p_dict_factory, placeholder), kProblemTotalDictDoc),
    documented(method("Graph", p_graph, placeholder), kProblemGraphDoc),
    documented(method("DecisionVar", p_decision_var, decision_var), kProblemDecisionVarDoc),
    documented(method("BinaryVar", p_binary_var, decision_var), kProblemBinaryVarDoc),
    documented(method("IntegerVar", p_bounded_var, decision_var), kProblemIntegerVarDoc),
    documented(method("SemiIntegerVar", p_bounded_var, decision_var), kProblemSemiIntegerVarDoc),
    documented(method("ContinuousVar", p_bounded_var, decision_var), kProblemContinuousVarDoc),
    documented(method("SemiContinuousVar", p_bounded_var, decision_var), kProblemSemiContinuousVarDoc),
    documented(method("namespace", namespace_), kProblemNamespaceDoc),
    documented(method("NamedExpr", p_named_expr, named_expr), kProblemNamedExprDoc),
    deprecated(documented(method("DependentVar", p_dependent_var, named_expr), kProblemDependentVarDoc),
               kDependentVarDeprecation),
    documented(method("CategoryLabel", p_category_label, category_label), kProblemCategoryLabelDoc),
    documented(method("update", p_update, desugared_problem_builder), kProblemUpdateDoc),
    documented(method("define", p_define, define_result, MethodKind::Static), kProblemDefineDoc)};
constexpr StubMethodBlock kFactoriesBlock{.class_key = kProblemKey, .methods = kFactories};

// Objects in one file are initialized in the order of their definitions, so the class is
// registered before its blocks.
const StubRegistration<StubClass> class_registration{kProblem};
// Defining a block registers nothing by itself; a new block must also be added to this list.
const StubRegistration<StubMethodBlock> block_registrations[] = {
    StubRegistration<StubMethodBlock>{kConstructionBlock}, StubRegistration<StubMethodBlock>{kServicesBlock},
    StubRegistration<StubMethodBlock>{kEvalBlock},         StubRegistration<StubMethodBlock>{kDisplayBlock},
    StubRegistration<StubMethodBlock>{kInPlaceBlock},      StubRegistration<StubMethodBlock>{kConstraintsBlock},
    StubRegistration<StubMethodBlock>{kPlaceholdersBlock}, StubRegistration<StubMethodBlock>{kFactoriesBlock}};

}  // namespace
}  // namespace corvane::python::stubs
