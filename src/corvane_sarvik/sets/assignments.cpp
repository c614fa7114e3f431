// The scan for assignment conditions.
#include "corvane_sarvik/sets/assignments.h"

#include <variant>
#include <vector>

#include <absl/container/flat_hash_set.h>

#include "corvane_sarvik/ast/node_children.h"

namespace corvane::sarvik_sets {

template <class X>
bool holds_assignment(const sarvik_ast::Comprehension<X>& c) {
  using E = sarvik_ast::CVExpr<X>;
  using T = sarvik_ast::CVType<X>;
  auto is_let = [](const sarvik_ast::Condition<X>& condition) {
    return std::holds_alternative<sarvik_ast::cond::Let<X>>(condition.v);
  };
  std::vector<std::variant<const E*, const T*>> stack;
  auto on_expr = [&](const E& x) { stack.emplace_back(&x); };
  auto on_type = [&](const T& t) { stack.emplace_back(&t); };
  // The comprehension as a node of its own, walked like the ones below it.
  const E whole = E::make(sarvik_ast::expr::SetComprehension<X>{c.term, c.conditions});
  on_expr(whole);
  absl::flat_hash_set<const void*> seen;
  while (!stack.empty()) {
    const auto next = stack.back();
    stack.pop_back();
    if (const E* const* x = std::get_if<const E*>(&next)) {
      if ((*x)->node().ref_count() > 1 && !seen.insert(&(*x)->node()).second) continue;
      const std::vector<sarvik_ast::Condition<X>>* conditions = nullptr;
      if (const auto* fold = (*x)->template get_if<sarvik_ast::expr::Fold<X>>()) conditions = &fold->conditions;
      if (const auto* set = (*x)->template get_if<sarvik_ast::expr::SetComprehension<X>>()) conditions = &set->conditions;
      if (conditions != nullptr) {
        for (const auto& condition : *conditions) {
          if (is_let(condition)) return true;
        }
      }
      sarvik_ast::for_each_child<X>((*x)->v(), on_expr, on_type);
    } else {
      const T& t = *std::get<const T*>(next);
      if (t.node().ref_count() > 1 && !seen.insert(&t.node()).second) continue;
      sarvik_ast::for_each_child<X>(t.v(), on_expr, on_type);
    }
  }
  return false;
}

template bool holds_assignment(const sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>&);
template bool holds_assignment(const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>&);

}  // namespace corvane::sarvik_sets
