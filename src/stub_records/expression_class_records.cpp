// The class records of the expression classes of corvane._corvane._core
// (Expression, Placeholder, DecisionVar, NamedExpr, CategoryLabel,
// Constraint) and the blocks each declares alone.
#include "corvane_python/stubs/expression_class_docs.h"
#include "stub_records/record_helpers.h"

namespace corvane::python::stubs {
namespace {

using namespace texts;
using defaults::kNone;

constexpr StubClass kExpression{
    .module = kCoreModule,
    .name = "Expression",
    .doc = "\n    An expression used to compose mathematical models.\n\n"
           "    Operators and the module functions build expressions from placeholders, decision variables,\n"
           "    named expressions, category labels, numbers, and tuples, lists and dictionaries of them.\n    ",
    .key = kExpressionKey};
constexpr StubClass kPlaceholder{
    .module = kCoreModule, .name = "Placeholder", .doc = without_signature(kPlaceholderDoc), .key = kPlaceholderKey};
constexpr StubClass kDecisionVar{.module = kCoreModule,
                                 .name = "DecisionVar",
                                 .doc = without_signature(kDecisionVarDoc),
                                 .key = kDecisionVarKey};
constexpr StubClass kNamedExpr{
    .module = kCoreModule, .name = "NamedExpr", .doc = without_signature(kNamedExprDoc), .key = kNamedExprKey};
constexpr StubClass kCategoryLabel{.module = kCoreModule,
                                   .name = "CategoryLabel",
                                   .doc = without_signature(kCategoryLabelDoc),
                                   .key = kCategoryLabelKey};
constexpr StubClass kConstraint{
    .module = kCoreModule, .name = "Constraint", .doc = without_signature(kConstraintDoc), .key = kConstraintKey};

constexpr StubParameter p_obj[] = {arg("obj", expression_like)};
constexpr StubParameter p_call[] = {varargs("args", any_)};
constexpr StubParameter p_with_latex[] = {arg("latex", optional_str)};
constexpr StubParameter p_shape[] = {arg("latex", optional_str, kNone)};
constexpr StubParameter p_len_at[] = {arg("axis", int_), kwarg("latex", optional_str, kNone)};
constexpr StubParameter p_func[] = {arg("func", expression_function)};

constexpr StubProperty kExpressionProperties[] = {property("custom_latex", optional_str)};
constexpr StubMethod kExpressionMethods[] = {
    method("__new__", p_obj, expression, MethodKind::Constructor), method("_repr_latex_", str),
    method("__call__", p_call, expression),      method("with_latex", p_with_latex, expression),
    method("shape", p_shape, expression),        method("len_at", p_len_at, expression),
    method("__repr__", str)};
constexpr StubMethodBlock kExpressionBlock{
    .class_key = kExpressionKey, .properties = kExpressionProperties, .methods = kExpressionMethods};

constexpr StubProperty kPlaceholderProperties[] = {
    documented(property("name", str), kPlaceholderNameDoc),
    documented(property("ndim", optional_int), kPlaceholderNdimDoc),
    documented(property("shape", placeholder_shape_out), kPlaceholderShapeDoc),
    documented(property("shape_spec", placeholder_shape_spec_out), kPlaceholderShapeSpecDoc),
    documented(property("dtype", dtype_out), kPlaceholderDtypeDoc),
    documented(property("jagged", bool_), kPlaceholderJaggedDoc),
    documented(property("description", optional_str), kPlaceholderDescriptionDoc),
    documented(property("custom_latex", optional_str), kPlaceholderCustomLatexDoc)};
constexpr StubMethod kPlaceholderMethods[] = {
    method("__repr__", str),
    method("_repr_latex_", str),
    documented(method("len_at", p_len_at, expression), kPlaceholderLenAtDoc)};
constexpr StubMethodBlock kPlaceholderBlock{
    .class_key = kPlaceholderKey, .properties = kPlaceholderProperties, .methods = kPlaceholderMethods};

constexpr StubProperty kDecisionVarProperties[] = {
    property("name", str),
    property("kind", decision_var_kind),
    property("description", optional_str),
    documented(property("ndim", optional_int), kDecisionVarNdimDoc),
    documented(property("shape", optional_tuple), kDecisionVarShapeDoc),
    property("lower_bound", bound_out),
    property("upper_bound", bound_out),
    documented(property("custom_latex", optional_str), kDecisionVarCustomLatexDoc)};
constexpr StubMethod kDisplay[] = {method("__repr__", str), method("_repr_latex_", str)};
constexpr StubMethodBlock kDecisionVarBlock{
    .class_key = kDecisionVarKey, .properties = kDecisionVarProperties, .methods = kDisplay};

constexpr StubProperty kNamedExprProperties[] = {
    documented(property("name", str), kNamedExprNameDoc),
    documented(property("definition", expression), kNamedExprDefinitionDoc),
    documented(property("description", optional_str), kNamedExprDescriptionDoc),
    documented(property("custom_latex", optional_str), kNamedExprCustomLatexDoc),
    documented(property("save_in_zelqa", bool_), kNamedExprSaveInZelqaDoc)};
constexpr StubMethodBlock kNamedExprBlock{
    .class_key = kNamedExprKey, .properties = kNamedExprProperties, .methods = kDisplay};

// The label's accessors are recorded as the plain methods the class offers.
constexpr StubMethod kCategoryLabelMethods[] = {
    method("__repr__", str),
    method("name", str),
    method("description", optional_str),
    method("custom_latex", optional_str),
    method("__next__", expression),
    method("__iter__", category_label),
    documented(method("count", expression), kCategoryLabelCountDoc),
    method("map", p_func, expression),
    method("filter", p_func, expression),
    method("flat_map", p_func, expression)};
constexpr StubMethodBlock kCategoryLabelBlock{.class_key = kCategoryLabelKey, .methods = kCategoryLabelMethods};

constexpr StubProperty kConstraintProperties[] = {
    property("name", str),
    documented(property("sense", constraint_sense), kConstraintSensePropertyDoc),
    documented(property("left", expression), kConstraintLeftDoc),
    documented(property("right", expression), kConstraintRightDoc),
    documented(property("expression", expression), kConstraintExpressionDoc),
    documented(property("is_equality", bool_), kConstraintIsEqualityDoc),
    documented(property("is_inequality", bool_), kConstraintIsInequalityDoc)};
constexpr StubMethodBlock kConstraintBlock{
    .class_key = kConstraintKey, .properties = kConstraintProperties, .methods = kDisplay};

const StubRegistration<StubClass> class_registrations[] = {
    StubRegistration<StubClass>{kExpression},  StubRegistration<StubClass>{kPlaceholder},
    StubRegistration<StubClass>{kDecisionVar}, StubRegistration<StubClass>{kNamedExpr},
    StubRegistration<StubClass>{kCategoryLabel}, StubRegistration<StubClass>{kConstraint}};
const StubRegistration<StubMethodBlock> block_registrations[] = {
    StubRegistration<StubMethodBlock>{kExpressionBlock},  StubRegistration<StubMethodBlock>{kPlaceholderBlock},
    StubRegistration<StubMethodBlock>{kDecisionVarBlock}, StubRegistration<StubMethodBlock>{kNamedExprBlock},
    StubRegistration<StubMethodBlock>{kCategoryLabelBlock}, StubRegistration<StubMethodBlock>{kConstraintBlock}};

}  // namespace
}  // namespace corvane::python::stubs
