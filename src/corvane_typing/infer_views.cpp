// Inference rules of the views of arrays, sets and dictionaries: Rows,
// Indices, Enumerate and NDEnumerate (positions and elements), ToSet and
// Unique (a set-like value seen as a set) and DictOp (keys(), values(),
// items()). Each infers its one operand and asks one check for the result
// type and the evidence, which failures report at the node's span.
#include "corvane_typing/array_checks.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/checker_internal.h"
#include "corvane_typing/collection_evidence.h"
#include "corvane_typing/overload_enumerate.h"
#include "corvane_typing/set_iteration.h"

namespace corvane::typing::checker {

namespace {

// The node of kind P around the typed operand and the check's answer, then
// the common tail.
template <class P, class Check>
[[gnu::noinline]] InferResult finish_view(const LExpr& e, const P& n, LExpr operand, const PendingArguments& args,
                                          Check check) {
  // The check reads the typed operand by reference and has to finish before the operand is moved
  // into the new node below. A failed check returns here, so no node is built and the pending
  // arguments are not looked at.
  auto checked = check(operand);
  if (!checked.ok()) return err(std::move(checked).error());
  auto [type, evidence] = std::move(checked).value();
  // The input's own extension goes into typed_ext with the new type and evidence, and the node
  // keeps the span of e.
  LExpr out(Expr::make(P{std::move(operand), typed_ext(n.ext, std::move(type), std::move(evidence))}), e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

using Answer = Result<std::pair<Type, ast::Evidence>, TypingError>;

// Boxes whatever evidence struct a check returns, so that checks with different dictionary types
// all give finish_view the same Answer. An error passes through unchanged.
template <class Dict>
Answer boxed(Result<std::pair<Type, Dict>, TypingError> r) {
  if (!r.ok()) return err(std::move(r).error());
  auto [type, dict] = std::move(r).value();
  return std::pair<Type, ast::Evidence>{std::move(type), make_evidence(std::move(dict))};
}

// The set type of walking `t`, with its SetDict wrapped by `wrap`.
template <class Wrap>
Answer walked(Result<std::pair<Type, SetDict>, TypingError> r, Wrap wrap) {
  if (!r.ok()) return err(std::move(r).error());
  auto [type, dict] = std::move(r).value();
  // The wrapper runs before boxing, so the evidence stored is the wrapped struct, for instance an
  // EnumerateDict holding the SetDict, and not the bare SetDict.
  return std::pair<Type, ast::Evidence>{std::move(type), make_evidence(wrap(std::move(dict)))};
}

// Separate from finish_view because the view of a dictionary comes with no evidence: the type is
// computed here from the key and value types, and typed_ext gets the type alone.
[[gnu::noinline]] InferResult finish_dict_op(const LExpr& e, const node::DictOp& n, LExpr dict,
                                             const PendingArguments& args) {
  // A reference to the type recorded in dict, so everything needed from it is copied into element
  // before dict is moved into the node.
  const Type& t = recorded_type(dict);
  auto view = dict_view(t);
  // Partial and total dictionaries are both accepted. For any other type the failure carries the
  // operand as it was before typing, at the operand's own span, where the other views report at
  // the span of e.
  if (!view) return fail(te::ExpectedDict{t, n.dict, n.dict.src_span});
  // Starts as the answer for keys() and is replaced for the other two kinds. For a dictionary from
  // strings to integers, keys() gives a set of strings, values() a set of integers and items() a
  // set of (string, integer) tuples.
  Type element = view->key->inner;
  if (n.op.inner == ast::DictOpKind::Values) element = view->value->inner;
  if (n.op.inner == ast::DictOpKind::Items) element = tuple_of({LType(view->key->inner), LType(view->value->inner)});
  LExpr out(Expr::make(node::DictOp{n.op, std::move(dict), typed_ext(n.ext, set_of(LType(std::move(element))))}),
            e.src_span);
  return apply_pending_arguments(std::move(out), args, e.src_span);
}

}  // namespace

InferResult infer_rows(TypingContext& cx, const LExpr& e, const node::Rows& n, const PendingArguments& args) {
  auto array = cx.infer(n.array);
  // A failure of the operand is returned as it came, before any check of the view itself.
  if (!array.ok()) return array;
  return finish_view(e, n, std::move(array).value(), args, [&](const LExpr& typed) {
    // This check takes the typed node as well as its type, as those of Indices and NDEnumerate do;
    // the set-like views below pass the type alone.
    return boxed(typing_check_rows(recorded_type(typed), typed, e.src_span));
  });
}

InferResult infer_indices(TypingContext& cx, const LExpr& e, const node::Indices& n, const PendingArguments& args) {
  auto array = cx.infer(n.array);
  if (!array.ok()) return array;
  return finish_view(e, n, std::move(array).value(), args, [&](const LExpr& typed) {
    return boxed(typing_check_indices(recorded_type(typed), typed, e.src_span));
  });
}

InferResult infer_enumerate(TypingContext& cx, const LExpr& e, const node::Enumerate& n,
                            const PendingArguments& args) {
  auto operand = cx.infer(n.operand);
  if (!operand.ok()) return operand;
  return finish_view(e, n, std::move(operand).value(), args, [&](const LExpr& typed) {
    // Iteration is resolved as a set walk, and the resulting SetDict is wrapped so that the
    // evidence says enumeration.
    return walked(resolve_enumerate(recorded_type(typed), e.src_span),
                  [](SetDict d) { return EnumerateDict{std::move(d)}; });
  });
}

InferResult infer_ndenumerate(TypingContext& cx, const LExpr& e, const node::NDEnumerate& n,
                              const PendingArguments& args) {
  auto operand = cx.infer(n.operand);
  if (!operand.ok()) return operand;
  return finish_view(e, n, std::move(operand).value(), args, [&](const LExpr& typed) {
    return boxed(typing_check_ndenumerate(recorded_type(typed), typed, e.src_span));
  });
}

InferResult infer_to_set(TypingContext& cx, const LExpr& e, const node::ToSet& n, const PendingArguments& args) {
  auto operand = cx.infer(n.operand);
  if (!operand.ok()) return operand;
  return finish_view(e, n, std::move(operand).value(), args, [&](const LExpr& typed) {
    // The identity wrapper leaves the SetDict itself as the evidence, unlike Enumerate and Unique,
    // which put it in a struct of their own.
    return walked(typing_check_set_iteration(recorded_type(typed), e.src_span), [](SetDict d) { return d; });
  });
}

InferResult infer_unique(TypingContext& cx, const LExpr& e, const node::Unique& n, const PendingArguments& args) {
  auto operand = cx.infer(n.operand);
  if (!operand.ok()) return operand;
  return finish_view(e, n, std::move(operand).value(), args, [&](const LExpr& typed) {
    // Asks resolve_set_like rather than the set iteration check that ToSet uses, so the two rules
    // need not accept the same operands.
    return walked(resolve_set_like(recorded_type(typed), e.src_span),
                  [](SetDict d) { return UniqueDict{std::move(d)}; });
  });
}

InferResult infer_dict_op(TypingContext& cx, const LExpr& e, const node::DictOp& n, const PendingArguments& args) {
  auto dict = cx.infer(n.dict);
  if (!dict.ok()) return dict;
  // The operand's type is not examined until finish_dict_op, which is where a value that is not a
  // dictionary is refused.
  return finish_dict_op(e, n, std::move(dict).value(), args);
}

}  // namespace corvane::typing::checker
