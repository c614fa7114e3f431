// The detected variable sets and constraint-instance sets back in the
// model's terms.
#include <utility>

#include "corvane_constraint_detection/mapping/constraint_instance_set.h"
#include "corvane_constraint_detection/mapping/family_domains.h"
#include "corvane_constraint_detection/mapping/variables_expr.h"
#include "corvane_sarvik/cvexpr_to_expression.h"

namespace corvane::detection {

namespace {

using sarvik_conversion::ConversionResult;

ConversionResult<std::vector<ast::LExpr>> convert_terms(const std::vector<HintExpr>& terms) {
  std::vector<ast::LExpr> out;
  out.reserve(terms.size());
  for (const HintExpr& t : terms) {
    ConversionResult<ast::LExpr> e = sarvik_conversion::cvexpr_to_located_expression(t);
    if (!e.ok()) return err(std::move(e).error());
    out.push_back(std::move(e).value());
  }
  return out;
}

// The head of a family from its conditions: the names they bind, the
// pattern over them and set() of the first membership's set. With one
// condition the source is that membership's set alone, so the domain is
// shared through `domains` (when given) with every family over an equal
// set; with more it folds in the names they bind.
ConversionResult<FamilyHead> family_head(const std::vector<HintCondition>& conditions, FamilyDomains* domains) {
  ConversionResult<sarvik_conversion::ComprehensionGenerator> split =
      sarvik_conversion::comprehension_split_conditions(conditions);
  if (!split.ok()) return err(std::move(split).error());
  sarvik_conversion::ComprehensionGenerator& g = split.value();
  FamilyHead head;
  head.bound_vars = std::move(g.names);
  head.pattern = std::move(g.pattern);
  head.domain = ast::LExpr(ast::Expr::make(ast::node::ToSet{std::move(g.source), ast::LaTeXMetadata()}));
  if (domains != nullptr && conditions.size() == 1) {
    const auto& membership = std::get<sarvik_ast::cond::BelongTo<sarvik_ast::AnalysisUniverse>>(conditions[0].v);
    head.domain = domains->share(membership.set, std::move(head.domain));
  }
  return head;
}

}  // namespace

// A fresh name interned for good; a name interned for good already is its
// own text's symbol, so it is not copied and looked up again per variable.
Symbol converted_variable_name(Symbol s) {
  if (!s.is_counted() && !s.is_none()) return s;
  return Symbol::intern(s.to_string());
}

Result<VariablesExpr, sarvik_conversion::SarvikConversionError> VariablesExpr::from_term(const Variables& term,
                                                                                        FamilyDomains* domains) {
  check_hint_tree_stack("convert");
  if (const auto* v = term.get_if<Variables::Var>()) {
    const Symbol id = converted_variable_name(v->var);
    if (v->subs.empty()) return VariablesExpr(Var{id, ast::LaTeXMetadata()});
    ConversionResult<std::vector<ast::LExpr>> subs = convert_terms(v->subs);
    if (!subs.ok()) return err(std::move(subs).error());
    return VariablesExpr(SubscriptedVar{id, ast::LaTeXMetadata(), std::move(subs).value(), ast::LaTeXMetadata()});
  }
  if (const auto* s = term.get_if<Variables::Set>()) return VariablesExpr(Set{converted_variable_name(s->body)});
  if (const auto* u = term.get_if<Variables::Union>()) {
    ConversionResult<VariablesExpr> left = from_term(u->left, domains);
    if (!left.ok()) return left;
    ConversionResult<VariablesExpr> right = from_term(u->right, domains);
    if (!right.ok()) return right;
    return union_of(std::move(left).value(), std::move(right).value());
  }
  const auto& f = std::get<Variables::Family>(term.v());
  ConversionResult<FamilyHead> head = family_head(f.condition, domains);
  if (!head.ok()) return err(std::move(head).error());
  ConversionResult<VariablesExpr> body = from_term(f.body, domains);
  if (!body.ok()) return body;
  VariablesExpr closed = std::move(body).value().abstract_fvars(0, head.value().bound_vars);
  return family(std::move(head).value(), std::move(closed));
}

Result<ConstraintInstanceSet, sarvik_conversion::SarvikConversionError> ConstraintInstanceSet::from_term(
    const ConstraintInstances& term, FamilyDomains* domains) {
  check_hint_tree_stack("convert");
  if (const auto* i = term.get_if<ConstraintInstances::Instance>()) {
    const Symbol name = Symbol::intern(i->instance.name);
    ConversionResult<std::vector<ast::LExpr>> subs = convert_terms(i->instance.subscripts);
    if (!subs.ok()) return err(std::move(subs).error());
    return ConstraintInstanceSet(Instance{std::move(subs).value(), name});
  }
  if (const auto* u = term.get_if<ConstraintInstances::Union>()) {
    ConversionResult<ConstraintInstanceSet> left = from_term(u->left, domains);
    if (!left.ok()) return left;
    ConversionResult<ConstraintInstanceSet> right = from_term(u->right, domains);
    if (!right.ok()) return right;
    return union_of(std::move(left).value(), std::move(right).value());
  }
  if (const auto* f = term.get_if<ConstraintInstances::Family>()) {
    ConversionResult<FamilyHead> head = family_head(f->conditions, domains);
    if (!head.ok()) return err(std::move(head).error());
    ConversionResult<ConstraintInstanceSet> body = from_term(f->body, domains);
    if (!body.ok()) return body;
    ConstraintInstanceSet closed = std::move(body).value().abstract_fvars(0, head.value().bound_vars);
    return family(std::move(head).value(), std::move(closed));
  }
  return ConstraintInstanceSet(Empty{});
}

}  // namespace corvane::detection
