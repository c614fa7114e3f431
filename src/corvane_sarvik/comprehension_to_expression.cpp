// Comprehensions back into Map, FlatMap and Filter chains, and the
// patterns and names of their binders.
#include <algorithm>
#include <utility>

#include <absl/container/flat_hash_set.h>

#include "corvane_ast/abstract.h"
#include "corvane_ast/builders.h"
#include "corvane_ast/debug.h"
#include "corvane_ast/pattern_ops.h"
#include "corvane_sarvik/ast/binder_variables.h"
#include "corvane_sarvik/back_conversion_stack.h"
#include "corvane_sarvik/cvexpr_to_expression.h"

namespace corvane::sarvik_conversion {
namespace comprehension_back_detail {

namespace n = ast::node;
namespace sc = sarvik_ast::cond;
using A = sarvik_ast::AnalysisUniverse;

ConversionResult<ast::LExpr> conv(const AnalysisExpr& e) { return cvexpr_to_located_expression(e); }

// One leaf for one name, else a flat tuple of leaves in order (an empty
// tuple for none).
ast::Pattern names_pattern(const std::vector<Symbol>& names) {
  if (names.size() == 1) return ast::Pattern::fvar(names[0]);
  std::vector<ast::LPattern> leaves;
  leaves.reserve(names.size());
  for (Symbol s : names) leaves.emplace_back(ast::Pattern::fvar(s));
  return ast::Pattern::tuple(std::move(leaves));
}

// The value of the names: the one variable, else the tuple of them.
ast::LExpr names_value(const std::vector<Symbol>& names) {
  if (names.size() == 1) return ast::make_fvar(names[0]);
  std::vector<ast::LExpr> items;
  items.reserve(names.size());
  for (Symbol s : names) items.push_back(ast::make_fvar(s));
  return ast::LExpr(ast::Expr::make(n::Tuple{std::move(items), {}}));
}

// Each name once, at its first position. Patterns number their slots by
// distinct names, so the bodies are closed over the same list; the two
// differ only when a clause binds one name twice.
std::vector<Symbol> distinct(const std::vector<Symbol>& names) {
  std::vector<Symbol> out;
  absl::flat_hash_set<Symbol> seen;
  for (Symbol s : names) {
    if (seen.insert(s).second) out.push_back(s);
  }
  return out;
}

ast::LPattern closed_pattern(const std::vector<Symbol>& names) {
  return ast::LPattern(ast::abstract_fvars(names_pattern(names), distinct(names)));
}

// lambda <names>: body, closed over the names.
ast::LExpr lambda_over(const std::vector<Symbol>& names, const ast::LExpr& body) {
  return ast::LExpr(ast::Expr::make(
      n::Lam{closed_pattern(names), std::nullopt, ast::abstract_fvars(body, 0, distinct(names)), {}}));
}

// The source flat-mapped through `elements`, whose elements are the values
// of `bound`: each old tuple pairs with each new value.
ComprehensionFold extend(ComprehensionFold state, const AnalysisExpr& binder, ast::LExpr elements) {
  const std::vector<Symbol> bound = binder_names(binder);
  // A name bound again shadows the old one: it leaves its place and
  // joins at the end.
  std::vector<Symbol> all;
  for (Symbol s : state.names) {
    if (std::find(bound.begin(), bound.end(), s) == bound.end()) all.push_back(s);
  }
  all.insert(all.end(), bound.begin(), bound.end());
  ast::LExpr inner(ast::Expr::make(n::Map{lambda_over(bound, names_value(all)), std::move(elements), {}}));
  ast::LExpr source(ast::Expr::make(n::FlatMap{lambda_over(state.names, inner), std::move(state.source), {}}));
  return ComprehensionFold{std::move(all), std::move(source)};
}

ConversionResult<ast::Pattern> pattern_of(const AnalysisExpr& node) {
  check_back_conversion_stack();
  if (const auto* v = node.get_if<sarvik_ast::expr::Var>()) return ast::Pattern::fvar(variable_symbol(v->var));
  const auto* t = node.get_if<sarvik_ast::expr::Tuple<A>>();
  if (t == nullptr) return corvane::err(SarvikConversionError::unexpected_term("pattern (Var or Tuple)", ast::debug(node)));
  std::vector<ast::LPattern> items;
  items.reserve(t->items.size());
  for (const AnalysisExpr& item : t->items) items.emplace_back(CORVANE_TRY(pattern_of(item)));
  return ast::Pattern::tuple(std::move(items));
}

}  // namespace comprehension_back_detail

namespace cb = comprehension_back_detail;

Symbol variable_symbol(const sarvik_ast::Variable& v) { return Symbol::intern(v.to_string()); }

std::vector<Symbol> binder_names(const AnalysisExpr& binder) {
  std::vector<Symbol> out;
  sarvik_ast::BinderVariables<cb::A> walk(binder);
  while (std::optional<sarvik_ast::Variable> v = walk.next()) out.push_back(variable_symbol(*v));
  return out;
}

ConversionResult<ast::Pattern> pattern_from_cvexpr(const AnalysisExpr& node) { return cb::pattern_of(node); }

ConversionResult<ComprehensionFold> fold_comprehension_conditions(std::span<const AnalysisCondition> conditions,
                                                                  ComprehensionFold state) {
  for (const AnalysisCondition& c : conditions) {
    if (const auto* b = std::get_if<cb::sc::BelongTo<cb::A>>(&c.v)) {
      ast::LExpr set = CORVANE_TRY(cb::conv(b->set));
      state = cb::extend(std::move(state), b->element, std::move(set));
    } else if (const auto* l = std::get_if<cb::sc::Let<cb::A>>(&c.v)) {
      ast::LExpr value = CORVANE_TRY(cb::conv(l->rhs));
      std::vector<ast::LExpr> one;
      one.push_back(std::move(value));
      state = cb::extend(std::move(state), l->lhs, ast::LExpr(ast::Expr::make(cb::n::List{std::move(one), {}})));
    } else {
      ast::LExpr predicate = CORVANE_TRY(cb::conv(std::get<cb::sc::SuchThat<cb::A>>(c.v).condition));
      ast::LExpr source(
          ast::Expr::make(cb::n::Filter{cb::lambda_over(state.names, predicate), std::move(state.source), {}}));
      state.source = std::move(source);
    }
  }
  return state;
}

ConversionResult<ComprehensionGenerator> comprehension_split_conditions(
    std::span<const AnalysisCondition> conditions) {
  if (conditions.empty()) {
    return corvane::err(SarvikConversionError::unexpected_term("at least one condition", "empty conditions"));
  }
  const auto* first = std::get_if<cb::sc::BelongTo<cb::A>>(&conditions[0].v);
  if (first == nullptr) {
    return corvane::err(
        SarvikConversionError::unexpected_term("first condition to be BelongTo", ast::debug(conditions[0])));
  }
  ast::LExpr set = CORVANE_TRY(cb::conv(first->set));
  ComprehensionFold start{binder_names(first->element), std::move(set)};
  ComprehensionFold folded = CORVANE_TRY(fold_comprehension_conditions(conditions.subspan(1), std::move(start)));
  ast::LPattern pattern = cb::closed_pattern(folded.names);
  return ComprehensionGenerator{std::move(folded.names), std::move(pattern), std::move(folded.source)};
}

ConversionResult<ast::LExpr> comprehension_to_expression(const AnalysisExpr& term,
                                                         std::span<const AnalysisCondition> conditions) {
  ComprehensionGenerator generator = CORVANE_TRY(comprehension_split_conditions(conditions));
  ast::LExpr body = CORVANE_TRY(cb::conv(term));
  ast::LExpr func(ast::Expr::make(cb::n::Lam{std::move(generator.pattern), std::nullopt,
                                         ast::abstract_fvars(body, 0, cb::distinct(generator.names)), {}}));
  return ast::LExpr(ast::Expr::make(cb::n::Map{std::move(func), std::move(generator.source), {}}));
}

}  // namespace corvane::sarvik_conversion
