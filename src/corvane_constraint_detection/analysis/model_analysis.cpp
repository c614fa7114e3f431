// Model analysis of a detection run: types, axis lengths, declared bounds
// and named definitions of the namespace's entities.
#include "corvane_constraint_detection/analysis/model_analysis.h"

#include <string>
#include <utility>
#include <vector>

#include "corvane_constraint_detection/analysis/bound_facts.h"
#include "corvane_constraint_detection/analysis/engine_steps.h"
#include "corvane_constraint_detection/analysis/shaped_bound_rules.h"
#include "corvane_sarvik/ast/dict_key_cvtype.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "corvane_sarvik/node_encoding.h"
#include "corvane_sarvik/rule_operations.h"
#include "corvane_sarvik/typing/spanned_builders.h"
#include "corvane_sarvik/typing/type_of_actions.h"
#include "corvane_typing/typing_depth.h"
#include "support/log.h"
#include "support/overloaded.h"

namespace corvane::detection {

namespace {

namespace st = sarvik_typing;
using sarvik_ast::AnalysisUniverse;
using AExpr = sarvik_ast::CVExpr<AnalysisUniverse>;
using AType = sarvik_ast::CVType<AnalysisUniverse>;

// The declared type of a decision variable: a dynamic scalar of its kind,
// an array over fixed natural ranges of its shape, or a total dictionary
// over its keys.
AType decision_variable_type(const model::DecisionVariable& v, const sarvik_ast::ConversionEnv& env,
                             ARecord& record) {
  // The element type is shared by the three forms below: it is the whole type of a scalar, the
  // value type of a dictionary and the entry type of an array.
  const AType element =
      AType::make(sarvik_ast::ty::Scalar{model::decision_var_scalar_kind(v.kind), ast::Stage::Dynamic});
  if (const auto* dict = std::get_if<model::DecisionVarRepr::Dict>(&v.repr.v)) {
    return AType::make(sarvik_ast::ty::TotalDict<AnalysisUniverse>{
        element, sarvik_ast::dict_key_spec_to_cvtype<AnalysisUniverse>(dict->keys, env, &record)});
  }
  const auto& shape = std::get<model::DecisionVarRepr::Array>(v.repr.v).shape.inner;
  // A scalar variable is stored as an array of empty shape. It gets the plain element type here,
  // not an array type with no dimensions.
  if (shape.empty()) return element;
  std::vector<sarvik_ast::ArrayDim<AnalysisUniverse>> dims;
  for (const model::StaticNaturalExpression& length : shape) {
    // Each length becomes the bound of a natural range. Shape (N, 3) gives two fixed dimensions,
    // the ranges of N and of 3, in a non-jagged array.
    const AExpr bound = sarvik_ast::expression_to_cvexpr_deep<AnalysisUniverse>(length.expr(), env, &record);
    dims.push_back({sarvik_ast::dim::Fixed<AnalysisUniverse>{
        AType::make(sarvik_ast::ty::RangeNat<AnalysisUniverse>{bound})}});
  }
  return AType::make(sarvik_ast::ty::ArrayLike<AnalysisUniverse>{element, std::move(dims), false});
}

// (universe_Expr L), (universe_Expr Dk) and the rewrite L -> Dk of every
// axis k, L the variable's length along k.
Result<Unit, model::ModelErrorWithStack> axis_commands(sarvik::EGraph& egraph, AFacts& facts, const AExpr& x,
                                                       const model::DecisionVariable& v,
                                                       const sarvik_ast::ConversionEnv& env, ARecord& record) {
  // A dictionary has no axes and succeeds with nothing added. So does a scalar, whose empty shape
  // gives the loop below no turns.
  const auto* array = std::get_if<model::DecisionVarRepr::Array>(&v.repr.v);
  if (array == nullptr) return Unit{};
  // The axis is counted as a double because it is used as the value of a Scalar node. The shape
  // rules and length_along write the axis of a LenAt as a floating-point scalar too, so the terms
  // agree.
  double axis = 0.0;
  for (const model::StaticNaturalExpression& length : array->shape.inner) {
    const AExpr bound = sarvik_ast::expression_to_cvexpr_deep<AnalysisUniverse>(length.expr(), env, &record);
    const AExpr along = AExpr::make(sarvik_ast::expr::Call<AnalysisUniverse>{
        sarvik_ast::MathPrimOp::LenAt, {x, AExpr::make(sarvik_ast::expr::Scalar{axis})}});
    // For shape (N, 3) the loop enters LenAt [x, 0], N, LenAt [x, 1] and 3, and adds the rewrites
    // to N and to 3. The facts are only gathered in `facts` for the run to send later, while the
    // rewrites go to the engine at once.
    facts.push(st::insert(st::call("universe_Expr", {facts.expr(along)})));
    facts.push(st::insert(st::call("universe_Expr", {facts.expr(bound)})));
    // The condition list is empty and both sides are converted with to_expr, without a variable
    // table, so each rewrite concerns this one variable and axis.
    CORVANE_TRY(model_step(sarvik_conversion::add_rewrite(egraph, "MODEL_ANALYSIS", {},
                                                          sarvik_conversion::to_expr(along),
                                                          sarvik_conversion::to_expr(bound))));
    axis += 1.0;
  }
  return Unit{};
}

void type_fact(AFacts& facts, const AExpr& e, const AType& t) { st::push_type_of_action(facts, e, t); }

AExpr entity(Symbol name) { return AExpr::make(sarvik_ast::expr::FVar{name}); }

}  // namespace

Result<Unit, model::ModelErrorWithStack> declare_model_analysis(const model::Problem& problem, sarvik::EGraph& egraph,
                                                                sarvik_ast::ConversionEnv env, ARecord& record,
                                                                AFacts& facts) {
  // The rule set must exist before the loop, as both the axis rewrites and the shaped bound rules
  // are added to it.
  CORVANE_TRY(model_step(sarvik_conversion::ensure_ruleset(egraph, "MODEL_ANALYSIS")));
  const model::Namespace& ns = problem.namespace_;
  for (const auto& [name, located] : ns.decision_vars()) {
    const model::DecisionVariable& v = located.inner;
    const AExpr x = entity(name);
    type_fact(facts, x, decision_variable_type(v, env, record));
    CORVANE_TRY(axis_commands(egraph, facts, x, v, env, record));
    BoundContext context{v, env, record, facts, x};
    add_bound_facts(context, true);
    add_bound_facts(context, false);
    // These rules go straight to the engine, not through `facts`. For a scalar variable the call
    // returns without adding a rule.
    CORVANE_TRY(add_shaped_bound_rules(egraph, v, env, record));
  }
  for (const auto& [name, located] : ns.placeholders()) {
    type_fact(facts, entity(name),
              sarvik_ast::type_to_cvtype<AnalysisUniverse>(located.inner.to_type(), env, &record));
  }
  for (const auto& [name, located] : ns.named_exprs()) {
    const ast::LExpr& definition = located.inner.definition;
    // The check comes before any conversion, so a definition that is too deep costs no conversion
    // work and leaves nothing in `record`. Its name then gets neither a type nor a union, and the
    // loop goes on with the next named expression.
    if (typing::typing_nesting_depth_exceeds(definition, kMaxDetectionDepth)) {
      corvane::log(LogLevel::Debug, "corvane_constraint_detection",
          "left the named expression `" + std::string(name.str()) + "` out of detection: its definition is too deep");
      continue;
    }
    const AExpr n = entity(name);
    type_fact(facts, n, sarvik_ast::type_to_cvtype<AnalysisUniverse>(ast::expr_type(definition.inner), env, &record));
    const AExpr d = sarvik_ast::expression_to_cvexpr_deep<AnalysisUniverse>(definition, env, &record);
    // The name is encoded in a statement of its own. C++ leaves the order in which arguments are
    // evaluated open, and both terms go through the same shared encoding, so this keeps the name
    // ahead of the definition on every platform.
    sarvik::Expr name_term = facts.expr(n);
    facts.push(st::unite(std::move(name_term), facts.expr(d)));
  }
  return Unit{};
}

}  // namespace corvane::detection
