// The seven method blocks that several expression classes declare alike:
// comparisons, logical operators, arithmetic and elementary functions,
// sequence operations, reductions, minimum and maximum, dictionary views.
// Each class has its own record of each block it has.
#include "corvane_python/stubs/expression_docs.h"
#include "stub_records/record_helpers.h"

namespace corvane::python::stubs {
namespace {

using namespace texts;
using defaults::kNone;

constexpr StubParameter p_other[] = {arg("other", any_)};
constexpr StubParameter p_rhs[] = {arg("rhs", expression_like)};
constexpr StubParameter p_lhs[] = {arg("lhs", expression_like)};
constexpr std::string_view kOverrideRule[] = {"reportIncompatibleMethodOverride"};

constexpr StubMethod comparison(std::string_view name, bool suppress) {
  StubMethod m = method(name, p_other, expression);
  if (suppress) m.suppress = kOverrideRule;
  return m;
}

constexpr StubMethod kComparisons[] = {comparison("__eq__", true),  comparison("__ne__", true),
                                       comparison("__lt__", false), comparison("__le__", false),
                                       comparison("__gt__", false), comparison("__ge__", false)};

constexpr StubMethod kLogical[] = {
    method("bnot", expression),          method("__and__", p_rhs, expression), method("__rand__", p_lhs, expression),
    method("__or__", p_rhs, expression), method("__ror__", p_lhs, expression), method("__xor__", p_rhs, expression),
    method("__rxor__", p_lhs, expression), method("diff", p_rhs, expression)};

constexpr StubParameter p_pow[] = {arg("exponent", any_), arg("modulo", optional_any, kNone)};
constexpr StubParameter p_rpow[] = {arg("base", any_), arg("modulo", optional_any, kNone)};

constexpr StubMethod kArithmetic[] = {
    method("__neg__", expression),
    documented(method("abs", expression), kAbsMethodDoc),
    documented(method("sqrt", expression), kSqrtMethodDoc),
    documented(method("sin", expression), kSinMethodDoc),
    documented(method("cos", expression), kCosMethodDoc),
    documented(method("tan", expression), kTanMethodDoc),
    documented(method("asin", expression), kAsinMethodDoc),
    documented(method("acos", expression), kAcosMethodDoc),
    documented(method("atan", expression), kAtanMethodDoc),
    documented(method("sinh", expression), kSinhMethodDoc),
    documented(method("cosh", expression), kCoshMethodDoc),
    documented(method("tanh", expression), kTanhMethodDoc),
    documented(method("asinh", expression), kAsinhMethodDoc),
    documented(method("acosh", expression), kAcoshMethodDoc),
    documented(method("atanh", expression), kAtanhMethodDoc),
    documented(method("exp", expression), kExpMethodDoc),
    documented(method("ln", expression), kLnMethodDoc),
    documented(method("log10", expression), kLog10MethodDoc),
    documented(method("log2", expression), kLog2MethodDoc),
    documented(method("ceil", expression), kCeilMethodDoc),
    method("floor", expression),
    method("__add__", p_rhs, expression),
    method("__radd__", p_lhs, expression),
    method("__sub__", p_rhs, expression),
    method("__rsub__", p_lhs, expression),
    method("__mul__", p_rhs, expression),
    method("__rmul__", p_lhs, expression),
    method("__truediv__", p_rhs, expression),
    method("__rtruediv__", p_lhs, expression),
    method("__mod__", p_rhs, expression),
    method("__rmod__", p_lhs, expression),
    method("__pow__", p_pow, expression),
    method("__rpow__", p_rpow, expression)};

constexpr StubParameter p_subscripts[] = {arg("subscripts", any_)};
constexpr StubParameter p_func[] = {arg("func", expression_function)};
constexpr StubParameter p_predicate[] = {arg("predicate", expression_function)};
constexpr StubParameter p_roll[] = {arg("shift", any_), kwarg("axis", optional_int, kNone)};

constexpr StubMethod kSequence[] = {
    method("__iter__", any_),
    method("__getitem__", p_subscripts, expression),
    documented(method("map", p_func, expression), kMapMethodDoc),
    method("roll", p_roll, expression),
    documented(method("filter", p_predicate, expression), kFilterMethodDoc),
    documented(method("flat_map", p_func, expression), kFlatMapMethodDoc),
    documented(method("rows", expression), kRowsMethodDoc),
    documented(method("indices", expression), kIndicesMethodDoc),
    documented(method("enumerate", expression), kEnumerateMethodDoc),
    documented(method("unique", expression), kUniqueMethodDoc),
    documented(method("ndenumerate", expression), kNdenumerateMethodDoc)};

constexpr StubParameter p_fold_axis[] = {arg("axis", fold_axis, kNone)};
constexpr StubMethod kReductions[] = {
    documented(method("sum", p_fold_axis, expression), kSumMethodDoc),
    method("prod", p_fold_axis, expression)};

constexpr StubParameter p_keyword_axis[] = {kwarg("axis", fold_axis, kNone)};
constexpr StubParameter p_positional_rhs[] = {posarg("rhs", expression_like)};
constexpr StubMethod kExtrema[] = {
    documented(overload("min", {}, expression), kMinMethodDoc),
    documented(overload("min", p_keyword_axis, expression), kMinMethodDoc),
    documented(overload("min", p_positional_rhs, expression), kMinMethodDoc),
    documented(overload("max", {}, expression), kMaxMethodDoc),
    documented(overload("max", p_keyword_axis, expression), kMaxMethodDoc),
    documented(overload("max", p_positional_rhs, expression), kMaxMethodDoc)};

constexpr StubMethod kDictionaryViews[] = {
    documented(method("keys", expression), kKeysMethodDoc),
    documented(method("values", expression), kValuesMethodDoc),
    documented(method("items", expression), kItemsMethodDoc)};

// The records, one per class and block.
constexpr StubMethodBlock kExpressionComparisons{.class_key = kExpressionKey, .methods = kComparisons};
constexpr StubMethodBlock kPlaceholderComparisons{.class_key = kPlaceholderKey, .methods = kComparisons};
constexpr StubMethodBlock kDecisionVarComparisons{.class_key = kDecisionVarKey, .methods = kComparisons};
constexpr StubMethodBlock kNamedExprComparisons{.class_key = kNamedExprKey, .methods = kComparisons};
constexpr StubMethodBlock kCategoryLabelComparisons{.class_key = kCategoryLabelKey, .methods = kComparisons};

constexpr StubMethodBlock kExpressionLogical{.class_key = kExpressionKey, .methods = kLogical};
constexpr StubMethodBlock kPlaceholderLogical{.class_key = kPlaceholderKey, .methods = kLogical};
constexpr StubMethodBlock kNamedExprLogical{.class_key = kNamedExprKey, .methods = kLogical};
constexpr StubMethodBlock kCategoryLabelLogical{.class_key = kCategoryLabelKey, .methods = kLogical};

#define CORVANE_EXPRESSION_LIKE_BLOCKS(Class)                                                       \
  constexpr StubMethodBlock k##Class##Arithmetic{.class_key = k##Class##Key, .methods = kArithmetic}; \
  constexpr StubMethodBlock k##Class##Sequence{.class_key = k##Class##Key, .methods = kSequence};     \
  constexpr StubMethodBlock k##Class##Reductions{.class_key = k##Class##Key, .methods = kReductions}; \
  constexpr StubMethodBlock k##Class##Extrema{.class_key = k##Class##Key, .methods = kExtrema};       \
  constexpr StubMethodBlock k##Class##Views{.class_key = k##Class##Key, .methods = kDictionaryViews};
CORVANE_EXPRESSION_LIKE_BLOCKS(Expression)
CORVANE_EXPRESSION_LIKE_BLOCKS(Placeholder)
CORVANE_EXPRESSION_LIKE_BLOCKS(DecisionVar)
CORVANE_EXPRESSION_LIKE_BLOCKS(NamedExpr)
#undef CORVANE_EXPRESSION_LIKE_BLOCKS

const StubRegistration<StubMethodBlock> registrations[] = {
    StubRegistration<StubMethodBlock>{kExpressionComparisons}, StubRegistration<StubMethodBlock>{kPlaceholderComparisons},
    StubRegistration<StubMethodBlock>{kDecisionVarComparisons}, StubRegistration<StubMethodBlock>{kNamedExprComparisons},
    StubRegistration<StubMethodBlock>{kCategoryLabelComparisons}, StubRegistration<StubMethodBlock>{kExpressionLogical},
    StubRegistration<StubMethodBlock>{kPlaceholderLogical}, StubRegistration<StubMethodBlock>{kNamedExprLogical},
    StubRegistration<StubMethodBlock>{kCategoryLabelLogical}, StubRegistration<StubMethodBlock>{kExpressionArithmetic},
    StubRegistration<StubMethodBlock>{kExpressionSequence}, StubRegistration<StubMethodBlock>{kExpressionReductions},
    StubRegistration<StubMethodBlock>{kExpressionExtrema}, StubRegistration<StubMethodBlock>{kExpressionViews},
    StubRegistration<StubMethodBlock>{kPlaceholderArithmetic}, StubRegistration<StubMethodBlock>{kPlaceholderSequence},
    StubRegistration<StubMethodBlock>{kPlaceholderReductions}, StubRegistration<StubMethodBlock>{kPlaceholderExtrema},
    StubRegistration<StubMethodBlock>{kPlaceholderViews}, StubRegistration<StubMethodBlock>{kDecisionVarArithmetic},
    StubRegistration<StubMethodBlock>{kDecisionVarSequence}, StubRegistration<StubMethodBlock>{kDecisionVarReductions},
    StubRegistration<StubMethodBlock>{kDecisionVarExtrema}, StubRegistration<StubMethodBlock>{kDecisionVarViews},
    StubRegistration<StubMethodBlock>{kNamedExprArithmetic}, StubRegistration<StubMethodBlock>{kNamedExprSequence},
    StubRegistration<StubMethodBlock>{kNamedExprReductions}, StubRegistration<StubMethodBlock>{kNamedExprExtrema},
    StubRegistration<StubMethodBlock>{kNamedExprViews}};

}  // namespace
}  // namespace corvane::python::stubs
