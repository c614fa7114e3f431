// Inference of the collection literals: tuples, lists (which become
// tensors), dictionaries (partial dictionaries) and slices. The pending-
// argument guard runs in the dispatcher before these rules.
#include <memory>
#include <utility>

#include "corvane_typing/builders.h"
#include "corvane_typing/checker_internal.h"
#include "corvane_typing/element_steps.h"
#include "corvane_typing/lattice.h"
#include "corvane_typing/literal_types.h"

namespace corvane::typing::checker {

namespace {

// The join of the element types, from the last element back to the first
// (accumulator first); none at the first pair without a join. Two handles
// of the same scalar node join to themselves, which spares the lattice a
// million identical joins in a long literal.
std::optional<Type> join_elements(const std::vector<LExpr>& typed) {
  Type acc = recorded_type(typed.back());
  for (std::size_t i = typed.size() - 1; i-- > 0;) {
    const Type& t = recorded_type(typed[i]);
    if (acc.same_node(t) && t.is<ast::ty::Scalar>()) continue;
    std::optional<Type> j = join(std::move(acc), t);
    if (!j) return std::nullopt;
    acc = std::move(*j);
  }
  return acc;
}

// The axis of a list literal of n elements: RangeNat bounded by the typed
// literal n, without spans.
DimensionSpec literal_dimension(std::size_t n) {
  return DimensionSpec::specified(LType(range_nat(LExpr(typed_int_literal(static_cast<std::int64_t>(n))))));
}

// Infers each expression into `out`, first to last; the first failure
// comes back on the heap.
[[gnu::noinline]] std::unique_ptr<TypingError> infer_each(TypingContext& cx, const std::vector<LExpr>& exprs,
                                                          std::vector<LExpr>& out) {
  out.reserve(exprs.size());
  for (const LExpr& c : exprs) {
    InferResult r = cx.infer(c);
    if (!r.ok()) return std::make_unique<TypingError>(std::move(r).error());
    out.push_back(std::move(r).value());
  }
  return nullptr;
}

[[gnu::noinline]] InferResult build_tuple(const LExpr& e, const node::Tuple& n, std::vector<LExpr>& typed,
                                          const PendingArguments& args) {
  Type type = tuple_of(tuple_component_types(typed));
  LExpr out(Expr::make(node::Tuple{std::move(typed), typed_ext(n.ext, std::move(type))}), e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

[[gnu::noinline]] InferResult build_list(const LExpr& e, const node::List& n, std::vector<LExpr>& typed,
                                         const PendingArguments& args) {
  if (typed.empty()) return fail(te::CouldNotInferEmptyListType{{}, e.src_span});
  std::optional<Type> joined = join_elements(typed);
  if (!joined) {
    std::vector<Type> types = list_element_types(typed);
    return fail(te::IncompatibleTypesForList{{std::move(typed)}, {std::move(types)}, e.src_span});
  }
  Type type;
  if (const auto* t = joined->dyn<ast::ty::Tensor>()) {
    ast::TensorSpec spec = t->spec;
    spec.shape.insert(spec.shape.begin(), literal_dimension(typed.size()));
    type = Type::make(ast::ty::Tensor{std::move(spec)});
  } else {
    type = Type::make(ast::ty::Tensor{tensor_spec({literal_dimension(typed.size())}, LType(std::move(*joined)))});
  }
  LExpr out(Expr::make(node::List{std::move(typed), typed_ext(n.ext, std::move(type))}), e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

}  // namespace

InferResult infer_tuple(TypingContext& cx, const LExpr& e, const node::Tuple& n, const PendingArguments& args) {
  std::vector<LExpr> typed;
  if (auto failed = infer_each(cx, n.components, typed)) return take_failure<LExpr>(std::move(failed));
  return build_tuple(e, n, typed, args);
}

InferResult infer_list(TypingContext& cx, const LExpr& e, const node::List& n, const PendingArguments& args) {
  std::vector<LExpr> typed;
  if (auto failed = infer_each(cx, n.elements, typed)) return take_failure<LExpr>(std::move(failed));
  return build_list(e, n, typed, args);
}

namespace {

[[gnu::noinline]] InferResult build_dict(const LExpr& e, const node::Dict& n, ast::DictEntries& typed,
                                         const PendingArguments& args) {
  if (typed.empty()) return fail(te::CouldNotInferEmptyDictType{std::move(typed), e.src_span});
  std::vector<std::pair<Type, Type>> types = dict_entry_types(typed);
  std::pair<Type, Type> last = types.back();
  std::vector<std::pair<Type, Type>> rest(types.begin(), types.end() - 1);
  std::optional<std::pair<Type, Type>> joined = join_all_pairs(std::move(last), std::move(rest));
  if (!joined) return fail(te::IncompatibleTypesForDict{std::move(typed), {std::move(types)}, e.src_span});
  Type type = partial_dict(LType(std::move(joined->first)), LType(std::move(joined->second)));
  LExpr out(Expr::make(node::Dict{std::move(typed), typed_ext(n.ext, std::move(type))}), e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

}  // namespace

InferResult infer_dict(TypingContext& cx, const LExpr& e, const node::Dict& n, const PendingArguments& args) {
  ast::DictEntries typed;
  if (auto failed = infer_dict_entries(cx, n.entries, typed)) return take_failure<LExpr>(std::move(failed));
  return build_dict(e, n, typed, args);
}

InferResult infer_slice(TypingContext& cx, const LExpr& e, const node::Slice& n, const PendingArguments& args) {
  ast::SliceSpec spec;
  for (auto [part, out] : {std::pair{&n.spec.inner.start, &spec.start}, std::pair{&n.spec.inner.stop, &spec.stop},
                           std::pair{&n.spec.inner.step, &spec.step}}) {
    if (!*part) continue;
    InferResult r = cx.check_static_integer(**part);
    if (!r.ok()) return r;
    *out = std::move(r).value();
  }
  LExpr out(Expr::make(node::Slice{ast::Located<ast::SliceSpec>(std::move(spec), n.spec.src_span),
                                   typed_ext(n.ext, ast::make_slice())}),
            e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

}  // namespace corvane::typing::checker

namespace corvane::typing {

Result<LExpr, TypingError> TypingContext::check_static_integer(const LExpr& e) {
  return check(e, LType(ast::make_scalar(ast::Stage::Static, ast::ScalarKind::Integer)));
}

}  // namespace corvane::typing
