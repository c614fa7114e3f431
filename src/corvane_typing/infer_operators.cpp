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

// The typed node of kind P with the typed operands, the located operator
// and the resolver's answer; then the common tail.
template <class P, class Evidence, class... Operands>
InferResult finish(const LExpr& e, const P& n, std::pair<Type, Evidence> resolved, const PendingArguments& args,
                   Operands&&... typed) {
  ast::Extension ext = typed_ext(n.ext, std::move(resolved.first), make_evidence(std::move(resolved.second)));
  LExpr out(Expr::make(P{n.op, std::forward<Operands>(typed)..., std::move(ext)}), e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

// The resolution and the node, out of line: the rules above recurse
// through the operands, and their frames stay small when the resolver's
// answer and the node building live in frames of their own.
[[gnu::noinline]] InferResult resolve_shape_op(const LExpr& e, const node::OverloadedShapeOp& n, LExpr arg,
                                               const PendingArguments& args) {
  auto r = typing_check_tensor_like_op(recorded_type(arg), n.op.inner, n.op.src_span);
  if (!r.ok()) return err(std::move(r).error());
  return finish(e, n, std::move(r).value(), args, std::move(arg));
}

[[gnu::noinline]] InferResult resolve_unary_numeric_node(const LExpr& e, const node::OverloadedUnaryNumeric& n,
                                                         LExpr arg, const PendingArguments& args) {
  auto r = resolve_unary_numeric(recorded_type(arg), n.op.inner, n.op.src_span);
  if (!r.ok()) return err(std::move(r).error());
  return finish(e, n, std::move(r).value(), args, std::move(arg));
}

[[gnu::noinline]] InferResult resolve_unary_logical_node(const LExpr& e, const node::OverloadedUnaryLogical& n,
                                                         LExpr arg, const PendingArguments& args) {
  auto r = resolve_unary_logical(recorded_type(arg), n.op.inner, n.op.src_span);
  if (!r.ok()) return err(std::move(r).error());
  return finish(e, n, std::move(r).value(), args, std::move(arg));
}

[[gnu::noinline]] InferResult resolve_binary_node(const LExpr& e, const node::OverloadedBinaryLogical& n,
                                                   LExpr lhs, LExpr rhs, const PendingArguments& args) {
  auto r = resolve_binary_logical(recorded_type(lhs), recorded_type(rhs), n.op.inner, n.op.src_span);
  if (!r.ok()) return err(std::move(r).error());
  return finish(e, n, std::move(r).value(), args, std::move(lhs), std::move(rhs));
}

[[gnu::noinline]] InferResult resolve_binary_node(const LExpr& e, const node::OverloadedBinaryNumeric& n,
                                                   LExpr lhs, LExpr rhs, const PendingArguments& args) {
  auto r = resolve_binary_numeric(recorded_type(lhs), recorded_type(rhs), n.op.inner, n.op.src_span);
  if (!r.ok()) return err(std::move(r).error());
  return finish(e, n, std::move(r).value(), args, std::move(lhs), std::move(rhs));
}

// Both operands, left before right, then the operator's resolution; inlined
// into each rule, so a level of an operator chain keeps a single frame with
// one operand result live at a time.
template <class P>
[[gnu::always_inline]] inline InferResult infer_binary(TypingContext& cx, const LExpr& e, const P& n,
                                                       const PendingArguments& args) {
  LExpr lhs;
  {
    auto r = cx.infer(n.lhs);
    if (!r.ok()) return r;
    lhs = std::move(r).value();
  }
  LExpr rhs;
  {
    auto r = cx.infer(n.rhs);
    if (!r.ok()) return r;
    rhs = std::move(r).value();
  }
  return resolve_binary_node(e, n, std::move(lhs), std::move(rhs), args);
}

}  // namespace

InferResult infer_shape_op(TypingContext& cx, const LExpr& e, const node::OverloadedShapeOp& n,
                           const PendingArguments& args) {
  auto arg = cx.infer(n.arg);
  if (!arg.ok()) return arg;
  return resolve_shape_op(e, n, std::move(arg).value(), args);
}

InferResult infer_unary_numeric(TypingContext& cx, const LExpr& e, const node::OverloadedUnaryNumeric& n,
                                const PendingArguments& args) {
  auto arg = cx.infer(n.arg);
  if (!arg.ok()) return arg;
  return resolve_unary_numeric_node(e, n, std::move(arg).value(), args);
}

InferResult infer_unary_logical(TypingContext& cx, const LExpr& e, const node::OverloadedUnaryLogical& n,
                                const PendingArguments& args) {
  auto arg = cx.infer(n.arg);
  if (!arg.ok()) return arg;
  return resolve_unary_logical_node(e, n, std::move(arg).value(), args);
}

InferResult infer_binary_logical(TypingContext& cx, const LExpr& e, const node::OverloadedBinaryLogical& n,
                                 const PendingArguments& args) {
  return infer_binary(cx, e, n, args);
}

namespace {

// The two Infer frames that the entry of a nested inference adds to its
// failure, with no pending arguments (see TypingContext::infer).
[[gnu::noinline, gnu::cold]] void push_nested_frames(TypingError& e, const std::vector<const LExpr*>& spine,
                                                     std::size_t level) {
  for (std::size_t j = level; j >= 1; --j) {
    e.push(frame::Infer{*spine[j], {}});
    e.push(frame::Infer{*spine[j], {}});
  }
}

}  // namespace

// A left-deep operator chain, as `e = e + x[i]` builds one in a Python
// loop, is walked down its left spine and typed back up with a loop: the
// recursion through each left operand would take a stack frame per level
// (some hundreds of bytes, for a million levels). Each level does what the
// recursive rule does, in the same order (left, right, resolution), and a
// failure at a level gets the frames that the nested entries of the levels
// above it would have added.
InferResult infer_binary_numeric(TypingContext& cx, const LExpr& e, const node::OverloadedBinaryNumeric& n,
                                 const PendingArguments& args) {
  if (!n.lhs.inner.is<node::OverloadedBinaryNumeric>()) return infer_binary(cx, e, n, args);
  std::vector<const LExpr*> spine{&e};
  for (const LExpr* at = &n.lhs; at->inner.is<node::OverloadedBinaryNumeric>();
       at = &at->inner.as<node::OverloadedBinaryNumeric>().lhs) {
    spine.push_back(at);
  }
  LExpr lhs;
  {
    std::size_t level = spine.size() - 1;
    auto r = cx.infer(spine[level]->inner.as<node::OverloadedBinaryNumeric>().lhs);
    if (!r.ok()) {
      push_nested_frames(r.error(), spine, level);
      return r;
    }
    lhs = std::move(r).value();
  }
  for (std::size_t level = spine.size(); level-- > 0;) {
    const LExpr& at = *spine[level];
    const auto& node = at.inner.as<node::OverloadedBinaryNumeric>();
    auto r = cx.infer(node.rhs);
    if (r.ok()) {
      LExpr rhs = std::move(r).value();
      r = resolve_binary_node(at, node, std::move(lhs), std::move(rhs), level == 0 ? args : PendingArguments());
    }
    if (!r.ok()) {
      push_nested_frames(r.error(), spine, level);
      return r;
    }
    lhs = std::move(r).value();
  }
  return InferResult(std::move(lhs));
}

}  // namespace corvane::typing::checker
