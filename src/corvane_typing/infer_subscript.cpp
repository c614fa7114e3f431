// Inference rule of Subscript (x[i, j]): the body, then every subscript
// left to right, then subscript resolution, which decides what may be
// indexed by what. The rule itself makes no decision about shapes or keys.
#include "corvane_typing/checker_internal.h"
#include "corvane_typing/overload_subscript.h"

namespace corvane::typing::checker {

namespace {

// Resolution reads each subscript's form (a bare slice, a literal tuple
// position) as well as its type, so it gets the typed nodes, without
// their spans.
[[gnu::noinline]] InferResult finish_subscript(const LExpr& e, const node::Subscript& n, LExpr body,
                                               std::vector<LExpr> typed, const PendingArguments& args) {
  std::vector<LExpr> nodes;
  nodes.reserve(typed.size());
  for (const LExpr& s : typed) nodes.emplace_back(s.inner);
  auto resolved = resolve_index_overload(recorded_type(body), nodes, e.src_span);
  if (!resolved.ok()) return err(std::move(resolved).error());
  auto [type, dict] = std::move(resolved).value();
  LExpr out(Expr::make(node::Subscript{std::move(body), ast::Located<std::vector<LExpr>>(std::move(typed),
                                                                                          n.subscripts.src_span),
                                       typed_ext(n.ext, std::move(type), make_evidence(std::move(dict)))}),
            e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

}  // namespace

// No guard: a subscript may be a function (an element of a tuple of
// functions); pending arguments reach the common tail after resolution.
InferResult infer_subscript(TypingContext& cx, const LExpr& e, const node::Subscript& n,
                            const PendingArguments& args) {
  auto body = cx.infer(n.body);
  if (!body.ok()) return body;
  std::vector<LExpr> typed;
  typed.reserve(n.subscripts.inner.size());
  for (const LExpr& s : n.subscripts.inner) {
    auto t = cx.infer(s);
    if (!t.ok()) return t;
    typed.push_back(std::move(t).value());
  }
  return finish_subscript(e, n, std::move(body).value(), std::move(typed), args);
}

// The same without the typed node: the body's type, and the subscripts as
// typed nodes without spans, which is all resolution reads of them.
TypeResult infer_type_subscript(TypingContext& cx, const LExpr& e, const node::Subscript& n) {
  auto body = cx.infer_type(n.body);
  if (!body.ok()) return body;
  std::vector<LExpr> nodes;
  nodes.reserve(n.subscripts.inner.size());
  for (const LExpr& s : n.subscripts.inner) {
    auto t = cx.infer(s);
    if (!t.ok()) return err(std::move(t).error());
    nodes.emplace_back(std::move(t).value().inner);
  }
  auto resolved = resolve_index_overload(body.value(), nodes, e.src_span);
  if (!resolved.ok()) return err(std::move(resolved).error());
  return type_without_arguments(std::move(resolved.value().first), e.src_span);
}

}  // namespace corvane::typing::checker
