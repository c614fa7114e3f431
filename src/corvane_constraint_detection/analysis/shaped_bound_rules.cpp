// The bound rules of array and dictionary variables.
#include "corvane_constraint_detection/analysis/shaped_bound_rules.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "corvane_constraint_detection/analysis/bound_facts.h"
#include "corvane_constraint_detection/analysis/engine_steps.h"
#include "corvane_constraint_detection/analysis/func_bound_pattern.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/node_patterns.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "support/internal_error.h"
#include "support/nonce.h"
#include "support/overloaded.h"

namespace corvane::detection {

namespace {

namespace st = sarvik_typing;
using sarvik_ast::AnalysisUniverse;
using ElementExpr = sarvik_ast::CVExpr<AnalysisUniverse>;
using sarvik_conversion::subscript_pattern;
using sarvik_conversion::tuple_pattern;

// The set that declare_model_analysis ensures before it adds any bound rule; add_bound_rules does
// not create it.
constexpr const char* kModelAnalysis = "MODEL_ANALYSIS";

// Position k gives the same name for each variable of the model, ?i_0, ?i_1 and so on, and for
// both the lower and the upper rules.
Symbol index_symbol(std::size_t k) { return Symbol::intern("?i_" + std::to_string(k)); }
// The number h sets these names apart from those of another variable: position 1 with h = 42 gives
// s_1_42.
Symbol tuple_index_symbol(std::size_t k, std::uint64_t h) {
  return Symbol::intern("s_" + std::to_string(k) + "_" + std::to_string(h));
}
const Symbol& whole_subscripts() {
  // Interned on the first call and kept for the life of the program, so the returned reference
  // stays valid. The subscript, the facts and the bound must all use this one name to speak of the
  // same list.
  static const Symbol kWhole = Symbol::intern("?i-tup");
  return kWhole;
}

ElementExpr entity_of(Symbol name) { return ElementExpr::make(sarvik_ast::expr::FVar{name}); }

// Calls `symbol` with 0 to n - 1 in order, so the name at position k belongs to axis or key
// component k; n = 0 gives an empty list.
std::vector<Symbol> symbols(std::size_t n, const std::function<Symbol(std::size_t)>& symbol) {
  std::vector<Symbol> out;
  for (std::size_t k = 0; k < n; ++k) out.push_back(symbol(k));
  return out;
}

std::vector<sarvik::Expr> variables(const std::vector<Symbol>& names) {
  std::vector<sarvik::Expr> out;
  for (Symbol s : names) out.push_back(sarvik_conversion::symbol_to_var(s));
  return out;
}

sarvik::Fact belong_to_fact(sarvik::Expr element, sarvik::Expr set) {
  return st::fact(st::call("belong_to", {std::move(element), std::move(set)}));
}

// (Tuple ?i-tup), the whole subscript list as a tuple.
sarvik::Expr whole_tuple() { return tuple_pattern(whole_subscripts()); }

// The element pattern, the facts and the arguments of one pattern; the
// subscripts follow from the name.
IndexPattern components_pattern(Symbol name, std::size_t n, std::vector<sarvik::Fact> facts) {
  const std::vector<Symbol> idx = symbols(n, index_symbol);
  // The same variables stand in the element pattern, as arguments of a function bound and as
  // subscripts of a tensor or dictionary bound. For two components the element is x[?i_0, ?i_1].
  return IndexPattern{subscript_pattern(entity_of(name), idx), std::move(facts), variables(idx), variables(idx),
                      "components"};
}

IndexPattern opaque_pattern(Symbol name, std::size_t n, sarvik::Fact fact) {
  // No variable names a single component here, but a function bound needs one argument per index.
  // Each argument is therefore a subscript into the whole tuple: for n = 2, (Tuple ?i-tup)[0] and
  // (Tuple ?i-tup)[1].
  std::vector<sarvik::Expr> accessors;
  for (std::size_t k = 0; k < n; ++k) {
    std::vector<sarvik::Expr> at;
    at.push_back(sarvik_conversion::scalar_expr(static_cast<double>(k)));
    accessors.push_back(subscript_pattern(whole_tuple(), std::move(at)));
  }
  std::vector<sarvik::Fact> facts;
  facts.push_back(std::move(fact));
  return IndexPattern{subscript_pattern(entity_of(name), whole_subscripts()), std::move(facts), std::move(accessors),
                      whole_subscripts(), "opaque"};
}

IndexPattern tuple_index_pattern(Symbol name, const std::vector<Symbol>& sv, std::vector<sarvik::Fact> memberships) {
  std::vector<sarvik::Fact> facts;
  // The element is matched by its whole subscript list, as in the opaque pattern, and this
  // equation then gives the components names. It ties the s_ variables to the element; without it
  // the memberships would range over indices unrelated to the one matched.
  facts.push_back(st::eq(whole_tuple(), tuple_pattern(sv)));
  for (sarvik::Fact& f : memberships) facts.push_back(std::move(f));
  return IndexPattern{subscript_pattern(entity_of(name), whole_subscripts()), std::move(facts), variables(sv),
                      whole_subscripts(), "tuple"};
}

// The memberships of each variable in its set, in order.
std::vector<sarvik::Fact> memberships(const std::vector<Symbol>& names, const std::vector<sarvik::Expr>& sets) {
  std::vector<sarvik::Fact> out;
  // Name k is paired with set k, so `sets` must hold at least as many entries as `names`; the
  // lengths are not compared here.
  for (std::size_t k = 0; k < names.size(); ++k) out.push_back(belong_to_fact(sarvik_conversion::symbol_to_var(names[k]), sets[k]));
  return out;
}

// (Call (PLenAt) [x, (Scalar k)]), the length of x along axis k.
sarvik::Expr length_along(Symbol name, std::size_t k) {
  // Writes the length in the same form as the left side of the axis rewrites of
  // declare_model_analysis, so those rewrites, which lead to the declared length, apply to it.
  return sarvik_conversion::to_expr(ElementExpr::make(sarvik_ast::expr::Call<AnalysisUniverse>{
      sarvik_ast::MathPrimOp::LenAt, {entity_of(name), ElementExpr::make(sarvik_ast::expr::Scalar{static_cast<double>(k)})}}));
}

sarvik::Expr key_set(Symbol name) {
  return sarvik_conversion::to_expr(
      ElementExpr::make(sarvik_ast::expr::Call<AnalysisUniverse>{sarvik_ast::MathPrimOp::DictKeys, {entity_of(name)}}));
}

// The set of one key component, when it has one: the range's bound, or
// the labels of a category-label set.
std::optional<sarvik::Expr> component_set(const model::TotalKeyElement& element, const sarvik_ast::ConversionEnv& env,
                                          ARecord& record) {
  // The range is represented by its bound alone: a component running below N gives the set N and
  // later the fact (belong_to ?i_k N).
  if (const auto* range = std::get_if<model::key::RangeNat>(&element.v)) {
    return sarvik_conversion::to_expr(
        sarvik_ast::expression_to_cvexpr_deep<AnalysisUniverse>(range->bound.expr(), env, &record));
  }
  if (const auto* label = std::get_if<model::key::CategoryLabel>(&element.v)) {
    return sarvik_conversion::to_expr(ElementExpr::make(sarvik_ast::expr::Call<AnalysisUniverse>{
        sarvik_ast::MathPrimOp::IterCategoryLabels,
        {ElementExpr::make(sarvik_ast::expr::Str{std::string(label->name.str())})}}));
  }
  // A component of another kind has no set term. key_components then gives up the sets of the
  // whole key.
  return std::nullopt;
}

struct KeyComponents {
  std::size_t arity = 1;
  // When present, it holds exactly `arity` sets in component order, which is what memberships
  // relies on.
  std::optional<std::vector<sarvik::Expr>> sets;  // all of them, or none
};

KeyComponents key_components(const model::TotalDictKeySpec& keys, const sarvik_ast::ConversionEnv& env,
                             ARecord& record) {
  // Keys given by an expression reveal only how many components they have: three for a key type
  // that is a tuple of three, and one for a key that is not a tuple. Without sets the callers fall
  // back to membership in the dictionary's key set.
  if (const auto* given = std::get_if<model::TotalDictKeySpec::Expr>(&keys.v)) {
    const auto* tuple = std::get_if<model::PartialKeyType::Tuple>(&given->expr.key_type.v);
    return KeyComponents{tuple == nullptr ? 1 : tuple->elements.size(), std::nullopt};
  }
  const model::TotalKeyType& type = std::get<model::TotalDictKeySpec::Type>(keys.v).key_type;
  std::vector<model::TotalKeyElement> elements;
  if (const auto* prim = std::get_if<model::TotalKeyType::Prim>(&type.v)) {
    // A plain key is treated as a list of one element, so the loop below serves both forms.
    elements.push_back(prim->element);
  } else {
    elements = std::get<model::TotalKeyType::Tuple>(type.v).elements;
  }
  // The optional starts out holding an empty list, not empty itself, because the loop appends
  // through it.
  KeyComponents out{elements.size(), std::vector<sarvik::Expr>{}};
  for (const model::TotalKeyElement& element : elements) {
    std::optional<sarvik::Expr> set = component_set(element, env, record);
    // One component without a set discards those already found but keeps the arity. A pair of a
    // range and a component without a set yields arity 2 and no sets, so its patterns use the key
    // set for the pair as a whole.
    if (!set) return KeyComponents{elements.size(), std::nullopt};
    out.sets->push_back(std::move(*set));
  }
  return out;
}

// The last part of a rule's name. The visitor has no general case, so a new kind of bound does not
// compile until it is given a word here.
const char* form_word(const model::DecisionVarBound& bound) {
  return std::visit(Overloaded{[](const model::StaticFloatExpression&) { return "scalar"; },
                               [](const typing::StaticTensorExpression&) { return "tensor"; },
                               [](const typing::StaticTotalDictExpression&) { return "dict"; },
                               [](const typing::LambdaExpression&) { return "func"; }},
                    bound.v);
}

Result<Unit, model::ModelErrorWithStack> add_bound_rules(const ShapedBoundContext& context, bool lower) {
  const model::DecisionVarBound& bound = lower ? context.variable.lower_bound : context.variable.upper_bound;
  const auto* lambda = std::get_if<typing::LambdaExpression>(&bound.v);
  // Scalar, Tensor and Dict bounds are converted once for all patterns.
  std::optional<sarvik::Expr> converted;
  // A function bound is left out because its body depends on the arguments of each pattern; it is
  // converted inside the loop instead.
  if (lambda == nullptr) {
    converted = sarvik_conversion::to_expr(
        sarvik_ast::expression_to_cvexpr_deep<AnalysisUniverse>(bound.expr(), context.env, &context.record));
  }
  // True for tensor and dictionary bounds, which have a value per index. A scalar bound is the
  // same term at each index and is used without subscripts.
  const bool subscripted = !std::holds_alternative<model::StaticFloatExpression>(bound.v) && lambda == nullptr;
  const std::string prefix = std::string(lower ? "lower-bound" : "upper-bound") + "-" + std::string(context.name.str()) + "-";
  for (const IndexPattern& p : context.patterns) {
    // A copy, since the patterns serve both the lower and the upper pass and a function bound
    // appends facts of its own.
    std::vector<sarvik::Fact> facts = p.facts;
    std::vector<sarvik::Action> actions;
    if (lambda != nullptr) {
      // Converted anew for each pattern, so each rule gets parameter variables of its own. The
      // facts that equate them with the pattern's arguments must join the query, or the body would
      // use variables that no fact binds.
      FuncBoundPattern f = func_bound_rule_pattern(*lambda, p.arguments, context.env, context.record);
      for (sarvik::Fact& fact : f.facts) facts.push_back(std::move(fact));
      actions.push_back(st::insert(have_leq_term(lower, std::move(f.body), p.pattern)));
    } else if (subscripted) {
      // The bound is indexed exactly as the variable is, which makes the rule compare entries at
      // the same position: x[?i_0, ?i_1] with b[?i_0, ?i_1], or x[?i-tup] with b[?i-tup].
      sarvik::Expr b = std::visit(
          Overloaded{[&](const std::vector<sarvik::Expr>& list) { return subscript_pattern(*converted, list); },
                     [&](Symbol whole) { return subscript_pattern(*converted, whole); }},
          p.subscripts);
      actions.push_back(st::insert(have_leq_term(lower, std::move(b), p.pattern)));
    } else {
      actions.push_back(st::insert(have_leq_term(lower, *converted, p.pattern)));
    }
    // The name joins direction, variable, pattern and form, as in "lower-bound-x-opaque-tensor",
    // so the rules of one variable do not collide. A refusal ends the loop; the rules added before
    // it stay in the engine.
    CORVANE_TRY(model_step(sarvik_conversion::add_named_rule(context.egraph, prefix + p.name + "-" + form_word(bound),
                                                             kModelAnalysis, std::move(facts), std::move(actions))));
  }
  return Unit{};
}

}  // namespace

// Two or more axes give three patterns, in the order components, opaque, tuple; one axis gives
// only the first. A matrix with both bounds thus gets six rules and a vector two. A count of 0
// does not arrive from add_shaped_bound_rules, which returns before this call.
std::vector<IndexPattern> array_index_patterns(Symbol name, std::size_t axes, std::uint64_t h) {
  std::vector<sarvik::Expr> lengths;
  for (std::size_t k = 0; k < axes; ++k) lengths.push_back(length_along(name, k));
  const std::vector<Symbol> idx = symbols(axes, index_symbol);
  std::vector<IndexPattern> out;
  out.push_back(components_pattern(name, axes, memberships(idx, lengths)));
  if (axes < 2) return out;
  // The opaque pattern has a single membership for the whole index: the tuple of the subscripts
  // belongs to the tuple of the lengths, (Tuple L0 L1) for two axes.
  out.push_back(opaque_pattern(name, axes, belong_to_fact(whole_tuple(), tuple_pattern(lengths))));
  const std::vector<Symbol> sv = symbols(axes, [&](std::size_t k) { return tuple_index_symbol(k, h); });
  out.push_back(tuple_index_pattern(name, sv, memberships(sv, lengths)));
  return out;
}

std::vector<IndexPattern> dict_index_patterns(Symbol name, const model::TotalDictKeySpec& keys,
                                              const sarvik_ast::ConversionEnv& env, ARecord& record, std::uint64_t h) {
  const KeyComponents components = key_components(keys, env, record);
  const std::size_t m = components.arity;
  const std::vector<Symbol> idx = symbols(m, index_symbol);
  std::vector<IndexPattern> out;
  if (components.sets) {
    out.push_back(components_pattern(name, m, memberships(idx, *components.sets)));
  } else {
    std::vector<sarvik::Fact> facts;
    // A key of one component is tested as the bare variable, not as a one-element tuple; from two
    // components on, the tuple of all of them is tested against the key set.
    facts.push_back(belong_to_fact(m == 1 ? sarvik_conversion::symbol_to_var(idx[0]) : tuple_pattern(idx), key_set(name)));
    out.push_back(components_pattern(name, m, std::move(facts)));
  }
  if (m < 2) return out;
  // The key set is used here even when the component sets are known, since this pattern has no
  // variable per component to test against them.
  out.push_back(opaque_pattern(name, m, belong_to_fact(whole_tuple(), key_set(name))));
  const std::vector<Symbol> sv = symbols(m, [&](std::size_t k) { return tuple_index_symbol(k, h); });
  std::vector<sarvik::Fact> sv_facts;
  if (components.sets) {
    // Prefers one fact per component, as in the components pattern; without the sets, a single
    // fact places the whole tuple in the key set.
    sv_facts = memberships(sv, *components.sets);
  } else {
    sv_facts.push_back(belong_to_fact(tuple_pattern(sv), key_set(name)));
  }
  out.push_back(tuple_index_pattern(name, sv, std::move(sv_facts)));
  return out;
}

// Draws one number from a generator seeded with a fresh nonce, so the tuple variable names change
// from one call to the next and from run to run. Do not rely on them being reproducible.
std::uint64_t fresh_pattern_number() { return Xoshiro256StarStar::from_nonce(Nonce::fresh()).next(); }

Result<Unit, model::ModelErrorWithStack> add_array_bound_rules(const ShapedBoundContext& context, bool lower) {
  const model::DecisionVarBound& bound = lower ? context.variable.lower_bound : context.variable.upper_bound;
  // Only the bound of the requested direction is looked at, so an upper bound of the wrong form is
  // found after the lower rules have been added. Scalar, tensor and function bounds pass.
  if (std::holds_alternative<typing::StaticTotalDictExpression>(bound.v)) {
    throw InternalError("internal error: entered unreachable code: Array decision variable cannot have Dict bounds");
  }
  return add_bound_rules(context, lower);
}

Result<Unit, model::ModelErrorWithStack> add_dict_bound_rules(const ShapedBoundContext& context, bool lower) {
  const model::DecisionVarBound& bound = lower ? context.variable.lower_bound : context.variable.upper_bound;
  // The counterpart of the array check: scalar, dictionary and function bounds pass, and a tensor
  // bound throws before any rule of this direction is added.
  if (std::holds_alternative<typing::StaticTensorExpression>(bound.v)) {
    throw InternalError("internal error: entered unreachable code: Dict decision variable cannot have Tensor bounds");
  }
  return add_bound_rules(context, lower);
}

Result<Unit, model::ModelErrorWithStack> add_shaped_bound_rules(sarvik::EGraph& egraph,
                                                                const model::DecisionVariable& variable,
                                                                const sarvik_ast::ConversionEnv& env,
                                                                ARecord& record) {
  // One number for the variable, shared by its lower and upper rules.
  const std::uint64_t h = fresh_pattern_number();
  if (const auto* dict = std::get_if<model::DecisionVarRepr::Dict>(&variable.repr.v)) {
    const std::vector<IndexPattern> patterns = dict_index_patterns(variable.name, dict->keys, env, record, h);
    const ShapedBoundContext context{variable, env, record, patterns, egraph, variable.name};
    // The patterns are built once and used for both directions. If a lower rule is refused, the
    // upper bound is not tried.
    CORVANE_TRY(add_dict_bound_rules(context, true));
    return add_dict_bound_rules(context, false);
  }
  const std::size_t axes = std::get<model::DecisionVarRepr::Array>(variable.repr.v).shape.inner.size();
  // A scalar variable has no index to range over, so it gets no rule here; declare_model_analysis
  // has already called add_bound_facts for it.
  if (axes == 0) return Unit{};
  const std::vector<IndexPattern> patterns = array_index_patterns(variable.name, axes, h);
  const ShapedBoundContext context{variable, env, record, patterns, egraph, variable.name};
  CORVANE_TRY(add_array_bound_rules(context, true));
  return add_array_bound_rules(context, false);
}

}  // namespace corvane::detection
