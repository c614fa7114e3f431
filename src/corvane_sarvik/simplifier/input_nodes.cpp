// Input subtrees put back into a set-optimisation result.
#include "corvane_sarvik/simplifier/input_nodes.h"

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "corvane_sarvik/ast/distinct_nodes.h"

namespace corvane::sarvik_simplifier {
namespace input_nodes_detail {

// Gathers the expressions of an input comprehension into a table keyed by hash, then exchanges a
// result's term and condition operands for equal input nodes. with_input_nodes builds the table
// once and asks it about one operand at a time; nothing is added after construction. Only whole
// operands are looked up: one with no equal in the input stays as it is, sub-nodes included.
template <class X>
class InputNodes {
 public:
  using E = sarvik_ast::CVExpr<X>;
  using T = sarvik_ast::CVType<X>;

  // Every expression below the comprehension, walked with an explicit
  // stack, a node held more than once walked once.
  explicit InputNodes(const sarvik_ast::Comprehension<X>& c) {
    sarvik_ast::find_in_distinct_nodes<X>(
        [&](auto& push) {
          push(c.term);
          for (const sarvik_ast::Condition<X>& condition : c.conditions) operands(condition, push);
        },
        [&](const E& x) {
          // Different expressions with one hash share a bucket, in the order the walk meets them,
          // which is what makes "first" in kept well defined.
          by_hash_[x.scoped_hash()].push_back(x);
          return false;
        });
  }

  // The first input node equal to `e`, or `e`.
  E kept(E e) const {
    // This relies on equal expressions having equal hashes: a result's 0.0 finds the input's -0.0
    // only if both hash alike as well as compare equal.
    auto it = by_hash_.find(e.scoped_hash());
    if (it == by_hash_.end()) return e;
    for (const E& candidate : it->second) {
      if (candidate == e) return candidate;
    }
    return e;
  }

  template <class F>
  static void operands(const sarvik_ast::Condition<X>& c, F&& f) {
    std::visit(
        [&](const auto& x) {
          using C = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<C, sarvik_ast::cond::Let<X>>) {
            f(x.lhs);
            f(x.rhs);
          } else if constexpr (std::is_same_v<C, sarvik_ast::cond::BelongTo<X>>) {
            f(x.element);
            f(x.set);
          } else {
            // Takes every remaining alternative, so a new kind of condition without a `condition`
            // member fails to compile here instead of being skipped.
            f(x.condition);
          }
        },
        c.v);
  }

 private:
  // Looked up only, never iterated.
  absl::flat_hash_map<std::uint64_t, std::vector<E>> by_hash_;
};

}  // namespace input_nodes_detail

template <class X>
sarvik_ast::Comprehension<X> with_input_nodes(const sarvik_ast::Comprehension<X>& input,
                                              sarvik_ast::Comprehension<X> result) {
  const input_nodes_detail::InputNodes<X> nodes(input);
  // kept returns either an input node or the very expression moved into it, so the moved-from slot
  // is always filled again.
  result.term = nodes.kept(std::move(result.term));
  for (sarvik_ast::Condition<X>& condition : result.conditions) {
    std::visit(
        [&](auto& x) {
          using C = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<C, sarvik_ast::cond::Let<X>>) {
            x.lhs = nodes.kept(std::move(x.lhs));
            // For example, with y[-0.0] in the input and y[0.0] here, the two compare equal and
            // the right side becomes the input's y[-0.0].
            x.rhs = nodes.kept(std::move(x.rhs));
          } else if constexpr (std::is_same_v<C, sarvik_ast::cond::BelongTo<X>>) {
            x.element = nodes.kept(std::move(x.element));
            x.set = nodes.kept(std::move(x.set));
          } else {
            x.condition = nodes.kept(std::move(x.condition));
          }
        },
        condition.v);
  }
  return result;
}

// The template's body is visible only in this file, so each universe needs an instantiation here
// to match its extern declaration in the header.
template sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse> with_input_nodes(
    const sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>&,
    sarvik_ast::Comprehension<sarvik_ast::AnalysisUniverse>);
template sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse> with_input_nodes(
    const sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>&, sarvik_ast::Comprehension<sarvik_ast::LaTeXUniverse>);

}  // namespace corvane::sarvik_simplifier
