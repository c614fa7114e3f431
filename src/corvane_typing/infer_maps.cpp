// Inference rules of the higher-order and shifting collection operations:
// Map (x.map(f)), Roll (x.roll(offset, axis)), Filter (x.filter(p)) and
// FlatMap (x.flat_map(f)). The element type is taken from the collection
// before the function is looked at; functions are typed in function
// position against it (TypingContext::infer_arrow).
#include "corvane_typing/array_checks.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/checker_internal.h"
#include "corvane_typing/collection_evidence.h"
#include "corvane_typing/set_iteration.h"
#include "corvane_typing/tensor_like_spec.h"

namespace corvane::typing::checker {

namespace {

// The type each member of a mapped collection has: an array's element, a
// set's element, or the naturals below a natural scalar.
[[gnu::noinline]] Result<Type, TypingError> mapped_element_type(const Type& t, SrcSpan loc) {
  // The tensor-like reading is tried first, then the set, and the natural scalar last; the first
  // match decides the element type.
  if (auto spec = TensorLikeSpec::of(t)) return spec->element().inner;
  if (const auto* s = t.dyn<ast::ty::Set>()) return s->element.inner;
  // The answer is the plain static natural, not `t` itself, so an operand with a narrower type
  // that still fits gives the function the wider parameter type.
  if (fits(t, static_natural())) return static_natural();
  return fail(te::InstanceNotFound{"element-wise mapping", t, loc});
}

// Expects `arg` already typed. The pending arguments are used twice: while the function is typed,
// and again on the finished Map node.
[[gnu::noinline]] InferResult finish_map(TypingContext& cx, const LExpr& e, const node::Map& n, LExpr arg,
                                         const PendingArguments& args) {
  // `t` refers to the type held by `arg`, so every use of it has to come before `arg` is moved
  // into the Map node.
  const Type& t = recorded_type(arg);
  auto element = mapped_element_type(t, e.src_span);
  if (!element.ok()) return err(std::move(element).error());
  auto arrow = cx.infer_arrow(n.func, LType(std::move(element).value()), args);
  if (!arrow.ok()) return err(std::move(arrow).error());
  TypedArrow f = std::move(arrow).value();
  // The result type is not built here: the functor check derives it, with the evidence, from the
  // collection type and the typed function's own domain and codomain. Its failure carries an empty
  // span, whereas an unsuitable collection is reported at the whole expression.
  auto checked = typing_check_functor(FunctorTypes{t, f.domain, f.codomain}, SrcSpan{});
  if (!checked.ok()) return err(std::move(checked).error());
  auto [type, dict] = std::move(checked).value();
  LExpr out(Expr::make(node::Map{std::move(f.function), std::move(arg),
                                 typed_ext(n.ext, std::move(type), make_evidence(std::move(dict)))}),
            e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

[[gnu::noinline]] InferResult finish_roll(TypingContext& cx, const LExpr& e, const node::Roll& n, LExpr array,
                                          const PendingArguments& args) {
  const Type& t = recorded_type(array);
  // Only a Tensor type itself passes, a narrower test than the tensor-like one used for mapping.
  // The failure points at the array operand, not at the whole roll.
  const auto* tensor = t.dyn<ast::ty::Tensor>();
  if (!tensor) return mismatch("tensor", type_text(t), n.array.src_span);
  // The offset is checked against a static integer rather than a natural, so negative shifts are
  // accepted. This runs before the axis test, so when both are wrong the offset is the one
  // reported.
  auto offset = cx.check(n.offset, LType(scalar(Stage::Static, ScalarKind::Integer)));
  if (!offset.ok()) return offset;
  const std::uint64_t ndim = tensor->spec.shape.size();
  // Axes count from zero: with two dimensions, axes 0 and 1 pass and 2 gives InvalidAxis with axis
  // 2 and rank 2. With no dimensions any given axis fails, while an absent axis is accepted at
  // every rank.
  if (n.axis && *n.axis >= ndim) return fail(te::InvalidAxis{*n.axis, ndim, e.src_span});
  // Rolling keeps the shape and element type, so the array's type is the result's. The copy is
  // needed because `t` lives in `array`, which is moved away while the node below is built.
  Type type = t;
  LExpr out(Expr::make(node::Roll{std::move(array), std::move(offset).value(), n.axis,
                                  typed_ext(n.ext, std::move(type))}),
            e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

// The set-iteration failure of a filter names the predicate, where the
// walk is asked for.
[[gnu::noinline]] InferResult finish_filter(TypingContext& cx, const LExpr& e, const node::Filter& n,
                                            LExpr operand, const PendingArguments& args) {
  // The walk supplies both the result type and the evidence, so the filter is typed as the set the
  // walk yields, even if the operand has another iterable type.
  auto walked = typing_check_set_iteration(recorded_type(operand), n.predicate.src_span);
  if (!walked.ok()) return err(std::move(walked).error());
  auto [set_type, dict] = std::move(walked).value();
  // The element type is read from `dict` before the evidence below takes it over. The predicate is
  // checked against a complete arrow to bool and is not given the pending arguments; those are
  // applied only to the finished filter.
  Type predicate_type = arrow(LType(set_dict_element_type(dict)), LType(ast::make_bool()));
  auto predicate = cx.check(n.predicate, LType(std::move(predicate_type)));
  if (!predicate.ok()) return predicate;
  LExpr out(Expr::make(node::Filter{std::move(predicate).value(), std::move(operand),
                                    typed_ext(n.ext, std::move(set_type),
                                              make_evidence(FilterDict{std::move(dict)}))}),
            e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

[[gnu::noinline]] InferResult finish_flat_map(TypingContext& cx, const LExpr& e, const node::FlatMap& n, LExpr arg,
                                              const PendingArguments& args) {
  auto domain = typing_check_set_iteration(recorded_type(arg), arg.src_span);
  if (!domain.ok()) return err(std::move(domain).error());
  SetDict domain_dict = std::move(domain).value().second;
  // Only the evidence of the first walk is kept, and the function's parameter type comes from it.
  auto arrow = cx.infer_arrow(n.func, LType(set_dict_element_type(domain_dict)), args);
  if (!arrow.ok()) return err(std::move(arrow).error());
  TypedArrow f = std::move(arrow).value();
  // The function's result must itself be iterable, and a failure is reported at the function.
  auto codomain = typing_check_set_iteration(f.codomain, f.function.src_span);
  if (!codomain.ok()) return err(std::move(codomain).error());
  SetDict codomain_dict = std::move(codomain).value().second;
  // One level of nesting is removed: a function returning a set of T gives a set of T, not a set
  // of sets. The type is computed before `codomain_dict` is moved into the evidence, where the
  // domain's walk comes first and the codomain's second.
  Type type = set_of(LType(set_dict_element_type(codomain_dict)));
  LExpr out(Expr::make(node::FlatMap{std::move(f.function), std::move(arg),
                                     typed_ext(n.ext, std::move(type),
                                               make_evidence(FlatMapDict{std::move(domain_dict),
                                                                         std::move(codomain_dict)}))}),
            e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

}  // namespace

// The collection is inferred without the pending arguments, since they belong to the result of the
// map. Its failure is returned unchanged and the function is then never looked at.
InferResult infer_map(TypingContext& cx, const LExpr& e, const node::Map& n, const PendingArguments& args) {
  auto arg = cx.infer(n.arg);
  if (!arg.ok()) return arg;
  return finish_map(cx, e, n, std::move(arg).value(), args);
}

// Only the array is typed here. The offset waits until the array is known to be a tensor, so a
// wrong array type is reported ahead of a bad offset.
InferResult infer_roll(TypingContext& cx, const LExpr& e, const node::Roll& n, const PendingArguments& args) {
  auto array = cx.infer(n.array);
  if (!array.ok()) return array;
  return finish_roll(cx, e, n, std::move(array).value(), args);
}

InferResult infer_filter(TypingContext& cx, const LExpr& e, const node::Filter& n, const PendingArguments& args) {
  auto operand = cx.infer(n.operand);
  if (!operand.ok()) return operand;
  return finish_filter(cx, e, n, std::move(operand).value(), args);
}

// Two set walks follow once the collection is typed, one over its type and one over the function's
// codomain; the second cannot start until the first has given the function its parameter type.
InferResult infer_flat_map(TypingContext& cx, const LExpr& e, const node::FlatMap& n,
                           const PendingArguments& args) {
  auto arg = cx.infer(n.arg);
  if (!arg.ok()) return arg;
  return finish_flat_map(cx, e, n, std::move(arg).value(), args);
}

}  // namespace corvane::typing::checker
