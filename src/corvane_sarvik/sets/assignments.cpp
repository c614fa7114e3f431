// The scan for assignment conditions.
#include "corvane_sarvik/sets/assignments.h"

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

#include "corvane_sarvik/ast/distinct_nodes.h"

namespace corvane::sarvik_sets {

namespace {

// Nodes a comprehension's scan walks path by path before it walks its
// distinct nodes instead: a row's sum holds a dozen or so.
constexpr std::size_t kFewNodes = 64;

}  // namespace

template <class X>
bool holds_assignment(const sarvik_ast::Comprehension<X>& c) {
  using E = sarvik_ast::CVExpr<X>;
  auto is_let = [](const sarvik_ast::Condition<X>& condition) {
    return std::holds_alternative<sarvik_ast::cond::Let<X>>(condition.v);
  };
  auto holds = [&](const std::vector<sarvik_ast::Condition<X>>& conditions) {
    for (const auto& condition : conditions) {
      if (is_let(condition)) return true;
    }
    return false;
  };
  // The comprehension's own conditions, then the nodes below it as a node
  // of the comprehension would hold them: a node made for it had been an
  // allocation and two hashes at every sum converted.
  if (holds(c.conditions)) return true;
  auto start = [&](auto& push) {
    push(c.term);
    for (const sarvik_ast::Condition<X>& condition : c.conditions) {
      sarvik_ast::for_each_condition_child<X>(condition, push);
    }
  };
  auto visit = [&](const E& x) {
    if (const auto* fold = x.template get_if<sarvik_ast::expr::Fold<X>>()) return holds(fold->conditions);
    if (const auto* set = x.template get_if<sarvik_ast::expr::SetComprehension<X>>()) return holds(set->conditions);
    return false;
  };
  if (std::optional<bool> few = sarvik_ast::find_in_few_nodes<X>(start, visit, kFewNodes)) return *few;
  return sarvik_ast::find_in_distinct_nodes<X>(start, visit);
}

template bool holds_assignment(const sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>&);
template bool holds_assignment(const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>&);

}  // namespace corvane::sarvik_sets
