// Inference rules of the generators: GenArray (genarray(f, shape), the
// tensor of f at every index) and GenDict (gendict(keys, f), the total
// dictionary of f at every member of a key set). The function's parameter
// type comes from the shape or the key set before the function is looked
// at.
#include "corvane_typing/builders.h"
#include "corvane_typing/checker_internal.h"
#include "corvane_typing/dict_key_check.h"
#include "corvane_typing/element_steps.h"
#include "corvane_typing/normalize.h"
#include "corvane_typing/set_conversion.h"
#include "corvane_typing/set_iteration.h"

namespace corvane::typing::checker {

namespace {

// The index type of a generated array: one RangeNat per axis, a tuple of
// them for any other number of axes than one.
Type index_type(const std::vector<LExpr>& shape) {
  if (shape.size() == 1) return range_nat(shape[0]);
  std::vector<LType> components;
  components.reserve(shape.size());
  for (const LExpr& d : shape) components.emplace_back(range_nat(d));
  return tuple_of(std::move(components));
}

[[gnu::noinline]] InferResult finish_gen_array(TypingContext& cx, const LExpr& e, const node::GenArray& n,
                                               std::vector<LExpr> shape, const PendingArguments& args) {
  auto arrow = cx.infer_arrow(n.func, LType(index_type(shape)), args);
  if (!arrow.ok()) return err(std::move(arrow).error());
  TypedArrow f = std::move(arrow).value();
  Type type = Type::make(ast::ty::Tensor{tensor_spec(shape_index_types(shape), LType(std::move(f.codomain)))});
  LExpr out(Expr::make(node::GenArray{std::move(f.function), std::move(shape), typed_ext(n.ext, std::move(type))}),
            e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

// The typed set conversion of a key set, without a span. It is typed as
// the set of the key type the check accepted (a key set is often not a set
// itself: a natural, an array, a tuple of domains, a dictionary), so that
// an element of it always resolves; its evidence is the key set's walk.
LExpr make_typed_to_set(LExpr key_set, Type element, SetDict dict) {
  return LExpr(Expr::make(node::ToSet{
      std::move(key_set), ast::WithTypeAndDictionary{set_of(LType(std::move(element))), make_evidence(std::move(dict)),
                                                     ast::LaTeXMetadata{}}}));
}

// The key type of a generated dictionary: an element of the key set's
// conversion, normalised (RangeNat over a natural bound, binary over the
// constant 2). Over the labels of a category-label set it is that label;
// the conversion stands between the element and the labels, so identity
// conversions are looked through here as type equivalence does.
Type gen_dict_key_type(const LExpr& to_set) {
  const LExpr& stripped = strip_identity_to_set_ref(to_set);
  if (const auto* labels = stripped.inner.dyn<node::IterCategoryLabels>()) {
    return Type::make(ast::ty::CategoryLabel{ast::Located<Symbol>(labels->name)});
  }
  return normalize(element_of(to_set), kStandardPasses);
}

[[gnu::noinline]] InferResult finish_gen_dict(TypingContext& cx, const LExpr& e, const node::GenDict& n,
                                              LExpr key_set, const PendingArguments& args) {
  auto walked = typing_check_set_iteration(recorded_type(key_set), e.src_span);
  if (!walked.ok()) return err(std::move(walked).error());
  SetDict dict = std::move(walked).value().second;
  Type element = set_dict_element_type(dict);
  auto key_ok = check_dict_key_type(element, key_set.src_span);
  if (!key_ok.ok()) return err(std::move(key_ok).error());
  auto arrow = cx.infer_arrow(n.func, LType(element), args);
  if (!arrow.ok()) return err(std::move(arrow).error());
  TypedArrow f = std::move(arrow).value();
  Type key = gen_dict_key_type(make_typed_to_set(key_set, std::move(element), dict));
  Type type = total_dict(LType(std::move(key)), LType(std::move(f.codomain)));
  LExpr out(Expr::make(node::GenDict{std::move(key_set), std::move(f.function),
                                     typed_ext(n.ext, std::move(type), make_evidence(std::move(dict)))}),
            e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

}  // namespace

InferResult infer_gen_array(TypingContext& cx, const LExpr& e, const node::GenArray& n,
                            const PendingArguments& args) {
  auto shape = infer_natural_dims(cx, n.shape);
  if (!shape.ok()) return err(std::move(shape).error());
  return finish_gen_array(cx, e, n, std::move(shape).value(), args);
}

InferResult infer_gen_dict(TypingContext& cx, const LExpr& e, const node::GenDict& n,
                           const PendingArguments& args) {
  auto key_set = cx.infer(n.key_set);
  if (!key_set.ok()) return key_set;
  return finish_gen_dict(cx, e, n, std::move(key_set).value(), args);
}

}  // namespace corvane::typing::checker
