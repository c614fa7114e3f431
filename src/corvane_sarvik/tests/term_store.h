// Terms for the decoder tests: an engine expression, or its text, put into
// a term store as extraction would leave it (post-order, without
// recursion, so a chain 10^6 deep is fine).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sarvik/front_end/termdag.h"
#include "sarvik/sarvik-ast/parser.h"

namespace corvane::sarvik_conversion::testing {

inline sarvik::TermId add_to_store(sarvik::TermDag& dag, const sarvik::Expr& root) {
  struct Frame {
    const sarvik::Expr* expr;
    std::size_t next;
    std::vector<sarvik::TermId> children;
  };
  std::vector<Frame> stack;
  std::vector<sarvik::TermId> done;
  auto leaf = [&](const sarvik::Expr& e) {
    if (e.is_lit()) return dag.lit(e.as_lit().lit);
    return dag.var(e.as_var().var);
  };
  if (!root.is_call()) return leaf(root);
  stack.push_back({&root, 0, {}});
  sarvik::TermId last = 0;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const auto& call = frame.expr->as_call();
    if (frame.next < call.args.size()) {
      const sarvik::Expr& child = call.args[frame.next++];
      if (child.is_call()) {
        stack.push_back({&child, 0, {}});
      } else {
        frame.children.push_back(leaf(child));
      }
      continue;
    }
    last = dag.app(call.head, std::move(frame.children));
    stack.pop_back();
    if (!stack.empty()) stack.back().children.push_back(last);
  }
  return last;
}

// Throws on text the engine's parser refuses.
inline sarvik::TermId parse_term(sarvik::TermDag& dag, std::string_view text) {
  sarvik::Parser parser;
  auto parsed = parser.parse_expr_from_text(std::nullopt, text);
  if (!parsed.ok()) throw std::runtime_error("unparsable term: " + std::string(text));
  return add_to_store(dag, parsed.value());
}

}  // namespace corvane::sarvik_conversion::testing
