// Set-building expressions as comprehensions, the membership conditions of
// set expressions, and the binding of their lambda patterns.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "corvane_ast/free_vars.h"
#include "corvane_sarvik/ast/comprehension.h"
#include "corvane_sarvik/ast/comprehension_facts.h"
#include "corvane_sarvik/ast/egraph_simplifier.h"
#include "corvane_sarvik/ast/expr_to_cvexpr.h"
#include "support/internal_error.h"

namespace corvane::sarvik_ast {
namespace set_comprehension_detail {

// Rewrites a set-building expression as a comprehension, a term plus an ordered list of
// conditions. set_expression_to_comprehension calls build for the outermost node; build binds the
// lambda's pattern, takes the operand's conditions from membership_conditions, which recurses
// through nested sets, and converts the body into the term or a further condition. A binding
// yields two environments: outer for the operand, where the pattern is not in scope, and inner for
// the body. The finished comprehension is then offered to the engine for optimisation. The type
// table, which may be null, is passed along through the whole recursion.
constexpr bool kLaTeXNames = true;

// The pointer borrows from the expression and is null when the function is not written as a
// lambda. Callers must test it: membership_conditions then falls back to one plain condition, and
// build gives up.
const ast::node::Lam* lambda_of(const ast::LExpr& f) {
  return f.inner.kind() == ast::ExprKind::Lam ? &f.inner.as<ast::node::Lam>() : nullptr;
}

// Variables made later in env under a name of e's free variables get later
// suffixes: one step per occurrence, each drawing the nonce its variable
// would have.
void reserve_free_names(const ast::Expr& e, ConversionEnv& env) {
  ast::for_each_free_var(e, [&](Symbol name) { env.reserve_variable(name); });
}

// In the LaTeX universe, custom LaTeX on node, the set expression itself and not the lambda, names
// a single variable that is bound in place of the lambda's pattern. In other cases the pattern's
// own names are bound.
template <class X>
BoundSetPattern bind_lambda(const ast::Expr& node, const ast::node::Lam& lam, const ConversionEnv& env,
                            bool named_by_latex) {
  if constexpr (std::is_same_v<X, LaTeXUniverse>) {
    if (named_by_latex) {
      if (auto name = custom_latex_symbol(node)) {
        // A name from custom LaTeX is LaTeX already: it is never escaped.
        ConversionEnv named = env;
        // The mark goes on a copy because env is const; bind_named_variable copies that again into
        // outer and inner, so both carry it.
        named.mark_raw_name(*name);
        return bind_named_variable(named, *name);
      }
    }
  }
  return bind_set_pattern(env, lam.pattern.inner);
}

// Only LaTeX output needs to know the kind of set behind a membership; the analysis universe
// stores an empty marker.
template <class X>
typename X::BelongTo belong_ext(const ConversionEnv& env, const CVExpr<X>& converted_set, const ast::Expr& set) {
  if constexpr (std::is_same_v<X, LaTeXUniverse>) {
    return set_kind_of_converted<X>(env, converted_set, set);
  } else {
    (void)env, (void)converted_set, (void)set;
    return NoExt{};
  }
}

// Integers and floats both become a double Scalar, so the integer 3 is stored as 3.0. The last
// branch takes whatever is neither a number nor a string as a Bool.
template <class X>
CVExpr<X> literal_set(const ast::Literal& l) {
  return std::visit(
      [](const auto& x) -> CVExpr<X> {
        using L = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<L, ast::lit::Integer>) {
          return CVExpr<X>::make(expr::Scalar{static_cast<double>(x.value.inner)});
        } else if constexpr (std::is_same_v<L, ast::lit::Float>) {
          return CVExpr<X>::make(expr::Scalar{x.value.inner});
        } else if constexpr (std::is_same_v<L, ast::lit::String>) {
          return CVExpr<X>::make(expr::Str{x.value.inner});
        } else {
          return CVExpr<X>::make(expr::Bool{x.value.inner});
        }
      },
      l.v);
}

template <class X>
void append(std::vector<Condition<X>>& to, std::vector<Condition<X>> more) {
  for (Condition<X>& c : more) to.push_back(std::move(c));
}

}  // namespace set_comprehension_detail


// Looks variables up at level 0, so env must be the scope that was just opened for this very
// pattern. Nested tuples share that scope: for (a, (b, c)) all three names are found at level 0 by
// their offsets, and only the result is nested.
SetPattern set_pattern_from(const ast::Pattern& pattern, const ConversionEnv& env) {
  if (const auto* b = std::get_if<ast::pat::BVar>(&pattern.v)) {
    std::optional<Variable> v = env.lookup(ast::BoundVar{0, b->var_offset});
    if (!v) throw InternalError("a pattern variable missing from the scope just entered");
    return SetPattern{*v};
  }
  if (const auto* f = std::get_if<ast::pat::FVar>(&pattern.v)) return SetPattern{Variable{f->var, 0, Nonce{0}}};
  std::vector<SetPattern> parts;
  for (const ast::LPattern& sub : std::get<ast::pat::Tuple>(pattern.v).patterns) {
    parts.push_back(set_pattern_from(sub.inner, env));
  }
  return SetPattern{std::move(parts)};
}

// Returns the pattern with the two environments its users need. If the pattern binds x and the
// operand contains another binder named x, the operand is converted under outer, where x is
// already drawn, so its variable gets a later suffix.
BoundSetPattern bind_set_pattern(const ConversionEnv& env, const ast::Pattern& pattern) {
  ConversionEnv outer = env;
  ConversionEnv inner = env.bind_pattern(pattern);
  // Reserve the pattern's names in outer, in offset order, so that its
  // later variables of those names come after the pattern's.
  for (const Variable& v : inner.innermost_scope()) (void)outer.fresh_variable(v.name);
  // Must be read before the return below moves inner away.
  SetPattern q = set_pattern_from(pattern, inner);
  return BoundSetPattern{std::move(q), std::move(outer), std::move(inner)};
}

// The same split for one given name. outer and inner start as equal copies and draw the name once
// each, so they agree on how often it has been used, but only inner has the variable in scope.
BoundSetPattern bind_named_variable(const ConversionEnv& env, Symbol name) {
  ConversionEnv outer = env;
  ConversionEnv inner = env;
  Variable v = inner.fresh_variable(name);
  inner = inner.bind_variables({v});
  (void)outer.fresh_variable(name);
  return BoundSetPattern{SetPattern{v}, std::move(outer), std::move(inner)};
}

// Draws from the caller's env, which is changed, so names drawn from it afterwards follow these. A
// leaf that is not a plain variable makes std::get throw.
std::vector<SetPattern> bind_pattern_names(std::size_t count, std::size_t first, std::span<const Symbol> names,
                                           ConversionEnv& env) {
  std::vector<SetPattern> out;
  for (const BinderTree& leaf : env.fresh_index_variables(count, first, names)) {
    out.push_back(SetPattern{std::get<Variable>(leaf.v)});
  }
  return out;
}

std::vector<SetPattern> bind_pattern_names_with_latex(std::span<const ast::LExpr> nodes, std::size_t first,
                                                      std::span<const Symbol> names, ConversionEnv& env) {
  static const Symbol kIndex = Symbol::intern("i");
  std::vector<SetPattern> out;
  for (std::size_t j = 0; j < nodes.size(); ++j) {
    std::optional<Symbol> custom = custom_latex_symbol(nodes[j].inner);
    // A name from custom LaTeX is LaTeX already: it is never escaped.
    if (custom) env.mark_raw_name(*custom);
    // A custom name still uses up its position. With names a, b, c, first 0 and custom LaTeX on
    // the second node only, the result is a, the custom name, c; a fourth node is past the end of
    // names and gets i.
    std::size_t p = first + j;
    Symbol name = custom ? *custom : (p < names.size() ? names[p] : kIndex);
    out.push_back(SetPattern{env.fresh_variable(name)});
  }
  return out;
}

// The Ext test has to come first, since such an expression has no extension for node_extension to
// return.
std::optional<Symbol> custom_latex_symbol(const ast::Expr& e) {
  if (e.kind() == ast::ExprKind::Ext) return std::nullopt;
  const auto& custom = ast::extension_metadata(ast::node_extension(e)).custom_latex();
  if (!custom) return std::nullopt;
  return Symbol::intern(custom->to_string());
}

// Recurses through convert_exprs_with_env for tuples, so the nesting of the pattern is kept.
template <class X>
CVExpr<X> set_pattern_to_cvexpr(const SetPattern& p) {
  if (const auto* v = std::get_if<Variable>(&p.v)) return CVExpr<X>::make(expr::Var{*v});
  return CVExpr<X>::make(expr::Tuple<X>{convert_exprs_with_env<X>(std::get<std::vector<SetPattern>>(p.v))});
}

template <class X>
std::vector<CVExpr<X>> convert_exprs_with_env(std::span<const SetPattern> patterns) {
  std::vector<CVExpr<X>> out;
  out.reserve(patterns.size());
  for (const SetPattern& p : patterns) out.push_back(set_pattern_to_cvexpr<X>(p));
  return out;
}

// Returns the conditions that say pattern is an element of set, unfolding nested set expressions
// where it can. An operand's conditions come before those made from the lambda's body, because the
// body refers to variables the operand's conditions introduce.
template <class X>
std::vector<Condition<X>> membership_conditions(const ast::Expr& set, SetPattern pattern, const ConversionEnv& env,
                                                CVExprTypeTable<X>* table) {
  namespace n = ast::node;
  using namespace set_comprehension_detail;
  // The fallback: a single membership with the set converted whole. It reads pattern by reference,
  // so it may be called only before pattern is moved from.
  auto plain = [&]() {
    CVExpr<X> converted = expression_to_cvexpr<X>(set, env, table);
    // Computed here because the return statement moves converted away.
    typename X::BelongTo ext = belong_ext<X>(env, converted, set);
    return std::vector<Condition<X>>{
        Condition<X>{cond::BelongTo<X>{set_pattern_to_cvexpr<X>(pattern), std::move(converted), std::move(ext)}}};
  };
  switch (set.kind()) {
    case ast::ExprKind::Tuple: {
      const auto& components = set.as<n::Tuple>().components;
      auto* parts = std::get_if<std::vector<SetPattern>>(&pattern.v);
      // A product splits only against a tuple pattern of equal length: (i, j) in (A, B) becomes i
      // in A, j in B. A single variable keeps the product whole, and two empty tuples give no
      // conditions.
      if (parts == nullptr || parts->size() != components.size()) return plain();
      std::vector<Condition<X>> out;
      for (std::size_t k = 0; k < components.size(); ++k) {
        append(out, membership_conditions<X>(components[k].inner, std::move((*parts)[k]), env, table));
      }
      return out;
    }
    case ast::ExprKind::Map: {
      const auto& m = set.as<n::Map>();
      const n::Lam* lam = lambda_of(m.func);
      if (lam == nullptr) return plain();
      BoundSetPattern b = bind_lambda<X>(set, *lam, env, kLaTeXNames);
      std::vector<Condition<X>> out = membership_conditions<X>(m.arg.inner, b.pattern, b.outer, table);
      CVExpr<X> body = expression_to_cvexpr<X>(lam->body.inner, b.inner, table);
      // For y in the map of x -> x + 1 over S, the result is x in S, then y := x + 1.
      out.push_back(Condition<X>{cond::Let<X>{set_pattern_to_cvexpr<X>(pattern), std::move(body)}});
      return out;
    }
    case ast::ExprKind::Filter: {
      const auto& f = set.as<n::Filter>();
      const n::Lam* lam = lambda_of(f.predicate);
      if (lam == nullptr) return plain();
      BoundSetPattern b = bind_lambda<X>(set, *lam, env, kLaTeXNames);
      std::vector<Condition<X>> out = membership_conditions<X>(f.operand.inner, b.pattern, b.outer, table);
      out.push_back(Condition<X>{cond::SuchThat<X>{expression_to_cvexpr<X>(lam->body.inner, b.inner, table)}});
      // The lambda's pattern and the requested one are separate variables and must be tied
      // together: y in the filter of S by P gives x in S, P(x), y := x.
      out.push_back(Condition<X>{cond::Let<X>{set_pattern_to_cvexpr<X>(pattern), set_pattern_to_cvexpr<X>(b.pattern)}});
      return out;
    }
    case ast::ExprKind::FlatMap: {
      const auto& f = set.as<n::FlatMap>();
      const n::Lam* lam = lambda_of(f.func);
      if (lam == nullptr) return plain();
      BoundSetPattern b = bind_lambda<X>(set, *lam, env, kLaTeXNames);
      std::vector<Condition<X>> out = membership_conditions<X>(f.arg.inner, b.pattern, b.outer, table);
      // The body is itself a set, so the requested pattern is passed down into it: y in the flat
      // map of x -> T(x) over S gives x in S, then the conditions for y in T(x).
      append(out, membership_conditions<X>(lam->body.inner, std::move(pattern), b.inner, table));
      return out;
    }
    case ast::ExprKind::ToSet:
      return membership_conditions<X>(set.as<n::ToSet>().operand.inner, std::move(pattern), env, table);
    case ast::ExprKind::Literal: {
      // Converted on the spot: nothing enters the type table.
      CVExpr<X> converted = literal_set<X>(set.as<n::Literal>().literal.inner);
      typename X::BelongTo ext = belong_ext<X>(env, converted, set);
      return {Condition<X>{cond::BelongTo<X>{set_pattern_to_cvexpr<X>(pattern), std::move(converted), std::move(ext)}}};
    }
    default:
      return plain();
  }
}

namespace set_comprehension_detail {

// Handles the outermost node, where the term can be chosen freely, so no Let is needed to tie it
// to a given pattern. Returns nullopt for a kind it does not unfold or a function that is not a
// lambda.
template <class X>
std::optional<Comprehension<X>> build(const ast::Expr& e, const ConversionEnv& env, CVExprTypeTable<X>* table) {
  namespace n = ast::node;
  switch (e.kind()) {
    case ast::ExprKind::Tuple: {
      const auto& components = e.as<n::Tuple>().components;
      ConversionEnv scope = env;
      std::vector<SetPattern> vars;
      if constexpr (std::is_same_v<X, LaTeXUniverse>) {
        vars = bind_pattern_names_with_latex(components, 0, index_variable_names(), scope);
      } else {
        vars = bind_pattern_names(components.size(), 0, index_variable_names(), scope);
      }
      // Built before the next statement moves vars. There is one variable per component, so
      // membership_conditions takes its splitting branch.
      CVExpr<X> term = CVExpr<X>::make(expr::Tuple<X>{convert_exprs_with_env<X>(vars)});
      std::vector<Condition<X>> conditions = membership_conditions<X>(e, SetPattern{std::move(vars)}, scope, table);
      return Comprehension<X>{std::move(term), std::move(conditions)};
    }
    case ast::ExprKind::Map: {
      const auto& m = e.as<n::Map>();
      const n::Lam* lam = lambda_of(m.func);
      if (lam == nullptr) return std::nullopt;
      BoundSetPattern b = bind_lambda<X>(e, *lam, env, kLaTeXNames);
      std::vector<Condition<X>> conditions = membership_conditions<X>(m.arg.inner, b.pattern, b.outer, table);
      // Done after the operand's conditions, which use outer, so it affects only variables made
      // while converting the body.
      reserve_free_names(lam->body.inner, b.inner);
      CVExpr<X> term = expression_to_cvexpr<X>(lam->body.inner, b.inner, table);
      return Comprehension<X>{std::move(term), std::move(conditions)};
    }
    case ast::ExprKind::Filter: {
      const auto& f = e.as<n::Filter>();
      const n::Lam* lam = lambda_of(f.predicate);
      if (lam == nullptr) return std::nullopt;
      // A filter always binds its lambda's own pattern.
      BoundSetPattern b = bind_set_pattern(env, lam->pattern.inner);
      std::vector<Condition<X>> conditions = membership_conditions<X>(f.operand.inner, b.pattern, b.outer, table);
      conditions.push_back(Condition<X>{cond::SuchThat<X>{expression_to_cvexpr<X>(lam->body.inner, b.inner, table)}});
      return Comprehension<X>{set_pattern_to_cvexpr<X>(b.pattern), std::move(conditions)};
    }
    case ast::ExprKind::FlatMap: {
      const auto& f = e.as<n::FlatMap>();
      const n::Lam* lam = lambda_of(f.func);
      if (lam == nullptr) return std::nullopt;
      BoundSetPattern b = bind_lambda<X>(e, *lam, env, kLaTeXNames);
      std::vector<Condition<X>> conditions = membership_conditions<X>(f.arg.inner, b.pattern, b.outer, table);
      reserve_free_names(lam->body.inner, b.inner);
      static const Symbol kElement = Symbol::intern("x");
      // Drawn from inner after the reservation, so an x that the pattern binds or that is free in
      // the body keeps its earlier suffix and the new element variable stays distinct.
      auto [scope, x] = b.inner.with_fresh_variable(kElement);
      append(conditions, membership_conditions<X>(lam->body.inner, SetPattern{x}, scope, table));
      return Comprehension<X>{CVExpr<X>::make(expr::Var{x}), std::move(conditions)};
    }
    case ast::ExprKind::ToSet:
      // Goes through the public entry, so the operand may be optimised by itself before the caller
      // looks at the result. An operand that cannot be unfolded gives nullopt here too.
      return set_expression_to_comprehension<X>(e.as<n::ToSet>().operand.inner, env, table);
    default:
      return std::nullopt;
  }
}

}  // namespace set_comprehension_detail

template <class X>
std::optional<Comprehension<X>> set_expression_to_comprehension(const ast::Expr& e, const ConversionEnv& env,
                                                                CVExprTypeTable<X>* table) {
  std::optional<Comprehension<X>> built = set_comprehension_detail::build<X>(e, env, table);
  if (!built) return std::nullopt;
  // The engine's set optimisation, with the facts recorded so far about
  // the comprehension's own nodes; when it declines, the comprehension as
  // built.
  const EgraphSimplifier& simplifier = egraph_simplifier();
  // Tested before the deferred check, so a comprehension the engine would not touch converts
  // without throwing NotAlone.
  if (!simplifier.may_optimize_sets(*built)) return built;
  // A conversion that records nothing cannot hand the optimisation the
  // facts it would read (expression_to_cvexpr_alone).
  if (table != nullptr && table->deferred() != nullptr) throw NotAlone{};
  // Stays empty without a table, and the optimisation then runs with no facts. Declared out here
  // so the entries outlive the call that reads them.
  std::vector<TypeTableEntry<X>> own;
  if (table != nullptr) own = comprehension_facts(*built, *table);
  if (auto optimised = simplifier.optimize_sets(*built, TypeFacts<X>(own))) return optimised;
  return built;
}

// The template bodies live in this source file, so other files can link only against the universes
// instantiated here; a new universe needs its own line below.
#define CORVANE_SARVIK_SETS_INSTANTIATE(X)                                                                   \
  template CVExpr<X> set_pattern_to_cvexpr<X>(const SetPattern&);                                           \
  template std::vector<CVExpr<X>> convert_exprs_with_env<X>(std::span<const SetPattern>);                   \
  template std::vector<Condition<X>> membership_conditions<X>(const ast::Expr&, SetPattern,                 \
                                                              const ConversionEnv&, CVExprTypeTable<X>*);   \
  template std::optional<Comprehension<X>> set_expression_to_comprehension<X>(                              \
      const ast::Expr&, const ConversionEnv&, CVExprTypeTable<X>*);
CORVANE_SARVIK_SETS_INSTANTIATE(AnalysisUniverse)
CORVANE_SARVIK_SETS_INSTANTIATE(LaTeXUniverse)
#undef CORVANE_SARVIK_SETS_INSTANTIATE

}  // namespace corvane::sarvik_ast
