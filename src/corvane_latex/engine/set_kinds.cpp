// The membership scan and the carrying of extracted kinds.
#include "corvane_latex/engine/set_kinds.h"

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include <absl/container/flat_hash_set.h>

#include "corvane_sarvik/ast/node_children.h"
#include "corvane_sarvik/node_nesting.h"

namespace corvane::latex_engine {
namespace set_kinds_detail {

using X = sarvik_ast::LaTeXUniverse;
using E = sarvik_ast::CVExpr<X>;
using T = sarvik_ast::CVType<X>;
using C = sarvik_ast::Condition<X>;
namespace ex = sarvik_ast::expr;
namespace ty = sarvik_ast::ty;
namespace cd = sarvik_ast::cond;
namespace dm = sarvik_ast::dim;

// The walk of the scan: nodes still to visit.
using Pending = std::variant<const E*, const T*>;

// The extracted term is not the original's shape.
struct ShapeMismatch {};

// One level per call; every level checks the stack.
// Walks the original against itself down to its binders, and each binder
// against its extracted copy.
class Carrier {
 public:
  // Keeps a reference to the map, so the map must outlive the carrier. carry_set_kinds meets this
  // by holding the carrier as a local for one walk.
  explicit Carrier(const ExtractedBinders& binders) : binders_(binders) {}

  // Returns `in` with the kinds found in `out`, and leaves in changed_ whether the result differs
  // from `in`. A caller with several children must save changed_ after each call, because the next
  // call overwrites it.
  E expr(const E& in, const E& out) {
    sarvik_conversion::check_codec_stack("membership kinds");
    // Outside binders both arguments are the same node, and only there is the map consulted. Once
    // a binder is found, the walk goes on against its extracted copy, so folds nested inside it
    // are compared with their counterparts in that copy and need no entries of their own.
    if (in.same_node(out)) {
      if (auto it = binders_.find(&in.node()); it != binders_.end()) return expr(in, it->second);
    }
    // The alternatives must match before the std::get below. Otherwise it would throw
    // std::bad_variant_access, which carry_set_kinds does not turn into an error result.
    if (in.v().index() != out.v().index()) throw ShapeMismatch{};
    return std::visit(
        [&](const auto& a) -> E {
          using N = std::decay_t<decltype(a)>;
          const N& b = std::get<N>(out.v());
          // Clears what an earlier sibling left behind. A leaf returns without touching the flag
          // again, so this is what reports it as unchanged.
          changed_ = false;
          // exprs sets changed_ for the whole list, so rebuilt can read it directly without a
          // separate accumulator.
          if constexpr (std::is_same_v<N, ex::Tuple<X>> || std::is_same_v<N, ex::List<X>>) {
            N n{exprs(a.items, b.items)};
            return rebuilt(in, std::move(n));
          } else if constexpr (std::is_same_v<N, ex::Dict<X>>) {
            // Checked first because the loop indexes both entry lists with the same k.
            if (a.entries.size() != b.entries.size()) throw ShapeMismatch{};
            N n;
            bool any = false;
            // Keys and values each overwrite changed_, so both are folded into `any` as they come.
            // If only the first key changed, changed_ ends false after the last value while `any`
            // stays true.
            for (std::size_t k = 0; k < a.entries.size(); ++k) {
              E key = expr(a.entries[k].key, b.entries[k].key);
              any = any || changed_;
              E value = expr(a.entries[k].value, b.entries[k].value);
              any = any || changed_;
              n.entries.push_back({std::move(key), std::move(value)});
            }
            changed_ = any;
            return rebuilt(in, std::move(n));
          } else if constexpr (std::is_same_v<N, ex::SetComprehension<X>>) {
            E term = expr(a.term, b.term);
            // Saved before conditions runs, since that call resets the flag. A change in the term
            // alone would otherwise be lost, and rebuilt would hand back the original.
            const bool any = changed_;
            N n{std::move(term), conditions(a.conditions, b.conditions)};
            changed_ = changed_ || any;
            return rebuilt(in, std::move(n));
          } else if constexpr (std::is_same_v<N, ex::Slice<X>>) {
            E start = expr(a.start, b.start);
            bool any = changed_;
            E end = expr(a.end, b.end);
            any = any || changed_;
            E step = expr(a.step, b.step);
            changed_ = changed_ || any;
            return rebuilt(in, N{std::move(start), std::move(end), std::move(step)});
          } else if constexpr (std::is_same_v<N, ex::Call<X>>) {
            N n{a.function, exprs(a.args, b.args)};
            return rebuilt(in, std::move(n));
          } else if constexpr (std::is_same_v<N, ex::Fold<X>>) {
            std::vector<C> cs = conditions(a.conditions, b.conditions);
            const bool any = changed_;
            E body = expr(a.body, b.body);
            changed_ = changed_ || any;
            return rebuilt(in, N{a.op, std::move(cs), std::move(body)});
          } else if constexpr (std::is_same_v<N, ex::Bin<X>>) {
            E lhs = expr(a.lhs, b.lhs);
            const bool any = changed_;
            E rhs = expr(a.rhs, b.rhs);
            changed_ = changed_ || any;
            return rebuilt(in, N{std::move(lhs), a.op, std::move(rhs)});
          } else if constexpr (std::is_same_v<N, ex::Lam<X>>) {
            E pattern = expr(a.pattern, b.pattern);
            bool any = changed_;
            E body = expr(a.body, b.body);
            any = any || changed_;
            sarvik_ast::OptionalCVType<X> hint;
            // Both hints must be present or both absent, since the next line dereferences the two
            // together. A hint on one side only counts as another shape.
            if (a.type_hint.has_value() != b.type_hint.has_value()) throw ShapeMismatch{};
            if (a.type_hint) hint = type(*a.type_hint, *b.type_hint);
            // Without a hint, changed_ still holds the body's result, which `any` already
            // includes, so the combined answer is the same.
            changed_ = changed_ || any;
            return rebuilt(in, N{std::move(pattern), std::move(body), std::move(hint)});
          } else if constexpr (std::is_same_v<N, ex::App<X>>) {
            E function = expr(a.function, b.function);
            const bool any = changed_;
            E arg = expr(a.arg, b.arg);
            changed_ = changed_ || any;
            return rebuilt(in, N{std::move(function), std::move(arg)});
          } else if constexpr (std::is_same_v<N, ex::Subscript<X>>) {
            E base = expr(a.base, b.base);
            const bool any = changed_;
            std::vector<E> subscripts = exprs(a.subscripts, b.subscripts);
            changed_ = changed_ || any;
            return rebuilt(in, N{std::move(base), std::move(subscripts), a.ext});
          } else if constexpr (std::is_same_v<N, ex::Sig<X>>) {
            T sig = type(a.sig, b.sig);
            const bool any = changed_;
            E body = expr(a.body, b.body);
            changed_ = changed_ || any;
            return rebuilt(in, N{std::move(sig), std::move(body)});
          } else if constexpr (std::is_same_v<N, ex::Ext<X>>) {
            // The custom rendering as the engine gave it back: raw text
            // that writes the same LaTeX.
            if (a.value.text() != b.value.text()) throw ShapeMismatch{};
            // Set without comparing anything but the text, so the nodes above a custom rendering
            // are rebuilt even when no membership kind differs.
            changed_ = true;
            return out;
          } else {
            return in;  // leaves: the original's literal, never the engine's
          }
        },
        in.v());
  }

  // The counterpart of expr for types, with the same contract for changed_. It has no binder
  // lookup because binders are expressions; those inside a type are reached when a range bound or
  // an element-of set goes back through expr.
  T type(const T& in, const T& out) {
    sarvik_conversion::check_codec_stack("membership kinds");
    if (in.v().index() != out.v().index()) throw ShapeMismatch{};
    return std::visit(
        [&](const auto& a) -> T {
          using N = std::decay_t<decltype(a)>;
          const N& b = std::get<N>(out.v());
          changed_ = false;
          if constexpr (std::is_same_v<N, ty::RangeNat<X>>) {
            E bound = expr(a.bound, b.bound);
            return rebuilt(in, N{std::move(bound)});
          } else if constexpr (std::is_same_v<N, ty::ElementOf<X>>) {
            E set = expr(a.set, b.set);
            return rebuilt(in, N{std::move(set)});
          } else if constexpr (std::is_same_v<N, ty::ArrayLike<X>>) {
            T element = type(a.element, b.element);
            bool any = changed_;
            // Equal ranks are required before the loop reads b.shape[k]. Each dimension must then
            // also be of the same alternative before its type is taken out with std::get.
            if (a.shape.size() != b.shape.size()) throw ShapeMismatch{};
            std::vector<sarvik_ast::ArrayDim<X>> shape;
            for (std::size_t k = 0; k < a.shape.size(); ++k) {
              const auto& d = a.shape[k];
              const auto& o = b.shape[k];
              if (d.v.index() != o.v.index()) throw ShapeMismatch{};
              if (const auto* f = std::get_if<dm::Fixed<X>>(&d.v)) {
                shape.push_back({dm::Fixed<X>{type(f->type, std::get<dm::Fixed<X>>(o.v).type)}});
              } else if (const auto* m = std::get_if<dm::AtMost<X>>(&d.v)) {
                shape.push_back({dm::AtMost<X>{type(m->type, std::get<dm::AtMost<X>>(o.v).type)}});
              } else {
                // This kind of dimension has no type to walk, so the original is kept and counted
                // as unchanged.
                changed_ = false;
                shape.push_back(d);
              }
              any = any || changed_;
            }
            // By now `any` covers the element type and all dimensions, while changed_ alone would
            // speak only for the last dimension.
            changed_ = any;
            return rebuilt(in, N{std::move(element), std::move(shape), a.jagged});
          } else if constexpr (std::is_same_v<N, ty::TotalDict<X>> || std::is_same_v<N, ty::PartialDict<X>>) {
            T element = type(a.element, b.element);
            const bool any = changed_;
            T keys = type(a.keys, b.keys);
            changed_ = changed_ || any;
            return rebuilt(in, N{std::move(element), std::move(keys)});
          } else if constexpr (std::is_same_v<N, ty::Tuple<X>>) {
            if (a.items.size() != b.items.size()) throw ShapeMismatch{};
            std::vector<T> items;
            bool any = false;
            for (std::size_t k = 0; k < a.items.size(); ++k) {
              items.push_back(type(a.items[k], b.items[k]));
              any = any || changed_;
            }
            changed_ = any;
            return rebuilt(in, N{std::move(items)});
          } else if constexpr (std::is_same_v<N, ty::Set<X>>) {
            T element = type(a.element, b.element);
            return rebuilt(in, N{std::move(element)});
          } else if constexpr (std::is_same_v<N, ty::Arrow<X>>) {
            T domain = type(a.domain, b.domain);
            const bool any = changed_;
            T codomain = type(a.codomain, b.codomain);
            changed_ = changed_ || any;
            return rebuilt(in, N{std::move(domain), std::move(codomain)});
          } else if constexpr (std::is_same_v<N, ty::Comparison<X>>) {
            T lhs = type(a.lhs, b.lhs);
            const bool any = changed_;
            T rhs = type(a.rhs, b.rhs);
            changed_ = changed_ || any;
            return rebuilt(in, N{std::move(lhs), std::move(rhs)});
          } else {
            return in;
          }
        },
        in.v());
  }

 private:
  // Walks two lists in step and sets changed_ for the list as a whole. With three items of which
  // only the second changed, the flag reads false, true, false in turn, and `any` ends true. An
  // empty list reports no change.
  std::vector<E> exprs(const std::vector<E>& in, const std::vector<E>& out) {
    if (in.size() != out.size()) throw ShapeMismatch{};
    std::vector<E> result;
    result.reserve(in.size());
    bool any = false;
    for (std::size_t k = 0; k < in.size(); ++k) {
      result.push_back(expr(in[k], out[k]));
      any = any || changed_;
    }
    changed_ = any;
    return result;
  }

  // Conditions are plain values in a vector, so they are built anew each time. Whether the result
  // is used is settled by the caller's rebuilt, which drops it when nothing changed.
  std::vector<C> conditions(const std::vector<C>& in, const std::vector<C>& out) {
    if (in.size() != out.size()) throw ShapeMismatch{};
    std::vector<C> result;
    result.reserve(in.size());
    bool any = false;
    for (std::size_t k = 0; k < in.size(); ++k) {
      if (in[k].v.index() != out[k].v.index()) throw ShapeMismatch{};
      if (const auto* m = std::get_if<cd::BelongTo<X>>(&in[k].v)) {
        const auto& o = std::get<cd::BelongTo<X>>(out[k].v);
        E element = expr(m->element, o.element);
        bool here = changed_;
        E set = expr(m->set, o.set);
        // A membership counts as changed when its kind differs, even if element and set are the
        // same. For a General original and a Natural copy, `here` becomes true and every node up
        // to the root is rebuilt.
        here = here || changed_ || m->ext != o.ext;
        // The kind is taken from the extracted copy, while the element and set are the walked
        // originals. This is where the engine's answer enters the result.
        result.push_back(C{cd::BelongTo<X>{std::move(element), std::move(set), o.ext}});
        any = any || here;
      } else if (const auto* l = std::get_if<cd::Let<X>>(&in[k].v)) {
        const auto& o = std::get<cd::Let<X>>(out[k].v);
        E lhs = expr(l->lhs, o.lhs);
        bool here = changed_;
        E rhs = expr(l->rhs, o.rhs);
        result.push_back(C{cd::Let<X>{std::move(lhs), std::move(rhs)}});
        any = any || here || changed_;
      } else {
        // Whatever is neither a membership nor a let is taken to be a SuchThat. A further
        // alternative added to Condition needs its own branch above, or this std::get throws
        // std::bad_variant_access.
        E condition = expr(std::get<cd::SuchThat<X>>(in[k].v).condition, std::get<cd::SuchThat<X>>(out[k].v).condition);
        result.push_back(C{cd::SuchThat<X>{std::move(condition)}});
        any = any || changed_;
      }
    }
    changed_ = any;
    return result;
  }

  // The original node when nothing below it changed.
  template <class Handle, class Node>
  Handle rebuilt(const Handle& in, Node node) {
    // Relies on changed_ already covering every child of this node. The new node is then discarded
    // and the original handle returned, which keeps unchanged subtrees shared.
    if (!changed_) return in;
    return Handle::make(std::move(node));
  }

  const ExtractedBinders& binders_;
  // Whether the last node walked differs from its original.
  bool changed_ = false;
};

}  // namespace set_kinds_detail

using namespace set_kinds_detail;

// Walks expressions and types depth first with its own stack, so deep input does not use up the
// call stack. The last child pushed is visited first, which fixes the order of binders_ that
// callers index by position.
MembershipSets::MembershipSets(const LaTeXExpr& e) {
  // Each entry: the node, and whether a binder holds it.
  std::vector<std::pair<Pending, bool>> stack;
  // The callbacks below capture this by reference and stamp it on each child they push, so it must
  // be set for the current node before for_each_child runs.
  bool inside = false;
  // Stores the address of the handle, not a copy. This needs for_each_child to pass handles that
  // live in the tree itself, which `e` keeps alive during the walk.
  auto on_expr = [&](const E& x) { stack.emplace_back(&x, inside); };
  auto on_type = [&](const T& t) { stack.emplace_back(&t, inside); };
  auto on_membership = [&](const cd::BelongTo<X>& m) {
    if (m.ext == ast::SetKind::General) {
      any_general_ = true;
      general_sets_.push_back(m.set);
    }
    // Repeats are kept in these buckets. They cost a few comparisons but do not alter a lookup,
    // which stops at the first equal entry.
    sets_[m.set.hash()].push_back(m.set);
    all_sets_.push_back(m.set);
    elements_[m.element.hash()].push_back(m.element);
  };
  // A node held more than once is walked once inside binders and once
  // outside: an expression built as e = e + e holds exponentially many
  // paths, and a binder outside all others is a binder of its own.
  absl::flat_hash_set<std::pair<const void*, bool>> shared;
  stack.emplace_back(&e, false);
  while (!stack.empty()) {
    const auto [next, held] = stack.back();
    stack.pop_back();
    const RcObject& node = std::holds_alternative<const E*>(next)
                               ? static_cast<const RcObject&>(std::get<const E*>(next)->node())
                               : std::get<const T*>(next)->node();
    // A node with a single reference can be reached only through its one holder, so it skips the
    // table. A shared node is walked at most twice, once per value of `held`: forty doublings of e
    // = e + e make 2^40 paths but few visits.
    if (node.ref_count() > 1 && !shared.emplace(&node, held).second) continue;
    inside = held;
    if (const E* const* x = std::get_if<const E*>(&next)) {
      const bool binder = (*x)->is<ex::Fold<X>>() || (*x)->is<ex::SetComprehension<X>>();
      // Only a binder outside all others is recorded. For a fold inside a set comprehension, the
      // comprehension goes in and the fold is reached with `held` true, so it does not.
      if (binder && !held) binders_.push_back(**x);
      // Changed after the binder itself has been judged, so that the mark applies to its children
      // and not to the node.
      inside = held || binder;
      sarvik_ast::for_each_child<X>((*x)->v(), on_expr, on_type, on_membership);
    } else {
      // No membership callback here: conditions belong to folds and set comprehensions, which a
      // type holds only through its expressions.
      sarvik_ast::for_each_child<X>(std::get<const T*>(next)->v(), on_expr, on_type);
    }
  }
}

namespace set_kinds_detail {

// The hash only picks the bucket; equality decides, so two different expressions with one hash are
// not confused.
bool found(const absl::flat_hash_map<std::uint64_t, std::vector<E>>& by_hash, const E& e) {
  auto it = by_hash.find(e.hash());
  if (it == by_hash.end()) return false;
  for (const E& s : it->second) {
    if (s == e) return true;
  }
  return false;
}

}  // namespace set_kinds_detail

bool MembershipSets::holds(const LaTeXExpr& e) const { return found(sets_, e); }

// Must not answer false when a run could change a kind, because optimize_membership then returns
// its input without running the engine. A needless true costs only time.
bool MembershipSets::could_change(bool approximate, sarvik_ast::TypeFacts<X> facts) const {
  if (general_sets_.empty()) return false;
  if (approximate) {
    for (const E& s : general_sets_) {
      const auto* call = s.get_if<ex::Call<X>>();
      // These two cases need no fact, so they are tested before the early return on empty facts.
      if (call != nullptr && call->function == sarvik_ast::MathPrimOp::LenAt) return true;
      if (found(elements_, s)) return true;
    }
  }
  if (facts.empty()) return false;
  // Facts can be many (a long sum records one per prefix): one pass over
  // them against the general sets by hash, keeping the last fact of each.
  absl::flat_hash_map<std::uint64_t, std::vector<std::pair<E, const T*>>> general;
  // A set used by several memberships gets one entry per use, each starting without a type.
  for (const E& s : general_sets_) general[s.hash()].emplace_back(s, nullptr);
  for (const auto& entry : facts) {
    auto it = general.find(entry.expr.hash());
    if (it == general.end()) continue;
    // Goes through the whole bucket without stopping, since repeated sets have separate entries.
    // Later facts overwrite earlier ones, and the pointer refers into `facts`, which outlives this
    // call.
    for (auto& [set, last] : it->second) {
      if (set == entry.expr) last = &entry.cvtype();
    }
  }
  // The typing rules make a type natural by its head alone (a natural or
  // binary scalar, a natural range) and unite no types; without the
  // approximate rules a set's type is its last fact's. Looked up only.
  auto natural = [](const T& t) {
    // A scalar is settled here by its kind, and other types go on to the range test.
    if (const auto* scalar = t.get_if<ty::Scalar>()) {
      return scalar->kind == ast::ScalarKind::Natural || scalar->kind == ast::ScalarKind::Binary;
    }
    return t.get_if<ty::RangeNat<X>>() != nullptr;
  };
  // The map's iteration order is unspecified, but the result only says whether one such set
  // exists, so order cannot affect it.
  for (const auto& [hash, sets] : general) {
    for (const auto& [set, last] : sets) {
      if (last == nullptr) continue;
      // If a set's facts are first a natural scalar and then a ty::Set, `last` is the ty::Set: the
      // answer for it is true in approximate mode and false otherwise.
      if (approximate || natural(*last)) return true;
    }
  }
  return false;
}

sarvik_conversion::ConversionResult<LaTeXExpr> carry_set_kinds(const LaTeXExpr& original,
                                                               const ExtractedBinders& extracted) {
  // Only a shape mismatch becomes an error result, and one mismatched binder discards the whole
  // carried expression. The InternalError for input nested too deeply passes through to the
  // caller, where optimize_membership handles it.
  try {
    Carrier carrier(extracted);
    // The original is passed as its own counterpart, so nothing differs until the walk meets a
    // binder that has an extracted copy.
    return carrier.expr(original, original);
  } catch (const ShapeMismatch&) {
    return corvane::err(sarvik_conversion::SarvikConversionError::sarvik_error(
        "the extracted term differs from the expression in more than its membership kinds"));
  }
}

}  // namespace corvane::latex_engine
