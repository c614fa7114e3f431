// Inference rule of Subscript (x[i, j]): the body, then every subscript
// left to right, then subscript resolution, which decides what may be
// indexed by what. The rule itself makes no decision about shapes or keys.
#include <array>
#include <optional>
#include <span>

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

// Indexing an array by names and literals (x[i] in a loop, v[i, j] in a
// sum's body) is resolved from the subscripts' types: their typed nodes
// would be built only to be read for their types, since neither kind is a
// slice. Anything else, failures included, takes the full rule below, so
// its types, errors and frames are the full rule's.
constexpr std::size_t kLeafSubscripts = 4;

bool leaf_subscripts(const node::Subscript& n) {
  const std::size_t count = n.subscripts.inner.size();
  if (count == 0 || count > kLeafSubscripts) return false;
  for (const LExpr& s : n.subscripts.inner) {
    if (!s.inner.is<node::Literal>() && !s.inner.is<node::FVar>()) return false;
  }
  return true;
}

std::optional<Type> leaf_subscript_type(TypingContext& cx, const node::Subscript& n, const Type& body) {
  if (!body.is<ast::ty::Tensor>() && !body.is<ast::ty::Jagged>()) return std::nullopt;
  std::array<Type, kLeafSubscripts> types;
  std::size_t count = 0;
  for (const LExpr& s : n.subscripts.inner) {
    auto t = cx.infer_type(s);
    if (!t.ok()) return std::nullopt;
    types[count++] = std::move(t).value();
  }
  return single_index_array_type(body, std::span<const Type>(types.data(), count));
}

[[gnu::noinline]] TypeResult finish_type_subscript(TypingContext& cx, const LExpr& e, const node::Subscript& n,
                                                   const Type& body) {
  if (leaf_subscripts(n)) {
    if (auto type = leaf_subscript_type(cx, n, body)) return type_without_arguments(std::move(*type), e.src_span);
  }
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
