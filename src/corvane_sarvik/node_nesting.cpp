// Nesting depths of nodes and terms, each walked with an explicit stack.
#include "corvane_sarvik/node_nesting.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/internal_error.h"
#include "support/stack_guard.h"

namespace corvane::sarvik_conversion {
namespace node_nesting_detail {

// Measures how deeply a term nests without recursing itself, and stops a recursion that is about
// to run out of stack. The chain heads named here are the cells that add no level.
bool is_chain_cell(const std::string& head) { return head == "ConsExprs" || head == "ConsConditions"; }

}  // namespace node_nesting_detail

std::size_t term_nesting_depth(const sarvik::TermDag& dag, sarvik::TermId id) {
  std::vector<std::pair<sarvik::TermId, std::size_t>> stack{{id, 1}};
  std::size_t deepest = 0;
  while (!stack.empty()) {
    const auto [at, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    const sarvik::Term& term = dag.get(at);
    if (term.kind() != sarvik::Term::Kind::App) continue;
    // Example: a Call at depth 1 puts its chain at depth 2, and the cells pass 2 on to items and
    // tail alike, so list length never adds depth.
    const std::size_t below = node_nesting_detail::is_chain_cell(term.name()) ? depth : depth + 1;
    for (sarvik::TermId child : term.children()) stack.emplace_back(child, below);
  }
  return deepest;
}

void check_codec_stack(std::string_view what) {
  // The reserve leaves room to build the message and throw.
  if (stack_nearly_exhausted(kRecursionStackReserve)) {
    throw InternalError(std::string(what) + " too deeply nested for the e-graph conversion");
  }
}

}  // namespace corvane::sarvik_conversion
