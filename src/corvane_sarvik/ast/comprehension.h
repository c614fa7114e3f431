// Set-building expressions as comprehensions: a term and the ordered
// conditions (Let, BelongTo, SuchThat) whose bindings generate it. While
// an expression is converted, every map, filter, flat_map and set(...)
// node and the operand of every numeric fold is offered to
// set_expression_to_comprehension; membership_conditions states that a
// pattern ranges over a set expression, taking apart sets built from
// other sets.
#pragma once

#include <optional>
#include <span>
#include <tuple>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_sarvik/ast/conversion_env.h"
#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/ast/type_table.h"

namespace corvane::sarvik_ast {

template <class X>
struct Comprehension {
  CVExpr<X> term;
  std::vector<Condition<X>> conditions;
  friend bool operator==(const Comprehension&, const Comprehension&) = default;
};

// A binding pattern of named variables: one variable, or a tuple.
struct SetPattern {
  std::variant<Variable, std::vector<SetPattern>> v;
};

struct BoundSetPattern {
  SetPattern pattern;
  ConversionEnv outer;  // for the set and the rest of the comprehension
  ConversionEnv inner;  // for the lambda body
};

// The lambda pattern bound on a copy of env (inner); outer reserves the
// pattern's names so that later variables of those names come after them.
BoundSetPattern bind_set_pattern(const ConversionEnv& env, const ast::Pattern& pattern);
// One fresh variable of `name` in a scope of its own, in the same shape.
BoundSetPattern bind_named_variable(const ConversionEnv& env, Symbol name);
// The pattern's variables as bound in env's innermost scope.
SetPattern set_pattern_from(const ast::Pattern& pattern, const ConversionEnv& env);

// One single-variable pattern per node, named by position from `names`
// ("i" past its end), bound in env.
std::vector<SetPattern> bind_pattern_names(std::size_t count, std::size_t first, std::span<const Symbol> names,
                                           ConversionEnv& env);
// The same, but a node with custom LaTeX is named by that LaTeX's text,
// which is written as given.
std::vector<SetPattern> bind_pattern_names_with_latex(std::span<const ast::LExpr> nodes, std::size_t first,
                                                      std::span<const Symbol> names, ConversionEnv& env);
// The interned text of the node's custom LaTeX, if any.
std::optional<Symbol> custom_latex_symbol(const ast::Expr& e);

template <class X>
CVExpr<X> set_pattern_to_cvexpr(const SetPattern& p);
template <class X>
std::vector<CVExpr<X>> convert_exprs_with_env(std::span<const SetPattern> patterns);

template <class X>
std::vector<Condition<X>> membership_conditions(const ast::Expr& set, SetPattern pattern, const ConversionEnv& env,
                                                CVExprTypeTable<X>* table);

template <class X>
std::optional<Comprehension<X>> set_expression_to_comprehension(const ast::Expr& e, const ConversionEnv& env,
                                                                CVExprTypeTable<X>* table);

}  // namespace corvane::sarvik_ast
