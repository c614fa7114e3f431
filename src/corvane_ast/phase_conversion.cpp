// Typed-to-user phase conversion on the generic child rebuilder.
#include "corvane_ast/phase_conversion.h"

#include <type_traits>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "corvane_ast/children.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::ast {
namespace {

// Turns typed expressions, types and patterns into user-phase ones by cutting each extension down
// to what extension_metadata returns. convert_expr_phase walks expression children on explicit
// stacks, rebuilds each node over its converted children and lets restyle convert what the node
// holds besides them. The three converters call one another, since a lambda holds a pattern and a
// type hint, and a type can hold expressions; each nested call of convert_expr_phase starts with
// its own stacks and memo. The input is only read, and source spans are carried over.
Extension user_ext(const Extension& ext) { return Extension(extension_metadata(ext)); }

Literal convert_literal(const Literal& lit) {
  return std::visit([](const auto& x) -> Literal {
    auto copy = x;
    copy.ext = user_ext(x.ext.get());
    return Literal{std::move(copy)};
  }, lit.v);
}

LType convert_ltype(const LType& t) { return LType(convert_type_phase(t.inner), t.src_span); }

LExpr convert_lexpr(const LExpr& e) { return LExpr(convert_expr_phase(e.inner), e.src_span); }

std::vector<DimensionSpec> convert_shape(const std::vector<DimensionSpec>& shape) {
  std::vector<DimensionSpec> out;
  out.reserve(shape.size());
  for (const DimensionSpec& d : shape) {
    // An inferred dimension has no type to convert and is copied as it stands.
    out.push_back(d.is_inferred() ? d : DimensionSpec::specified(convert_ltype(d.type)));
  }
  return out;
}

// The node `e` with its own extension and the phase-carrying values that
// are not expression children (literal, pattern, type hint, signature)
// converted; its children are left as they are.
Expr restyle(const Expr& e) {
  return visit(e, [&](const auto& x) -> Expr {
    using P = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<P, node::Ext>) {
      // The user phase has no counterpart for this node, so a tree containing one fails as a whole
      // instead of yielding a partial result.
      throw InternalError("an evaluated value node has no user-phase form");
    } else if constexpr (std::is_same_v<P, node::OverloadedComparison>) {
      // This node keeps its extension inside the comparison operator, not in a member of its own,
      // so the general branch below does not fit it.
      P copy = x;
      copy.comparison.ext = user_ext(x.comparison.ext);
      return Expr::make(std::move(copy));
    } else {
      P copy = x;
      copy.ext = user_ext(x.ext);
      if constexpr (std::is_same_v<P, node::Literal>) {
        copy.literal = Located<Literal>(convert_literal(x.literal.inner), x.literal.src_span);
      } else if constexpr (std::is_same_v<P, node::Sig>) {
        copy.sig = convert_ltype(x.sig);
      } else if constexpr (std::is_same_v<P, node::Lam>) {
        copy.pattern = LPattern(convert_pattern_phase(x.pattern.inner), x.pattern.src_span);
        if (x.type_hint) copy.type_hint = convert_ltype(*x.type_hint);
      }
      return Expr::make(std::move(copy));
    }
  });
}

// One node on the way down: its children are kids[child_begin, child_end),
// the next to convert is kids[next], and the converted ones so far are
// out[out_begin, ...). Both stacks are shared by all frames, so a frame
// allocates nothing of its own.
struct ConversionFrame {
  // Points into the input tree, as the entries of kids do, so the input must outlive the loop. The
  // positions are indices rather than pointers because the shared vectors reallocate as they grow.
  const Expr* node;
  std::size_t child_begin;
  std::size_t child_end;
  std::size_t next;
  std::size_t out_begin;
};

// Whether a node may be met along several paths; only those are memoised.
bool shared(const Expr& e) { return e.node()->ref_count() > 1; }

}  // namespace

// Works in post-order: a node is finished once its last child has been converted. Sharing survives
// within one call, so a subtree used twice in the input is one converted subtree used twice in the
// result.
Expr convert_expr_phase(const Expr& typed) {
  // Converted shared nodes by identity, so that each is converted once.
  absl::flat_hash_map<const void*, Expr> done;
  std::vector<ConversionFrame> stack;
  std::vector<const LExpr*> kids;
  std::vector<LExpr> out;
  auto push = [&](const Expr& e) {
    const std::size_t begin = kids.size();
    append_children(e, kids);
    stack.push_back(ConversionFrame{&e, begin, kids.size(), begin, out.size()});
  };
  push(typed);
  Expr result;
  while (!stack.empty()) {
    ConversionFrame& top = stack.back();
    if (top.next < top.child_end) {
      const LExpr* child = kids[top.next];
      if (shared(child->inner)) {
        // A hit reuses the converted node but takes the span from this occurrence, since the same
        // node can sit at several source positions.
        if (auto hit = done.find(child->inner.node()); hit != done.end()) {
          out.emplace_back(hit->second, child->src_span);
          ++top.next;
          continue;
        }
      }
      // next stays on this child until it is finished, when the code at the end of the loop reads
      // its span and advances. The push may reallocate the stack, so top must not be used after
      // it.
      push(child->inner);
      continue;
    }
    const Expr& node = *top.node;
    std::span<const LExpr> converted(out.data() + top.out_begin, out.size() - top.out_begin);
    // A leaf skips the rebuild and is restyled directly. For other nodes restyle reads the rebuilt
    // node, so rebuild has to carry over the extension and the other non-child values. The span
    // converted views out and must be used up before out is resized.
    Expr made = restyle(top.child_begin == top.child_end ? node : rebuild(node, converted));
    // Node addresses can serve as keys because the input keeps its nodes alive throughout the
    // call.
    if (shared(node)) done.emplace(node.node(), made);
    out.resize(top.out_begin);
    // Cutting both vectors back to where this frame began leaves the parent's entries on top,
    // ready for the new result to be appended.
    kids.resize(top.child_begin);
    stack.pop_back();
    if (stack.empty()) {
      result = std::move(made);
      break;
    }
    ConversionFrame& parent = stack.back();
    out.emplace_back(std::move(made), kids[parent.next]->src_span);
    ++parent.next;
  }
  return result;
}

// Recurses on the C stack through nested types, and enters convert_expr_phase for the expressions
// in RangeNat and ElementOf. The generic last case hands back the same type, so a new variant that
// holds a type or an expression needs its own case, or its contents keep their typed extensions.
Type convert_type_phase(const Type& typed) {
  return visit(typed, Overloaded{
    [&](const ty::Tensor& x) { return Type::make(ty::Tensor{TensorSpec{convert_shape(x.spec.shape), convert_ltype(x.spec.element)}}); },
    [&](const ty::Jagged& x) { return Type::make(ty::Jagged{JaggedSpec{convert_shape(x.spec.shape), convert_ltype(x.spec.element)}}); },
    [&](const ty::Tuple& x) {
      std::vector<LType> components;
      components.reserve(x.components.size());
      for (const LType& c : x.components) components.push_back(convert_ltype(c));
      return Type::make(ty::Tuple{std::move(components)});
    },
    [&](const ty::Set& x) { return Type::make(ty::Set{convert_ltype(x.element)}); },
    [&](const ty::Arrow& x) { return Type::make(ty::Arrow{convert_ltype(x.domain), convert_ltype(x.codomain)}); },
    [&](const ty::Comparison& x) { return Type::make(ty::Comparison{convert_ltype(x.lhs), convert_ltype(x.rhs)}); },
    [&](const ty::RangeNat& x) { return Type::make(ty::RangeNat{convert_lexpr(x.upper_bound)}); },
    [&](const ty::ElementOf& x) { return Type::make(ty::ElementOf{convert_lexpr(x.set)}); },
    [&](const ty::PartialDict& x) { return Type::make(ty::PartialDict{convert_ltype(x.key), convert_ltype(x.value)}); },
    [&](const ty::TotalDict& x) { return Type::make(ty::TotalDict{convert_ltype(x.key), convert_ltype(x.value)}); },
    // The remaining variants hold no expression.
    [&](const auto&) { return typed; },
  });
}

// Recurses once per level of tuple nesting. Offsets, name hints and variable names stay as they
// are; just the extensions change.
Pattern convert_pattern_phase(const Pattern& typed) {
  return std::visit(Overloaded{
    [](const pat::BVar& x) { return Pattern::bvar(x.var_offset, x.name_hint, user_ext(x.ext)); },
    [](const pat::FVar& x) { return Pattern::fvar(x.var, user_ext(x.ext)); },
    [](const pat::Tuple& x) {
      std::vector<LPattern> patterns;
      patterns.reserve(x.patterns.size());
      for (const LPattern& p : x.patterns) patterns.emplace_back(convert_pattern_phase(p.inner), p.src_span);
      return Pattern::tuple(std::move(patterns), user_ext(x.ext));
    },
  }, typed.v);
}

// convert_expr_phase returns a bare Expr, so the root's span is put back here. The local input
// owns the typed tree while it is being read.
UserExpr into_model_phase(TypedExpr typed) {
  LExpr input = std::move(typed).take();
  return UserExpr(LExpr(convert_expr_phase(input.inner), input.src_span));
}

}  // namespace corvane::ast
