// The scan for assignment conditions.
#include "corvane_sarvik/sets/assignments.h"

#include <variant>
#include <vector>

#include "corvane_sarvik/ast/distinct_nodes.h"

namespace corvane::sarvik_sets {

template <class X>
bool holds_assignment(const sarvik_ast::Comprehension<X>& c) {
  using E = sarvik_ast::CVExpr<X>;
  auto is_let = [](const sarvik_ast::Condition<X>& condition) {
    return std::holds_alternative<sarvik_ast::cond::Let<X>>(condition.v);
  };
  // The comprehension as a node of its own, walked like the ones below it.
  const E whole = E::make(sarvik_ast::expr::SetComprehension<X>{c.term, c.conditions});
  return sarvik_ast::find_in_distinct_nodes<X>([&](auto& push) { push(whole); }, [&](const E& x) {
    const std::vector<sarvik_ast::Condition<X>>* conditions = nullptr;
    if (const auto* fold = x.template get_if<sarvik_ast::expr::Fold<X>>()) conditions = &fold->conditions;
    if (const auto* set = x.template get_if<sarvik_ast::expr::SetComprehension<X>>()) conditions = &set->conditions;
    if (conditions == nullptr) return false;
    for (const auto& condition : *conditions) {
      if (is_let(condition)) return true;
    }
    return false;
  });
}

template bool holds_assignment(const sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>&);
template bool holds_assignment(const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>&);

}  // namespace corvane::sarvik_sets
