// Inference of the overloaded operator kinds: shape queries, unary numeric
// functions, logical not, and the binary logical and numeric operators.
// Each infers its operands (left before right, with no pending arguments),
// hands their recorded types, the operator and the operator's own span to
// the operator's resolver, and builds the typed node around the result
// type and the boxed evidence; the resolver has already put its frame on a
// failure. Pending arguments of the node itself reach the common tail
// (the shape query is refused before the dispatch).
#include "corvane_typing/array_checks.h"
#include "corvane_typing/binary_numeric.h"
#include "corvane_typing/checker_internal.h"
#include "corvane_typing/logical.h"
#include "corvane_typing/unary_logical.h"
#include "corvane_typing/unary_numeric.h"

namespace corvane::typing::checker {

namespace {

// The typed mode: operands are typed nodes, and a rule builds its node of
// kind P with the typed operands, the located operator and the resolver's
// answer; then the common tail.
struct Typed {
  using Value = LExpr;
  using Out = InferResult;
  static InferResult infer(TypingContext& cx, const LExpr& e) { return cx.infer(e); }
  static const Type& type(const LExpr& v) { return recorded_type(v); }
  template <class P, class Evidence, class... Operands>
  static InferResult finish(const LExpr& e, const P& n, std::pair<Type, Evidence> resolved,
                            const PendingArguments& args, Operands&&... typed) {
    ast::Extension ext = typed_ext(n.ext, std::move(resolved.first), make_evidence(std::move(resolved.second)));
    LExpr out(Expr::make(P{n.op, std::forward<Operands>(typed)..., std::move(ext)}), e.src_span);
    return apply_pending_arguments(std::move(out), args, e.src_span);
  }
};

// The type-only mode: operands are their types, and a rule gives the type
// the typed mode would record (the common tail on the resolved type), with
// the evidence dropped unboxed.
struct TypeOnly {
  using Value = Type;
  using Out = TypeResult;
  static TypeResult infer(TypingContext& cx, const LExpr& e) { return cx.infer_type(e); }
  static const Type& type(const Type& v) { return v; }
  template <class P, class Evidence, class... Operands>
  static TypeResult finish(const LExpr& e, const P&, std::pair<Type, Evidence> resolved, const PendingArguments& args,
                           Operands&&...) {
    if (args.empty()) return type_without_arguments(std::move(resolved.first), e.src_span);
    return infer_supertype(args, resolved.first, e.src_span);
  }
};

// The resolution and the node, out of line: the rules above recurse
// through the operands, and their frames stay small when the resolver's
// answer and the node building live in frames of their own.
template <class M>
[[gnu::noinline]] typename M::Out resolve_shape_op(const LExpr& e, const node::OverloadedShapeOp& n,
                                                   typename M::Value arg, const PendingArguments& args) {
  auto r = typing_check_tensor_like_op(M::type(arg), n.op.inner, n.op.src_span);
  if (!r.ok()) return err(std::move(r).error());
  return M::finish(e, n, std::move(r).value(), args, std::move(arg));
}

template <class M>
[[gnu::noinline]] typename M::Out resolve_unary_numeric_node(const LExpr& e, const node::OverloadedUnaryNumeric& n,
                                                             typename M::Value arg, const PendingArguments& args) {
  auto r = resolve_unary_numeric(M::type(arg), n.op.inner, n.op.src_span);
  if (!r.ok()) return err(std::move(r).error());
  return M::finish(e, n, std::move(r).value(), args, std::move(arg));
}

template <class M>
[[gnu::noinline]] typename M::Out resolve_unary_logical_node(const LExpr& e, const node::OverloadedUnaryLogical& n,
                                                             typename M::Value arg, const PendingArguments& args) {
  auto r = resolve_unary_logical(M::type(arg), n.op.inner, n.op.src_span);
  if (!r.ok()) return err(std::move(r).error());
  return M::finish(e, n, std::move(r).value(), args, std::move(arg));
}

template <class M>
[[gnu::noinline]] typename M::Out resolve_binary_node(const LExpr& e, const node::OverloadedBinaryLogical& n,
                                                      typename M::Value lhs, typename M::Value rhs,
                                                      const PendingArguments& args) {
  auto r = resolve_binary_logical(M::type(lhs), M::type(rhs), n.op.inner, n.op.src_span);
  if (!r.ok()) return err(std::move(r).error());
  return M::finish(e, n, std::move(r).value(), args, std::move(lhs), std::move(rhs));
}

template <class M>
[[gnu::noinline]] typename M::Out resolve_binary_node(const LExpr& e, const node::OverloadedBinaryNumeric& n,
                                                      typename M::Value lhs, typename M::Value rhs,
                                                      const PendingArguments& args) {
  auto r = resolve_binary_numeric(M::type(lhs), M::type(rhs), n.op.inner, n.op.src_span);
  if (!r.ok()) return err(std::move(r).error());
  return M::finish(e, n, std::move(r).value(), args, std::move(lhs), std::move(rhs));
}

// The one operand, then the operator's resolution.
template <class M, class P, class Resolve>
[[gnu::always_inline]] inline typename M::Out infer_unary(TypingContext& cx, const LExpr& e, const P& n,
                                                          const PendingArguments& args, Resolve resolve) {
  auto arg = M::infer(cx, n.arg);
  if (!arg.ok()) return arg;
  return resolve(e, n, std::move(arg).value(), args);
}

// Both operands, left before right, then the operator's resolution; inlined
// into each rule, so a level of an operator chain keeps a single frame with
// one operand result live at a time.
template <class M, class P>
[[gnu::always_inline]] inline typename M::Out infer_binary(TypingContext& cx, const LExpr& e, const P& n,
                                                           const PendingArguments& args) {
  typename M::Value lhs;
  {
    auto r = M::infer(cx, n.lhs);
    if (!r.ok()) return r;
    lhs = std::move(r).value();
  }
  typename M::Value rhs;
  {
    auto r = M::infer(cx, n.rhs);
    if (!r.ok()) return r;
    rhs = std::move(r).value();
  }
  return resolve_binary_node<M>(e, n, std::move(lhs), std::move(rhs), args);
}

// The two Infer frames that the entry of a nested inference adds to its
// failure, with no pending arguments (see TypingContext::infer).
[[gnu::noinline, gnu::cold]] void push_nested_frames(TypingError& e, const std::vector<const LExpr*>& spine,
                                                     std::size_t level) {
  for (std::size_t j = level; j >= 1; --j) {
    e.push(frame::Infer{*spine[j], {}});
    e.push(frame::Infer{*spine[j], {}});
  }
}

// The levels above `level` of a chain's spine are typed next, in the
// order opposite to the one their nodes were met in: a long chain has left
// the cache, so each level fetches, a few levels ahead, the handle it is
// held by, its node, and its right operand's node.
template <class P>
[[gnu::always_inline]] inline void prefetch_levels_above(const std::vector<const LExpr*>& spine, std::size_t level) {
  if (level >= 3) __builtin_prefetch(spine[level - 3]);
  if (level >= 2) __builtin_prefetch(spine[level - 2]->inner.node());
  if (level >= 1) __builtin_prefetch(spine[level - 1]->inner.template as<P>().rhs.inner.node());
}

// A left-deep chain of one operator kind, as `e = e + x[i]` or `c = c & b[i]`
// builds one in a Python loop, is walked down its left spine and typed back
// up with a loop: the recursion through each left operand would take a
// stack frame per level (some hundreds of bytes, for a million levels).
// Each level does what the recursive rule does, in the same order (left,
// right, resolution), and a failure at a level gets the frames that the
// nested entries of the levels above it would have added.
template <class M, class P>
typename M::Out infer_chain(TypingContext& cx, const LExpr& e, const P& n, const PendingArguments& args) {
  if (!n.lhs.inner.template is<P>()) return infer_binary<M>(cx, e, n, args);
  std::vector<const LExpr*> spine{&e};
  for (const LExpr* at = &n.lhs; at->inner.template is<P>(); at = &at->inner.template as<P>().lhs) {
    spine.push_back(at);
  }
  typename M::Value lhs;
  {
    std::size_t level = spine.size() - 1;
    auto r = M::infer(cx, spine[level]->inner.template as<P>().lhs);
    if (!r.ok()) {
      push_nested_frames(r.error(), spine, level);
      return r;
    }
    lhs = std::move(r).value();
  }
  for (std::size_t level = spine.size(); level-- > 0;) {
    prefetch_levels_above<P>(spine, level);
    const LExpr& at = *spine[level];
    const P& node = at.inner.template as<P>();
    auto r = M::infer(cx, node.rhs);
    if (r.ok()) {
      typename M::Value rhs = std::move(r).value();
      r = resolve_binary_node<M>(at, node, std::move(lhs), std::move(rhs), level == 0 ? args : PendingArguments());
    }
    if (!r.ok()) {
      push_nested_frames(r.error(), spine, level);
      return r;
    }
    lhs = std::move(r).value();
  }
  return typename M::Out(std::move(lhs));
}

}  // namespace

InferResult infer_shape_op(TypingContext& cx, const LExpr& e, const node::OverloadedShapeOp& n,
                           const PendingArguments& args) {
  return infer_unary<Typed>(cx, e, n, args, resolve_shape_op<Typed>);
}

InferResult infer_unary_numeric(TypingContext& cx, const LExpr& e, const node::OverloadedUnaryNumeric& n,
                                const PendingArguments& args) {
  return infer_unary<Typed>(cx, e, n, args, resolve_unary_numeric_node<Typed>);
}

InferResult infer_unary_logical(TypingContext& cx, const LExpr& e, const node::OverloadedUnaryLogical& n,
                                const PendingArguments& args) {
  return infer_unary<Typed>(cx, e, n, args, resolve_unary_logical_node<Typed>);
}

InferResult infer_binary_logical(TypingContext& cx, const LExpr& e, const node::OverloadedBinaryLogical& n,
                                 const PendingArguments& args) {
  return infer_chain<Typed>(cx, e, n, args);
}

InferResult infer_binary_numeric(TypingContext& cx, const LExpr& e, const node::OverloadedBinaryNumeric& n,
                                 const PendingArguments& args) {
  return infer_chain<Typed>(cx, e, n, args);
}

TypeResult infer_type_shape_op(TypingContext& cx, const LExpr& e, const node::OverloadedShapeOp& n) {
  return infer_unary<TypeOnly>(cx, e, n, PendingArguments(), resolve_shape_op<TypeOnly>);
}

TypeResult infer_type_unary_numeric(TypingContext& cx, const LExpr& e, const node::OverloadedUnaryNumeric& n) {
  return infer_unary<TypeOnly>(cx, e, n, PendingArguments(), resolve_unary_numeric_node<TypeOnly>);
}

TypeResult infer_type_unary_logical(TypingContext& cx, const LExpr& e, const node::OverloadedUnaryLogical& n) {
  return infer_unary<TypeOnly>(cx, e, n, PendingArguments(), resolve_unary_logical_node<TypeOnly>);
}

TypeResult infer_type_binary_logical(TypingContext& cx, const LExpr& e, const node::OverloadedBinaryLogical& n) {
  return infer_chain<TypeOnly>(cx, e, n, PendingArguments());
}

TypeResult infer_type_binary_numeric(TypingContext& cx, const LExpr& e, const node::OverloadedBinaryNumeric& n) {
  return infer_chain<TypeOnly>(cx, e, n, PendingArguments());
}

}  // namespace corvane::typing::checker
