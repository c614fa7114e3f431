// Whether a term is alike to the last one written as steps: the same tree,
// its scalars that were new there standing for other scalars that are new
// here, everything else the same nodes or equal ones written before. The
// rows of a long list of constraints (x[i, 0] + x[i, 1] + x[i, 2] == 1 for
// every i) are alike but for their few leaves, and writing each afresh had
// looked up and resolved every node and call of it again; an alike one's
// steps are those of the last with the scalars swapped
// (sarvik::GroundFacts::replay, which checks that every step reaches a
// swapped scalar: a node new there but of old leaves only would be found
// here).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "corvane_sarvik/ast/nodes.h"
#include "corvane_sarvik/node_table.h"
#include "sarvik/driver/ground_facts.h"

namespace corvane::sarvik_conversion {

template <class X>
struct AlikeRow {
  using Operand = sarvik::GroundFacts::Operand;
  // The last term's new scalars, by the operand of their call, and the
  // scalars standing for them here.
  absl::InlinedVector<sarvik::GroundFacts::LiteralSwap, 4> swaps;
  // The nodes here that the steps write, each with the operand its
  // counterpart got there, in no particular order: each distinct node
  // once.
  absl::InlinedVector<std::pair<const sarvik_ast::CVExpr<X>*, Operand>, 16> added;
  // The operand of each node of the last term but its root, in the order
  // the match met them: a term alike to this one meets its own in the same
  // order, so a later match reads them here rather than from the table.
  std::vector<std::uint32_t> met;
};

// Terms of more nodes than this are written afresh: the rows worth
// replaying are small, and a walk that fails late would have cost as much
// as writing the term.
inline constexpr std::size_t kMaxAlikeNodes = 128;

// Whether a match follows the node: a scalar, a node it compares as a
// whole (written before), or one of the inner kinds below. Other leaves
// are followed too, to be compared whole; the rest are not alike.
template <class X>
bool followed(const sarvik_ast::CVExpr<X>& e) {
  namespace ex = sarvik_ast::expr;
  return std::visit(
      [](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        return std::is_same_v<T, ex::Scalar> || std::is_same_v<T, ex::Bin<X>> || std::is_same_v<T, ex::Call<X>> ||
               std::is_same_v<T, ex::Tuple<X>> || std::is_same_v<T, ex::List<X>> || std::is_same_v<T, ex::FVar> ||
               std::is_same_v<T, ex::Str> || std::is_same_v<T, ex::Bool> || std::is_same_v<T, ex::Nothing> ||
               (std::is_same_v<T, ex::Subscript<X>> && std::is_same_v<typename X::Subscript, sarvik_ast::NoExt>);
      },
      e.v());
}

// Whether `next` is alike to `last`, the root last written in place, whose
// steps wrote the operands from `first_new` on: `table` holds every node
// of `last` but the root, and `met`, when not empty, their operands in the
// order a match meets them (AlikeRow::met of the match that found
// `last`). Nodes of `last` holding none of its new scalars must have been
// written before it (`next` then holds equal ones), and each new scalar
// must stand for a distinct scalar that `table` does not hold. Only sums,
// comparisons, subscripts, calls, tuples and lists over such leaves are
// followed; anything else is not alike. Nothing is changed: the caller
// replays the steps and adds the nodes.
template <class X>
bool match_alike_row(const sarvik_ast::CVExpr<X>& last, const sarvik_ast::CVExpr<X>& next,
                     const NodeTable<sarvik_ast::CVExpr<X>, sarvik::GroundFacts::Operand>& table,
                     std::uint32_t first_new, std::span<const std::uint32_t> met, AlikeRow<X>& out) {
  using sarvik_ast::CVExpr;
  using Operand = sarvik::GroundFacts::Operand;
  namespace ex = sarvik_ast::expr;
  struct Pair {
    const CVExpr<X>* last;
    const CVExpr<X>* next;
  };
  absl::InlinedVector<Pair, 32> stack;
  // The scalars swapped so far, by their bits: a scalar met again must
  // stand for the same one, and two must not stand for one.
  absl::InlinedVector<std::pair<std::uint64_t, std::uint64_t>, 4> swapped;
  absl::InlinedVector<std::uint32_t, 16> seen;
  std::size_t visited = 0;
  stack.push_back(Pair{&last, &next});
  while (!stack.empty()) {
    const Pair pair = stack.back();
    stack.pop_back();
    if (++visited > kMaxAlikeNodes) return false;
    const CVExpr<X>& a = *pair.last;
    const CVExpr<X>& b = *pair.next;
    // Shapes are told apart before any lookup: a list whose rows hold
    // nodes no match follows (a sum over a comprehension) fails at once.
    if (a.v().index() != b.v().index() || !followed(a)) return false;
    // The root is written in place, in no table.
    std::optional<Operand> written;
    if (pair.last != &last) {
      const std::size_t at = out.met.size();
      if (!met.empty()) {
        if (at >= met.size()) return false;
        written = Operand{met[at]};
      } else if (const Operand* found = table.find(a)) {
        written = *found;
      } else {
        return false;
      }
      out.met.push_back(written->index);
      if (written->index < first_new) {
        if (!CVExpr<X>::equal(a, b)) return false;
        continue;
      }
      bool again = false;
      for (std::uint32_t known : seen) again |= known == written->index;
      if (!again) {
        seen.push_back(written->index);
        out.added.emplace_back(&b, *written);
      }
    }
    const bool alike = std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          const T& y = std::get<T>(b.v());
          if constexpr (std::is_same_v<T, ex::Scalar>) {
            // New there: its counterpart must be new here, and distinct.
            const auto from = std::bit_cast<std::uint64_t>(x.value);
            const auto to = std::bit_cast<std::uint64_t>(y.value);
            if (!written || from == to || table.find(b) != nullptr) return false;
            for (const auto& [known_from, known_to] : swapped) {
              if ((known_from == from) != (known_to == to)) return false;
              if (known_from == from) return true;
            }
            swapped.emplace_back(from, to);
            out.swaps.push_back(
                sarvik::GroundFacts::LiteralSwap{*written, sarvik::Literal::floating(y.value)});
            return true;
          } else if constexpr (std::is_same_v<T, ex::Bin<X>>) {
            if (x.op != y.op) return false;
            // The left side first: a comparison's right side is mostly a
            // constant, whose lookup would come before the left side's
            // shape could fail.
            stack.push_back(Pair{&x.rhs, &y.rhs});
            stack.push_back(Pair{&x.lhs, &y.lhs});
            return true;
          } else if constexpr (std::is_same_v<T, ex::Subscript<X>> &&
                               std::is_same_v<typename X::Subscript, sarvik_ast::NoExt>) {
            if (x.subscripts.size() != y.subscripts.size()) return false;
            stack.push_back(Pair{&x.base, &y.base});
            for (std::size_t i = 0; i < x.subscripts.size(); ++i) {
              stack.push_back(Pair{&x.subscripts[i], &y.subscripts[i]});
            }
            return true;
          } else if constexpr (std::is_same_v<T, ex::Call<X>>) {
            if (x.function != y.function || x.args.size() != y.args.size()) return false;
            for (std::size_t i = 0; i < x.args.size(); ++i) stack.push_back(Pair{&x.args[i], &y.args[i]});
            return true;
          } else if constexpr (std::is_same_v<T, ex::Tuple<X>> || std::is_same_v<T, ex::List<X>>) {
            if (x.items.size() != y.items.size()) return false;
            for (std::size_t i = 0; i < x.items.size(); ++i) stack.push_back(Pair{&x.items[i], &y.items[i]});
            return true;
          } else {
            return false;
          }
        },
        a.v());
    if (!alike) return false;
  }
  return !out.swaps.empty() && (met.empty() || out.met.size() == met.size());
}

}  // namespace corvane::sarvik_conversion
