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

using sarvik_ast::CVExpr;
using sarvik_ast::CVType;

// One pending node: an expression or a type, with its level.
template <class X>
struct Pending {
  const CVExpr<X>* expr;
  const CVType<X>* type;
  std::size_t depth;
};

template <class X>
class DepthWalk {
 public:
  std::size_t run(Pending<X> start) {
    stack_.push_back(start);
    std::size_t deepest = 0;
    while (!stack_.empty()) {
      const Pending<X> at = stack_.back();
      stack_.pop_back();
      deepest = std::max(deepest, at.depth);
      depth_ = at.depth + 1;
      if (at.expr != nullptr) {
        expand(*at.expr);
      } else {
        expand(*at.type);
      }
    }
    return deepest;
  }

 private:
  void push(const CVExpr<X>& e) { stack_.push_back({&e, nullptr, depth_}); }
  void push(const CVType<X>& t) { stack_.push_back({nullptr, &t, depth_}); }
  void push(const std::vector<CVExpr<X>>& items) {
    for (const CVExpr<X>& e : items) push(e);
  }
  void push(const std::vector<sarvik_ast::Condition<X>>& conditions) {
    for (const sarvik_ast::Condition<X>& c : conditions) {
      std::visit(
          [&](const auto& alt) {
            using T = std::decay_t<decltype(alt)>;
            if constexpr (std::is_same_v<T, sarvik_ast::cond::Let<X>>) {
              push(alt.lhs);
              push(alt.rhs);
            } else if constexpr (std::is_same_v<T, sarvik_ast::cond::BelongTo<X>>) {
              push(alt.element);
              push(alt.set);
            } else {
              push(alt.condition);
            }
          },
          c.v);
    }
  }

  void expand(const CVExpr<X>& e) {
    namespace ex = sarvik_ast::expr;
    std::visit(
        [&](const auto& alt) {
          using T = std::decay_t<decltype(alt)>;
          if constexpr (std::is_same_v<T, ex::Tuple<X>> || std::is_same_v<T, ex::List<X>>) {
            push(alt.items);
          } else if constexpr (std::is_same_v<T, ex::Dict<X>>) {
            for (const auto& entry : alt.entries) {
              push(entry.key);
              push(entry.value);
            }
          } else if constexpr (std::is_same_v<T, ex::SetComprehension<X>>) {
            push(alt.term);
            push(alt.conditions);
          } else if constexpr (std::is_same_v<T, ex::Slice<X>>) {
            push(alt.start);
            push(alt.end);
            push(alt.step);
          } else if constexpr (std::is_same_v<T, ex::Call<X>>) {
            push(alt.args);
          } else if constexpr (std::is_same_v<T, ex::Fold<X>>) {
            push(alt.conditions);
            push(alt.body);
          } else if constexpr (std::is_same_v<T, ex::Bin<X>>) {
            push(alt.lhs);
            push(alt.rhs);
          } else if constexpr (std::is_same_v<T, ex::Lam<X>>) {
            push(alt.pattern);
            push(alt.body);
            if (alt.type_hint) push(*alt.type_hint);
          } else if constexpr (std::is_same_v<T, ex::App<X>>) {
            push(alt.function);
            push(alt.arg);
          } else if constexpr (std::is_same_v<T, ex::Subscript<X>>) {
            push(alt.base);
            push(alt.subscripts);
          } else if constexpr (std::is_same_v<T, ex::Sig<X>>) {
            push(alt.sig);
            push(alt.body);
          }
        },
        e.v());
  }

  void expand(const CVType<X>& t) {
    namespace ty = sarvik_ast::ty;
    std::visit(
        [&](const auto& alt) {
          using T = std::decay_t<decltype(alt)>;
          if constexpr (std::is_same_v<T, ty::RangeNat<X>>) {
            push(alt.bound);
          } else if constexpr (std::is_same_v<T, ty::ElementOf<X>>) {
            push(alt.set);
          } else if constexpr (std::is_same_v<T, ty::ArrayLike<X>>) {
            push(alt.element);
            for (const sarvik_ast::ArrayDim<X>& d : alt.shape) {
              if (const auto* fixed = std::get_if<sarvik_ast::dim::Fixed<X>>(&d.v)) push(fixed->type);
              if (const auto* at_most = std::get_if<sarvik_ast::dim::AtMost<X>>(&d.v)) push(at_most->type);
            }
          } else if constexpr (std::is_same_v<T, ty::TotalDict<X>> || std::is_same_v<T, ty::PartialDict<X>>) {
            push(alt.element);
            push(alt.keys);
          } else if constexpr (std::is_same_v<T, ty::Tuple<X>>) {
            for (const CVType<X>& item : alt.items) push(item);
          } else if constexpr (std::is_same_v<T, ty::Set<X>>) {
            push(alt.element);
          } else if constexpr (std::is_same_v<T, ty::Arrow<X>>) {
            push(alt.domain);
            push(alt.codomain);
          } else if constexpr (std::is_same_v<T, ty::Comparison<X>>) {
            push(alt.lhs);
            push(alt.rhs);
          }
        },
        t.v());
  }

  std::vector<Pending<X>> stack_;
  std::size_t depth_ = 0;
};

bool is_chain_cell(const std::string& head) { return head == "ConsExprs" || head == "ConsConditions"; }

}  // namespace node_nesting_detail

template <class X>
std::size_t node_nesting_depth(const sarvik_ast::CVExpr<X>& e) {
  return node_nesting_detail::DepthWalk<X>().run({&e, nullptr, 1});
}

template <class X>
std::size_t node_nesting_depth(const sarvik_ast::CVType<X>& t) {
  return node_nesting_detail::DepthWalk<X>().run({nullptr, &t, 1});
}

template std::size_t node_nesting_depth<sarvik_ast::AnalysisUniverse>(const sarvik_ast::CVExpr<sarvik_ast::AnalysisUniverse>&);
template std::size_t node_nesting_depth<sarvik_ast::AnalysisUniverse>(const sarvik_ast::CVType<sarvik_ast::AnalysisUniverse>&);
template std::size_t node_nesting_depth<sarvik_ast::LaTeXUniverse>(const sarvik_ast::CVExpr<sarvik_ast::LaTeXUniverse>&);
template std::size_t node_nesting_depth<sarvik_ast::LaTeXUniverse>(const sarvik_ast::CVType<sarvik_ast::LaTeXUniverse>&);

std::size_t term_nesting_depth(const sarvik::TermDag& dag, sarvik::TermId id) {
  std::vector<std::pair<sarvik::TermId, std::size_t>> stack{{id, 1}};
  std::size_t deepest = 0;
  while (!stack.empty()) {
    const auto [at, depth] = stack.back();
    stack.pop_back();
    deepest = std::max(deepest, depth);
    const sarvik::Term& term = dag.get(at);
    if (term.kind() != sarvik::Term::Kind::App) continue;
    const std::size_t below = node_nesting_detail::is_chain_cell(term.name()) ? depth : depth + 1;
    for (sarvik::TermId child : term.children()) stack.emplace_back(child, below);
  }
  return deepest;
}

void check_codec_stack(std::string_view what) {
  if (stack_nearly_exhausted(kRecursionStackReserve)) {
    throw InternalError(std::string(what) + " too deeply nested for the e-graph conversion");
  }
}

}  // namespace corvane::sarvik_conversion
