// The recorded types of a comprehension's own nodes.
#include "corvane_sarvik/ast/comprehension_facts.h"

#include <algorithm>
#include <cstddef>
#include <variant>

#include <absl/container/flat_hash_set.h>

#include "corvane_sarvik/ast/node_children.h"

namespace corvane::sarvik_ast {

template <class X>
std::vector<TypeTableEntry<X>> comprehension_facts(const Comprehension<X>& c, const CVExprTypeTable<X>& table) {
  using E = CVExpr<X>;
  using T = CVType<X>;
  const std::vector<TypeTableEntry<X>>& entries = table.entries();
  std::vector<std::variant<const E*, const T*>> stack;
  auto on_expr = [&](const E& x) { stack.emplace_back(&x); };
  auto on_type = [&](const T& t) { stack.emplace_back(&t); };
  // The comprehension as a node of its own, so that its term and its
  // conditions' operands are the children the node walk already knows;
  // the node itself is no part of the input and is not looked up.
  const E whole = E::make(expr::SetComprehension<X>{c.term, c.conditions});
  for_each_child<X>(whole.v(), on_expr, on_type);
  // Nodes are shared between subtrees and between types; each is walked
  // once, so the walk is linear in the distinct nodes reached.
  absl::flat_hash_set<const void*> seen;
  std::vector<std::size_t> found;
  while (!stack.empty()) {
    const auto next = stack.back();
    stack.pop_back();
    if (const E* const* x = std::get_if<const E*>(&next)) {
      if (!seen.insert(&(*x)->node()).second) continue;
      if (const TypeTableEntry<X>* entry = table.find(**x)) {
        found.push_back(static_cast<std::size_t>(entry - entries.data()));
        on_type(entry->cvtype());
      }
      for_each_child<X>((*x)->v(), on_expr, on_type);
    } else {
      const T& t = *std::get<const T*>(next);
      if (!seen.insert(&t.node()).second) continue;
      for_each_child<X>(t.v(), on_expr, on_type);
    }
  }
  // Equal nodes held apart find one entry: kept once, in record order.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  std::vector<TypeTableEntry<X>> facts;
  facts.reserve(found.size());
  for (const std::size_t at : found) facts.push_back(entries[at]);
  return facts;
}

template std::vector<TypeTableEntry<AnalysisUniverse>> comprehension_facts<AnalysisUniverse>(
    const Comprehension<AnalysisUniverse>&, const CVExprTypeTable<AnalysisUniverse>&);
template std::vector<TypeTableEntry<LaTeXUniverse>> comprehension_facts<LaTeXUniverse>(
    const Comprehension<LaTeXUniverse>&, const CVExprTypeTable<LaTeXUniverse>&);

}  // namespace corvane::sarvik_ast
