// Inference rule of Subscript (x[i, j]): the body, then every subscript
// left to right, then subscript resolution, which decides what may be
// indexed by what. The rule itself makes no decision about shapes or keys.
#include "corvane_typing/checker_internal.h"
#include "corvane_typing/overload_subscript.h"

namespace corvane::typing::checker {

namespace {

// Every subscript typed, left to right; the first failure stops.
Result<std::vector<LExpr>, TypingError> infer_subscripts(TypingContext& cx, const node::Subscript& n) {
  std::vector<LExpr> typed;
  typed.reserve(n.subscripts.inner.size());
  for (const LExpr& s : n.subscripts.inner) {
    auto t = cx.infer(s);
    if (!t.ok()) return err(std::move(t).error());
    typed.push_back(std::move(t).value());
  }
  return typed;
}

// Resolution reads each subscript's form (a bare slice, a literal tuple
// position) as well as its type, so it gets the typed nodes, without
// their spans.
Result<std::pair<Type, SubscriptDict>, TypingError> resolve_typed_subscripts(const Type& body,
                                                                           const std::vector<LExpr>& typed,
                                                                           SrcSpan loc) {
  std::vector<LExpr> nodes;
  nodes.reserve(typed.size());
  for (const LExpr& s : typed) nodes.emplace_back(s.inner);
  return resolve_index_overload(body, nodes, loc);
}

[[gnu::noinline]] InferResult finish_subscript(const LExpr& e, const node::Subscript& n, LExpr body,
                                               std::vector<LExpr> typed, const PendingArguments& args) {
  auto resolved = resolve_typed_subscripts(recorded_type(body), typed, e.src_span);
  if (!resolved.ok()) return err(std::move(resolved).error());
  auto [type, dict] = std::move(resolved).value();
  LExpr out(Expr::make(node::Subscript{std::move(body), ast::Located<std::vector<LExpr>>(std::move(typed),
                                                                                          n.subscripts.src_span),
                                       typed_ext(n.ext, std::move(type), make_evidence(std::move(dict)))}),
            e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

[[gnu::noinline]] TypeResult finish_type_subscript(TypingContext& cx, const LExpr& e, const node::Subscript& n,
                                                   const Type& body) {
  auto typed = infer_subscripts(cx, n);
  if (!typed.ok()) return err(std::move(typed).error());
  auto resolved = resolve_typed_subscripts(body, typed.value(), e.src_span);
  if (!resolved.ok()) return err(std::move(resolved).error());
  return type_without_arguments(std::move(resolved.value().first), e.src_span);
}

}  // namespace

// No guard: a subscript may be a function (an element of a tuple of
// functions); pending arguments reach the common tail after resolution.
InferResult infer_subscript(TypingContext& cx, const LExpr& e, const node::Subscript& n,
                            const PendingArguments& args) {
  auto body = cx.infer(n.body);
  if (!body.ok()) return body;
  // The loop stays in this frame (not infer_subscripts'): subscripts
  // nested in subscripts recurse through it, one frame per level.
  std::vector<LExpr> typed;
  typed.reserve(n.subscripts.inner.size());
  for (const LExpr& s : n.subscripts.inner) {
    auto t = cx.infer(s);
    if (!t.ok()) return t;
    typed.push_back(std::move(t).value());
  }
  return finish_subscript(e, n, std::move(body).value(), std::move(typed), args);
}

// The same without the typed node: the body by its type only. The
// subscripts and the resolution are out of line, so that bodies nested in
// bodies keep one small frame per level.
TypeResult infer_type_subscript(TypingContext& cx, const LExpr& e, const node::Subscript& n) {
  auto body = cx.infer_type(n.body);
  if (!body.ok()) return body;
  return finish_type_subscript(cx, e, n, body.value());
}

}  // namespace corvane::typing::checker
