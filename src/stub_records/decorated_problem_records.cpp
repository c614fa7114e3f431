// The records of DecoratedProblem, the typed face of the problem inside a
// decorated function (a protocol: no instance is ever handed to users), and
// of the DesugaredProblemBuilder that `Problem.update` returns.
#include "corvane_python/decorator/decorated_problem_class.h"
#include "corvane_python/stubs/decorated_problem_docs.h"
#include "stub_records/record_helpers.h"

namespace corvane::python::stubs {
namespace {

using namespace texts;
using defaults::kFalse;
using defaults::kNatural;
using defaults::kNone;
using defaults::kZero;

// Makes DecoratedProblem a protocol in the stub. The array has static storage, so the class record
// can refer to it from a constant expression.
constexpr TypeProducer kProtocolBase[] = {protocol};
// Six blocks below repeat this key and together make up the class: builders, services with the
// properties, constraints, eval, in-place operators and named expressions.
constexpr StubClass kDecoratedProblem{.module = kMainModule,
                                      .name = "DecoratedProblem",
                                      .doc = kDecoratedProblemDoc,
                                      .bases = kProtocolBase,
                                      .key = kDecoratedProblemKey};

// The builders: `name` may be left out (the desugaring takes it from the
// assigned variable); everything after it is keyword-only.
#define CORVANE_NAME arg("name", optional_str, kNone)
// Expands to two list elements with a bare comma between them, so it fits only inside a braced
// list. Parentheses around it would turn that comma into an operator and drop the first element.
#define CORVANE_TEXTS kwarg("latex", optional_str, kNone), kwarg("description", optional_str, kNone)
// Ends in CORVANE_TEXTS, which is expanded where this macro is used, not where it is defined. Both
// must therefore stay defined up to the last parameter list, which is why the #undef lines follow
// p_category_label. One use adds five parameters: jagged, dict_keys, partial_dict, latex and
// description.
#define CORVANE_ARRAY_TAIL                                                                              \
  kwarg("jagged", bool_, kFalse), kwarg("dict_keys", optional_keys, kNone),                              \
      kwarg("partial_dict", optional_bool, kNone), CORVANE_TEXTS
// The general form, 4 parameters and the 5 of the tail. dtype is the one a caller must give, as it
// has no default.
constexpr StubParameter p_placeholder[] = {CORVANE_NAME, kwarg("dtype", dtype_in), kwarg("ndim", optional_int, kNone),
                                           kwarg("shape", placeholder_shape, kNone), CORVANE_ARRAY_TAIL};
// Serves Integer, Float and Binary, whose names stand in for the dtype; a change here reaches all
// three. The shape is of the shorthand kind, not the placeholder_shape that Placeholder takes.
constexpr StubParameter p_scalar[] = {CORVANE_NAME, kwarg("ndim", optional_int, kNone),
                                      kwarg("shape", shorthand_shape, kNone), CORVANE_ARRAY_TAIL};
constexpr StubParameter p_natural[] = {CORVANE_NAME, kwarg("less_than", optional_expression_like, kNone),
                                       kwarg("ndim", optional_int, kNone), kwarg("shape", shorthand_shape, kNone),
                                       CORVANE_ARRAY_TAIL};
// Matches p_natural but for one default: ndim is kZero here and kNone there. Length and Dim share
// this list, so merging it with p_natural would change what both declare when ndim is left out.
constexpr StubParameter p_length[] = {CORVANE_NAME, kwarg("less_than", optional_expression_like, kNone),
                                      kwarg("ndim", optional_int, kZero), kwarg("shape", shorthand_shape, kNone),
                                      CORVANE_ARRAY_TAIL};
// For PartialDict and TotalDict. dict_keys and dtype are required here, and the method's name says
// whether the dict is partial, so ndim, shape, jagged and partial_dict are absent.
constexpr StubParameter p_dict[] = {CORVANE_NAME, kwarg("dict_keys", keys), kwarg("dtype", dtype_in), CORVANE_TEXTS};
// dtype has a default here, kNatural, so Graph may be called with no arguments at all.
constexpr StubParameter p_graph[] = {CORVANE_NAME, kwarg("dtype", dtype_in, kNatural), CORVANE_TEXTS};
// kind and the two bounds have no default although shape and dict_keys before the bounds do.
// Python allows that order for keyword-only parameters alone, so turning these into arg entries
// would give an invalid signature.
constexpr StubParameter p_decision_var[] = {CORVANE_NAME,
                                            kwarg("kind", decision_var_kind),
                                            kwarg("shape", variable_shape, kNone),
                                            kwarg("dict_keys", optional_variable_keys, kNone),
                                            kwarg("lower_bound", bound_in),
                                            kwarg("upper_bound", bound_in),
                                            CORVANE_TEXTS};
// p_decision_var without kind and without bounds: BinaryVar is the one variable shorthand that
// asks for none.
constexpr StubParameter p_binary_var[] = {CORVANE_NAME, kwarg("shape", variable_shape, kNone),
                                          kwarg("dict_keys", optional_variable_keys, kNone), CORVANE_TEXTS};
// Shared by IntegerVar, SemiIntegerVar, ContinuousVar and SemiContinuousVar. Both bounds stay
// required, and kind is left to the method's name.
constexpr StubParameter p_bounded_var[] = {CORVANE_NAME,
                                           kwarg("shape", variable_shape, kNone),
                                           kwarg("dict_keys", optional_variable_keys, kNone),
                                           kwarg("lower_bound", bound_in),
                                           kwarg("upper_bound", bound_in),
                                           CORVANE_TEXTS};
constexpr StubParameter p_category_label[] = {CORVANE_NAME, CORVANE_TEXTS};
#undef CORVANE_NAME
#undef CORVANE_TEXTS
#undef CORVANE_ARRAY_TAIL
// Ten builders yield a placeholder, six a decision variable and one a category label. Methods that
// share a parameter list still have a docstring each.
constexpr StubMethod kBuilders[] = {
    documented(method("Placeholder", p_placeholder, placeholder), kDecoratedProblemPlaceholderDoc),
    documented(method("Integer", p_scalar, placeholder), kDecoratedProblemIntegerDoc),
    documented(method("Float", p_scalar, placeholder), kDecoratedProblemFloatDoc),
    documented(method("Natural", p_natural, placeholder), kDecoratedProblemNaturalDoc),
    documented(method("Length", p_length, placeholder), kDecoratedProblemLengthDoc),
    documented(method("Dim", p_length, placeholder), kDecoratedProblemDimDoc),
    documented(method("Binary", p_scalar, placeholder), kDecoratedProblemBinaryDoc),
    documented(method("PartialDict", p_dict, placeholder), kDecoratedProblemPartialDictDoc),
    documented(method("TotalDict", p_dict, placeholder), kDecoratedProblemTotalDictDoc),
    documented(method("Graph", p_graph, placeholder), kDecoratedProblemGraphDoc),
    documented(method("DecisionVar", p_decision_var, decision_var), kDecoratedProblemDecisionVarDoc),
    documented(method("BinaryVar", p_binary_var, decision_var), kDecoratedProblemBinaryVarDoc),
    documented(method("IntegerVar", p_bounded_var, decision_var), kDecoratedProblemIntegerVarDoc),
    documented(method("SemiIntegerVar", p_bounded_var, decision_var), kDecoratedProblemSemiIntegerVarDoc),
    documented(method("ContinuousVar", p_bounded_var, decision_var), kDecoratedProblemContinuousVarDoc),
    documented(method("SemiContinuousVar", p_bounded_var, decision_var), kDecoratedProblemSemiContinuousVarDoc),
    documented(method("CategoryLabel", p_category_label, category_label), kDecoratedProblemCategoryLabelDoc)};
constexpr StubMethodBlock kBuildersBlock{.class_key = kDecoratedProblemKey, .methods = kBuilders};

// The two deprecated properties pass the address of their notice, so those notices must outlive
// the records. dependent_vars has the same type as named_exprs, so moving from one to the other
// leaves a caller's annotations valid.
constexpr StubProperty kProperties[] = {
    property("name", str),
    property("sense", problem_sense),
    property("objective", expression),
    documented(property("description", str), kDecoratedProblemDescriptionDoc),
    documented(property("constraints", constraints_dict), kDecoratedProblemConstraintsDoc),
    property("used_placeholders", placeholder_list, &kUsedPlaceholdersDeprecation),
    documented(property("decision_vars", decision_var_dict), kDecoratedProblemDecisionVarsDoc),
    documented(property("placeholders", placeholder_dict), kDecoratedProblemPlaceholdersDoc),
    documented(property("named_exprs", named_expr_dict), kDecoratedProblemNamedExprsDoc),
    documented(property("dependent_vars", named_expr_dict, &kDependentVarsDeprecation),
               kDecoratedProblemDependentVarsDoc),
    documented(property("category_labels", category_label_dict), kDecoratedProblemCategoryLabelsDoc)};
// An expression-like value may be assigned; the getter yields an Expression.
constexpr StubProperty kSetters[] = {property("objective", expression_like)};
// No entry has a default, so all three must be passed, the seed too, though it may be None.
// generate_random_instance takes the same three and then _hints.
constexpr StubParameter p_dataset[] = {arg("_default", any_), arg("_options", any_), arg("_seed", optional_int)};
constexpr StubParameter p_instance[] = {arg("_default", any_), arg("_options", any_), arg("_seed", optional_int),
                                        arg("_hints", optional_any)};
// p_name and p_expr are also defined for the compiler records. The unnamed namespace keeps the two
// sets apart as long as each source file is compiled on its own; joined into one translation unit
// they would clash.
constexpr StubParameter p_name[] = {arg("name", str)};
constexpr StubParameter p_expr[] = {arg("expr", expression_like)};
constexpr StubMethod kServices[] = {
    documented(method("get_problem_schema", dict), kDecoratedProblemGetProblemSchemaDoc),
    documented(method("generate_random_dataset", p_dataset, any_), kDecoratedProblemGenerateRandomDatasetDoc),
    documented(method("generate_random_instance", p_instance, any_), kDecoratedProblemGenerateRandomInstanceDoc),
    documented(method("type_of", p_name, type), kDecoratedProblemTypeOfDoc),
    documented(method("infer", p_expr, type), kDecoratedProblemInferDoc)};
// The one block with properties and setters. A setter goes with its property by name, here
// objective, and has its own record because the type it accepts is wider than the type the getter
// yields.
constexpr StubMethodBlock kServicesBlock{
    .class_key = kDecoratedProblemKey, .properties = kProperties, .setters = kSetters, .methods = kServices};

// Fixed texts, each with the imports of its declaration.
constexpr TypeProducer constraint_name = [] { return fixed("builtins.str", {"builtins", "typing"}); };
// The single form: one expression, with description as an optional third argument.
constexpr StubParameter p_single[] = {arg("name", constraint_name), arg("expression", expression_like),
                                      arg("description", optional_str, kNone)};
// The family form: a function and the domain it ranges over. domain is required, so a call with
// two arguments cannot match this form.
constexpr StubParameter p_family[] = {arg("name", constraint_name), arg("expression", expression_function),
                                      arg("domain", expression_like), arg("description", optional_str, kNone)};
// The comprehension form takes as many arguments as the single one, so the types of the name and
// of the second argument have to tell them apart. That parameter is called expressions here, which
// matters to callers who pass it by keyword.
constexpr StubParameter p_comprehension[] = {arg("name", decorated_str), arg("expressions", comprehension),
                                             arg("description", optional_str, kNone)};
// overload rather than method, as three signatures share one name. All three carry the same
// docstring, so an edit to that text shows on each.
constexpr StubMethod kConstraints[] = {
    documented(overload("Constraint", p_single, constraint), kDecoratedProblemConstraintDoc),
    documented(overload("Constraint", p_family, constraint), kDecoratedProblemConstraintDoc),
    documented(overload("Constraint", p_comprehension, constraint), kDecoratedProblemConstraintDoc)};
constexpr StubMethodBlock kConstraintsBlock{.class_key = kDecoratedProblemKey, .methods = kConstraints};

// typing does not occur in the text; it is listed because the imports cover the whole eval
// declaration, parameters included.
constexpr TypeProducer eval_instance = [] { return fixed("zelqa.v1.Instance", {"builtins", "typing", "zelqa.v1"}); };
// Joins what Compiler takes in two steps: instance_data and fixed_variables from its constructor,
// constraint_detection from eval_problem. prune_unused_dec_vars has no counterpart here.
constexpr StubParameter p_eval[] = {arg("instance_data", instance_data_in), kwarg("fixed_variables", fixed_variables, kNone),
                                    kwarg("constraint_detection", detection, kNone)};
constexpr StubMethod kEval[] = {method("eval", p_eval, eval_instance)};
constexpr StubMethodBlock kEvalBlock{.class_key = kDecoratedProblemKey, .methods = kEval};

// `p -= e` keeps the decorated type, so that a name-less builder still
// type-checks after it.
constexpr StubParameter p_constraint[] = {arg("other", constraint)};
// Used by both operators, so += and -= accept the same expressions.
constexpr StubParameter p_expression[] = {arg("other", expression_like)};
// += takes a constraint or an expression and so needs two overloads; -= has a single signature and
// is a plain method. Each returns the decorated type, because Python rebinds the left-hand name to
// the result of an in-place operator.
constexpr StubMethod kInPlace[] = {overload("__iadd__", p_constraint, fixed_decorated_problem),
                                   overload("__iadd__", p_expression, fixed_decorated_problem),
                                   method("__isub__", p_expression, fixed_decorated_problem)};
constexpr StubMethodBlock kInPlaceBlock{.class_key = kDecoratedProblemKey, .methods = kInPlace};

// The same text as constraint_name but with zelqa.v1 among the imports. The two are not
// interchangeable, since swapping them would change the imports recorded for the declaration.
constexpr TypeProducer named_str = [] { return fixed("builtins.str", {"builtins", "typing", "zelqa.v1"}); };
constexpr TypeProducer named_bool = [] { return fixed("builtins.bool", {"builtins", "typing", "zelqa.v1"}); };
constexpr TypeProducer named_text = [] {
  return fixed("typing.Optional[builtins.str]", {"builtins", "typing", "zelqa.v1"});
};
// The name comes first and the definition after it is required. Python forbids a positional
// parameter without a default after one with a default, so name cannot simply default to None as
// in the builders; leaving it out takes the overload below.
constexpr StubParameter p_named[] = {arg("name", named_str), arg("definition", expression_like),
                                     kwarg("save_in_zelqa", named_bool, kFalse),
                                     kwarg("description", named_text, kNone), kwarg("latex", named_text, kNone)};
// With the name gone the definition moves to first place: NamedExpr("cost", e) matches the list
// above, NamedExpr(e) this one.
constexpr StubParameter p_unnamed[] = {arg("definition", expression_like),
                                       kwarg("save_in_zelqa", named_bool, kFalse),
                                       kwarg("description", named_text, kNone), kwarg("latex", named_text, kNone)};
// The NamedExpr list without save_in_zelqa, so a call that passes that keyword to DependentVar
// fails type checking.
constexpr StubParameter p_dependent[] = {arg("name", named_str), arg("definition", expression_like),
                                         kwarg("description", named_text, kNone), kwarg("latex", named_text, kNone)};
constexpr StubParameter p_unnamed_dependent[] = {arg("definition", expression_like),
                                                 kwarg("description", named_text, kNone),
                                                 kwarg("latex", named_text, kNone)};
// Two overloads for each name, with and without the name argument. All four yield a named
// expression, DependentVar included.
constexpr StubMethod kNamedExprs[] = {
    overload("NamedExpr", p_named, named_expr), overload("NamedExpr", p_unnamed, named_expr),
    overload("DependentVar", p_dependent, named_expr), overload("DependentVar", p_unnamed_dependent, named_expr)};
constexpr StubMethodBlock kNamedExprsBlock{.class_key = kDecoratedProblemKey, .methods = kNamedExprs};

// A class with a key of its own and no bases: unlike DecoratedProblem it is not a protocol.
constexpr StubClass kDesugaredProblemBuilder{
    .module = kMainModule, .name = "DesugaredProblemBuilder", .key = kDesugaredProblemBuilderKey};
// The short form of method, with neither parameters nor kind: the builder is called with no
// arguments and returns None.
constexpr StubMethod kBuilderCall[] = {method("__call__", none)};
constexpr StubMethodBlock kBuilderCallBlock{.class_key = kDesugaredProblemBuilderKey, .methods = kBuilderCall};

// Constructing these objects is what hands the records over; the array itself has internal linkage
// and is not read by name.
const StubRegistration<StubClass> class_registrations[] = {StubRegistration<StubClass>{kDecoratedProblem},
                                                           StubRegistration<StubClass>{kDesugaredProblemBuilder}};
// Six blocks for DecoratedProblem and one for the builder. A block that is defined above but not
// listed here would still compile, and its members would go unregistered.
const StubRegistration<StubMethodBlock> block_registrations[] = {
    StubRegistration<StubMethodBlock>{kBuildersBlock},   StubRegistration<StubMethodBlock>{kServicesBlock},
    StubRegistration<StubMethodBlock>{kConstraintsBlock}, StubRegistration<StubMethodBlock>{kEvalBlock},
    StubRegistration<StubMethodBlock>{kInPlaceBlock},    StubRegistration<StubMethodBlock>{kNamedExprsBlock},
    StubRegistration<StubMethodBlock>{kBuilderCallBlock}};

}  // namespace
}  // namespace corvane::python::stubs
