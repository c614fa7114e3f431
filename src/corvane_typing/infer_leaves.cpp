// Inference of the leaves and signatures: literals, free and bound
// variables, type signatures and the category-label expressions.
#include <array>
#include <memory>
#include <utility>

#include "corvane_typing/builders.h"
#include "corvane_typing/checker_internal.h"
#include "corvane_typing/literal_types.h"

namespace corvane::typing::checker {

namespace {

// The type of a literal node: the record's own type, except that a string
// is the literal-string type of its one text, located at the literal.
Type literal_node_type(const ast::Located<ast::Literal>& literal) {
  if (const auto* s = std::get_if<ast::lit::String>(&literal.inner.v)) {
    ast::Variants variants;
    variants.insert(Symbol::intern(s->value.inner));
    return Type::make(ast::ty::LiteralString{ast::Located<ast::Variants>(std::move(variants), literal.src_span)});
  }
  return literal_own_type(literal.inner);
}

}  // namespace

InferResult infer_literal(TypingContext&, const LExpr& e, const node::Literal& n, const PendingArguments& args) {
  LExpr typed(Expr::make(node::Literal{ast::Located<ast::Literal>(literal_type(n.literal.inner), n.literal.src_span),
                                       typed_ext(n.ext, literal_node_type(n.literal))}),
              e.src_span);
  return apply_pending_arguments(std::move(typed), args, e.src_span);
}

TypeResult infer_type_literal(const LExpr& e, const node::Literal& n) {
  return type_without_arguments(literal_node_type(n.literal), e.src_span);
}

namespace {

// The typed node of a name without LaTeX of its own, shared between the
// references whose type is the same node: a chain of `x[i]` otherwise typed
// a fresh copy of `x` per element. Nodes are immutable, so sharing one
// changes nothing but identity; each slot holds its type, so a type node
// cannot be freed and another take its address while cached.
Expr typed_fvar_node(Symbol name, const ast::Extension& user, Type type) {
  if (!ast::extension_metadata(user).is_default()) return Expr::make(node::FVar{name, typed_ext(user, std::move(type))});
  struct Slot {
    Symbol name;
    Type type;
    Expr node;
  };
  constexpr std::size_t kSlots = 16;
  thread_local std::array<Slot, kSlots> slots;
  Slot& slot = slots[name.id() % kSlots];
  if (slot.node.empty() || !(slot.name == name) || !slot.type.same_node(type)) {
    slot.node = Expr::make(node::FVar{name, typed_ext(user, type)});
    slot.name = name;
    slot.type = std::move(type);
  }
  return slot.node;
}

}  // namespace

InferResult infer_fvar(TypingContext& cx, const LExpr& e, const node::FVar& n, const PendingArguments& args) {
  std::optional<Type> t = cx.fvar_type(n.name);
  // Inference reports an unbound name without a location.
  if (!t) return fail(te::UnboundVariable{n.name, SrcSpan()});
  LExpr typed(typed_fvar_node(n.name, n.ext, std::move(*t)), e.src_span);
  return apply_pending_arguments(std::move(typed), args, e.src_span);
}

TypeResult infer_type_fvar(TypingContext& cx, const LExpr& e, const node::FVar& n) {
  std::optional<Type> t = cx.fvar_type(n.name);
  if (!t) return fail(te::UnboundVariable{n.name, SrcSpan()});
  return type_without_arguments(std::move(*t), e.src_span);
}

InferResult infer_bvar(TypingContext&, const LExpr& e, const node::BVar& n, const PendingArguments&) {
  return fail(te::DanglingBoundVar{n.index, e.src_span});
}

namespace {

// Converts the signature into `out`. convert_type adds no frame of its own
// level; this rule adds the one ConvertType, so the stack is the same as
// convert_annotation's.
[[gnu::noinline]] std::unique_ptr<TypingError> convert_signature_framed(TypingContext& cx, const LType& sig,
                                                                      LType& out) {
  Result<LType, TypingError> r = cx.convert_type(sig);
  if (!r.ok()) {
    r.error().push(frame::ConvertType{sig});
    return std::make_unique<TypingError>(std::move(r).error());
  }
  out = std::move(r).value();
  return nullptr;
}

// The checked body specialised to the pending arguments, in the Sig node.
[[gnu::noinline]] void finish_sig(InferResult& r, const LExpr& e, const node::Sig& n, LType sig,
                                  const PendingArguments& args) {
  Result<Type, TypingError> t = infer_supertype(args, recorded_type(r.value()), e.src_span);
  if (!t.ok()) {
    r = err(std::move(t).error());
    return;
  }
  Type type = std::move(t).value();
  LExpr body = type.same_node(recorded_type(r.value())) ? std::move(r.value()) : with_type(r.value(), type);
  r.value() = LExpr(Expr::make(node::Sig{std::move(body), std::move(sig), typed_ext(n.ext, std::move(type))}),
                    e.src_span);
}

}  // namespace

InferResult infer_sig(TypingContext& cx, const LExpr& e, const node::Sig& n, const PendingArguments& args) {
  LType sig;
  std::unique_ptr<TypingError> failed = convert_signature_framed(cx, n.sig, sig);
  InferResult r = failed ? take_failure<LExpr>(std::move(failed)) : cx.check(n.body, sig);
  if (r.ok()) finish_sig(r, e, n, std::move(sig), args);
  return r;
}

InferResult infer_iter_category_labels(TypingContext& cx, const LExpr& e, const node::IterCategoryLabels& n,
                                       const PendingArguments& args) {
  if (!cx.has_category_label(n.name)) return fail(te::UnboundVariable{n.name, e.src_span});
  Type label = Type::make(ast::ty::CategoryLabel{ast::Located<Symbol>(n.name, e.src_span)});
  Type type = set_of(LType(std::move(label), e.src_span));
  LExpr typed(Expr::make(node::IterCategoryLabels{n.name, typed_ext(n.ext, std::move(type))}), e.src_span);
  return apply_pending_arguments(std::move(typed), args, e.src_span);
}

InferResult infer_category_label_count(TypingContext& cx, const LExpr& e, const node::CategoryLabelCount& n,
                                       const PendingArguments& args) {
  if (!cx.has_category_label(n.name)) return fail(te::UnboundVariable{n.name, e.src_span});
  LExpr typed(Expr::make(node::CategoryLabelCount{
                  n.name, typed_ext(n.ext, ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Natural))}),
              e.src_span);
  return apply_pending_arguments(std::move(typed), args, e.src_span);
}

}  // namespace corvane::typing::checker
