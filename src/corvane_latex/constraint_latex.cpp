// Constraint rendering.
#include "corvane_latex/constraint_latex.h"

#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "corvane_ast/escape_latex_text.h"
#include "corvane_latex/domain_term.h"
#include "corvane_latex/latex_concat.h"
#include "corvane_latex/membership.h"
#include "corvane_latex/render_expr.h"
#include "corvane_model/constraint_normalize.h"
#include "corvane_sarvik/ast/comprehension.h"
#include "corvane_sarvik/ast/egraph_simplifier.h"
#include "corvane_sarvik/ast/type_table.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/typing_depth.h"
#include "support/deep_stack.h"

namespace corvane::latex {
namespace constraint_latex_detail {

using B = sarvik_ast::LaTeXUniverse;
using L = ast::LaTeX;
using sarvik_ast::ConversionEnv;
namespace n = ast::node;
namespace cond = sarvik_ast::cond;

// Turns a constraint into LaTeX after normalising its body, which decides between two paths: a
// simple body becomes one comparison, anything else goes to the family path. The family path
// renders the comparison under an environment that binds the lambda's pattern, and separately
// turns the domain into membership conditions. Those conditions get declared index sets where the
// domain's type supplies them, then pass through two optional simplifier steps before being
// rendered. The types recorded while the conditions are built feed the simplifier, so building
// must come first. The notebook entry point wraps this in a display with the escaped name and
// supplies the deep stack that the recursive rendering runs on.
L operator_node(ast::ComparisonOp op) {
  switch (op) {
    case ast::ComparisonOp::Eql:
      return L::text("=");
    case ast::ComparisonOp::Neq:
      return L::neq();
    case ast::ComparisonOp::Leq:
      return L::leq();
    case ast::ComparisonOp::Geq:
      return L::geq();
    case ast::ComparisonOp::Lt:
      return ast::latex::Raw{"<"};
    case ast::ComparisonOp::Gt:
      return ast::latex::Raw{">"};
  }
  throw InternalError("comparison operator out of range");
}

L side(const ast::LExpr& e, const ConversionEnv& env) {
  return render_expr_latex_optimized(optimize_membership_with_rules(env, e), env, 0);
}

// Both sides share one environment, so for a family it must already bind the pattern's variables.
// Each side has its memberships rewritten before it is rendered.
L comparison_node(const ast::LExpr& left, ast::ComparisonOp op, const ast::LExpr& right, const ConversionEnv& env) {
  return cat(side(left, env), operator_node(op), side(right, env));
}

// The set one position of a refined domain ranges over, from its declared
// type: a category's labels, or a natural range's bound.
std::optional<LExprB> index_set_term(const ast::Type& t) {
  // Category labels become a label-iteration call on the category's name, while a natural range is
  // represented by its upper bound alone: a range bounded by N yields the term N. Other types give
  // nullopt, which makes the caller abandon the whole refinement.
  if (const auto* label = t.dyn<ast::ty::CategoryLabel>()) {
    return LExprB::make(sarvik_ast::expr::Call<B>{
        sarvik_ast::MathPrimOp::IterCategoryLabels,
        {LExprB::make(sarvik_ast::expr::Str{std::string(label->name.inner.str())})}});
  }
  if (const auto* range = t.dyn<ast::ty::RangeNat>()) return expr_to_domain_term(range->upper_bound.inner);
  return std::nullopt;
}

// The index-set terms of a keys or indices domain whose operand's type
// declares them; none when the domain is not refined.
std::optional<std::vector<LExprB>> refined_index_sets(const ast::Expr& domain) {
  // Terms are gathered in key or axis order, because refine pairs them with tuple elements by
  // position. Returning nullopt midway discards the terms already gathered, so a domain is refined
  // for all its positions or for none.
  std::vector<LExprB> terms;
  if (domain.kind() == ast::ExprKind::DictOp) {
    const auto& op = domain.as<n::DictOp>();
    if (op.op.inner != ast::DictOpKind::Keys) return std::nullopt;
    const auto* dict = typing::type_of(op.dict).dyn<ast::ty::TotalDict>();
    if (!dict) return std::nullopt;
    const ast::Type& key = dict->key.inner;
    // A tuple key gives one term per component: a key of a category label and a range up to N
    // yields two terms, the label iteration and N.
    if (const auto* tuple = key.dyn<ast::ty::Tuple>()) {
      for (const ast::LType& c : tuple->components) {
        auto term = index_set_term(c.inner);
        if (!term) return std::nullopt;
        terms.push_back(std::move(*term));
      }
      return terms;
    }
    // A key declared as an element of a set takes that set as its range. A conversion to a set is
    // looked through first, and if its operand is a tuple, the tuple's components become separate
    // sets, one per position; otherwise the operand itself is the single set.
    if (const auto* of = key.dyn<ast::ty::ElementOf>()) {
      const ast::Expr& set = of->set.inner;
      if (set.kind() == ast::ExprKind::ToSet) {
        const ast::Expr& inner = set.as<n::ToSet>().operand.inner;
        if (inner.kind() == ast::ExprKind::Tuple) {
          for (const ast::LExpr& c : inner.as<n::Tuple>().components) terms.push_back(expr_to_domain_term(c.inner));
          return terms;
        }
        terms.push_back(expr_to_domain_term(inner));
        return terms;
      }
      terms.push_back(expr_to_domain_term(set));
      return terms;
    }
    auto term = index_set_term(key);
    if (!term) return std::nullopt;
    terms.push_back(std::move(*term));
    return terms;
  }
  if (domain.kind() == ast::ExprKind::Indices) {
    const ast::Type& t = typing::type_of(domain.as<n::Indices>().array);
    // The shape pointer aims into the array's type and stays null for types that are neither
    // tensor nor jagged, which end the refinement here.
    const std::vector<ast::DimensionSpec>* shape = nullptr;
    if (const auto* tensor = t.dyn<ast::ty::Tensor>()) shape = &tensor->spec.shape;
    if (const auto* jagged = t.dyn<ast::ty::Jagged>()) shape = &jagged->spec.shape;
    if (!shape) return std::nullopt;
    for (const ast::DimensionSpec& d : *shape) {
      // An inferred dimension declares no index set, so a single one leaves the whole array
      // unrefined.
      if (d.is_inferred()) return std::nullopt;
      auto term = index_set_term(d.type.inner);
      if (!term) return std::nullopt;
      terms.push_back(std::move(*term));
    }
    return terms;
  }
  return std::nullopt;
}

// Each membership ranges over the declared index sets: split per component
// of a tuple element (each General), else given the one set (or the tuple
// of all) and keeping its kind.
std::vector<LConditionB> refine(std::vector<LConditionB> conditions, const std::vector<LExprB>& sets) {
  std::vector<LConditionB> out;
  for (LConditionB& c : conditions) {
    // Conditions other than memberships pass through unchanged, and the output keeps the input's
    // order.
    auto* in = std::get_if<cond::BelongTo<B>>(&c.v);
    if (!in) {
      out.push_back(std::move(c));
      continue;
    }
    const auto* tuple = in->element.get_if<sarvik_ast::expr::Tuple<B>>();
    // With element (i, j) and sets A, B this emits i in A, then j in B. The sizes must match,
    // since items and sets are read with the same index.
    if (tuple && tuple->items.size() == sets.size()) {
      for (std::size_t k = 0; k < sets.size(); ++k) {
        out.push_back(LConditionB{cond::BelongTo<B>{tuple->items[k], sets[k], ast::SetKind::General}});
      }
      continue;
    }
    // Reached when the element is not a tuple or its length differs: a lone variable over sets A,
    // B is written as belonging to the tuple (A, B), and over one set A as belonging to A itself.
    LExprB set = sets.size() == 1 ? sets[0] : LExprB::make(sarvik_ast::expr::Tuple<B>{sets});
    out.push_back(LConditionB{cond::BelongTo<B>{std::move(in->element), std::move(set), in->ext}});
  }
  return out;
}

// A single variable by its name; a tuple parenthesised, a nested tuple
// shown as "...".
L bound_variables(const sarvik_ast::SetPattern& p, const ConversionEnv& env) {
  // A pattern such as (i, (j, k)) comes out as "(i,...)": only the outer level is listed, and a
  // one-item tuple still gets its parentheses.
  if (const auto* v = std::get_if<sarvik_ast::Variable>(&p.v)) return latex_name_lookup(*v, env);
  std::vector<L> items;
  for (const sarvik_ast::SetPattern& item : std::get<std::vector<sarvik_ast::SetPattern>>(p.v)) {
    if (const auto* v = std::get_if<sarvik_ast::Variable>(&item.v)) {
      items.push_back(latex_name_lookup(*v, env));
    } else {
      items.push_back(ast::latex::Raw{"..."});
    }
  }
  return L::parenthesized(joined(std::move(items), ast::latex::Raw{","}));
}

L family_latex(const model::ComparisonFamily& f, const ConversionEnv& env) {
  // Membership conversion records types here through the pointer it is given below, so the table
  // must outlive that call and be read after it.
  sarvik_ast::CVExprTypeTable<B> table;
  model::FamilyComparisonParts parts = model::Constraint::comparison(f.body);
  // The comparison needs the pattern's variables bound, while the conditions further down use the
  // outer environment returned by bind_set_pattern. The two are not interchangeable.
  ConversionEnv body_env = env.bind_pattern(parts.pattern.inner);
  L comparison = comparison_node(parts.comparison.lhs, parts.comparison.op.inner, parts.comparison.rhs, body_env);

  sarvik_ast::BoundSetPattern bound = sarvik_ast::bind_set_pattern(env, parts.pattern.inner);
  // This is a reference into bound, which therefore has to stay alive until the conditions are
  // rendered.
  const ConversionEnv& domain_env = bound.outer;
  const ast::Expr& domain = f.domain.expr().inner;
  std::vector<LConditionB> conditions =
      sarvik_ast::membership_conditions<B>(domain, bound.pattern, domain_env, &table);
  sarvik_ast::Comprehension<B> comprehension{sarvik_ast::set_pattern_to_cvexpr<B>(bound.pattern), {}};
  // The declared sets replace the ones found in the domain expression when every position could be
  // resolved; otherwise the original conditions go on untouched.
  if (auto sets = refined_index_sets(domain)) {
    comprehension.conditions = refine(std::move(conditions), *sets);
  } else {
    comprehension.conditions = std::move(conditions);
  }
  const sarvik_ast::EgraphSimplifier& simplifier = sarvik_ast::egraph_simplifier();
  // Facts come from the table's entries, so this line has to follow membership_conditions.
  sarvik_ast::TypeFacts<B> facts(table.entries());
  if (auto optimised = simplifier.optimize_sets(comprehension, facts)) comprehension = std::move(*optimised);
  // This step works on the result of the set optimisation if there was one, and on the earlier
  // form if not. An empty result from either step leaves the comprehension as it stood.
  if (auto simplified = simplifier.simplify_comprehension(comprehension, facts)) {
    comprehension = std::move(*simplified);
  }

  // Only the comprehension's conditions are printed. The variables after the quantifier come from
  // the bound pattern, so simplification does not change how they are listed.
  std::vector<L> rendered;
  for (const LConditionB& c : comprehension.conditions) rendered.push_back(render_condition_latex(c, domain_env));
  return cat(std::move(comparison), L::quad(), L::forall(), bound_variables(bound.pattern, domain_env),
             L::thick_space(), L::command_with_text("text", "s.t."), L::thick_space(),
             joined(std::move(rendered), ast::latex::Raw{","}));
}

}  // namespace constraint_latex_detail

ast::LaTeX render_constraint_latex(const model::Constraint& c, sarvik_ast::ConversionEnv env) {
  using namespace constraint_latex_detail;
  // The choice of path rests on the normalised body, not on the form the constraint was given in.
  // The normalised value is kept in a local because the pointers taken below refer into it.
  model::NormalizedConstraint normal = model::Constraint::normalize(c.body);
  if (const auto* s = normal.simple()) {
    return comparison_node(s->left, model::comparison_op_of(s->sense.inner), s->right, env);
  }
  return family_latex(*normal.family(), env);
}

std::string render_constraint_repr_latex(const model::Constraint& c, const sarvik_ast::LaTeXNameTable& names) {
  using namespace constraint_latex_detail;
  // The deeper of the two expressions sets the depth, with 4 levels of margin: depths 10 and 7
  // give 14. For a family the two are the domain and the lambda.
  auto depth = [&] {
    if (const auto* s = c.body.simple()) {
      return std::max(typing::typing_nesting_depth(s->left), typing::typing_nesting_depth(s->right)) + 4;
    }
    const auto* f = c.body.family();
    return std::max(typing::typing_nesting_depth(f->domain.expr()), typing::typing_nesting_depth(f->body.function().expr())) + 4;
  };
  return run_with_deep_stack(depth, 4 * typing::typing_stack_bytes_per_level(), [&] {
    ConversionEnv env = ConversionEnv::with_names(names);
    // The name is escaped before it is wrapped as raw LaTeX, so its special characters do not act
    // as markup.
    L name = L::command("text", ast::latex::Raw{ast::escape_latex_text(c.name)});
    L display = ast::latex::DisplayMath{
        std::make_shared<const L>(cat(std::move(name), L::colon(), L::quad(), render_constraint_latex(c, env)))};
    return display.to_string();
  });
}

}  // namespace corvane::latex
