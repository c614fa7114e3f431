// Evaluation of the collection kinds: map, roll, filter and flat_map; the
// views rows, indices, enumerate, ndenumerate, set conversion, unique and
// the dictionary views; subscripts; generated arrays and dictionaries.
// A view whose operand is stuck on a lambda parameter records itself as a
// stuck computation instead of reading the operand.
#include <cstdint>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "corvane_typing/array_evidence.h"
#include "corvane_typing/collection_evidence.h"
#include "corvane_typing/set_dict.h"
#include "corvane_typing/subscript_dict.h"
#include "corvane_zelqa_compiler/eval/eval_nodes.h"
#include "corvane_zelqa_compiler/eval/expr_eval.h"
#include "corvane_zelqa_compiler/eval/typed_eval.h"
#include "corvane_zelqa_compiler/operations/array_enumeration.h"
#include "corvane_zelqa_compiler/operations/collection_map.h"
#include "corvane_zelqa_compiler/operations/dict_views.h"
#include "corvane_zelqa_compiler/operations/generated_containers.h"
#include "corvane_zelqa_compiler/operations/subscript_eval.h"
#include "corvane_zelqa_compiler/operations/to_set.h"
#include "corvane_zelqa_compiler/values/function_value.h"

namespace corvane::compiler::eval_nodes {

namespace {

// The stuck view is a successful result, not a failure, and is itself neutral. In
// `unique(indices(x))` with x stuck, indices returns a neutral value, unique finds it neutral in
// turn and wraps it again, so the whole chain is kept.
EvalValue stuck_view(FunctionValueKind kind, EvalValue operand) {
  return EvalValue::neutral(fv::unary_collection(kind, std::move(operand)));
}

// Lifts the set evaluators' result into the common value type; a failure passes through with its
// error as it was.
EvalResult<EvalValue> as_set(EvalResult<SetValue> s) {
  if (!s.ok()) return err(std::move(s).error());
  return EvalValue::set(std::move(s).value());
}

// The subscripts in order (the first failure is the result), then the
// subscript of the subject held in r, which the result replaces.
[[gnu::noinline]] void finish_subscript(const Compiler& c, const ast::node::Subscript& n, EvalResult<EvalValue>& r) {
  // r must hold the subject's value on entry. Staying out of line keeps this vector and the
  // temporaries out of the frame of `subscript`, which recurses through the subject before this is
  // called.
  EvalResult<std::vector<EvalValue>> subscripts = eval_exprs_traced(c, n.subscripts.inner);
  if (!subscripts.ok()) {
    r = err(std::move(subscripts).error());
    return;
  }
  const auto& dict = evidence_of<typing::SubscriptDict>(n.ext, "Subscript");
  // The subject is moved out of r and the call finishes before r is assigned, so the same object
  // can serve as input and output.
  r = eval_subscript(dict, std::move(r).value(), std::move(subscripts).value());
}

}  // namespace

// The function is evaluated before the argument, so when both would fail, the function's failure
// is the one returned. Neither value is tested for being stuck here; eval_map receives them as
// they are.
EvalResult<EvalValue> map(const Compiler& c, const ast::node::Map& n) {
  EvalValue func = CORVANE_TRY(eval_expr_traced(c, n.func));
  EvalValue arg = CORVANE_TRY(eval_expr_traced(c, n.arg));
  return eval_map(evidence_of<typing::FunctorDict>(n.ext, "Map"), std::move(func), std::move(arg));
}

// The axis is part of the node and is passed on unevaluated; only the array and the offset are
// expressions.
EvalResult<EvalValue> roll(const Compiler& c, const ast::node::Roll& n) {
  EvalValue array = CORVANE_TRY(eval_expr_traced(c, n.array));
  EvalValue offset = CORVANE_TRY(eval_expr_traced(c, n.offset));
  return eval_roll(std::move(array), std::move(offset), n.axis);
}

EvalResult<EvalValue> filter(const Compiler& c, const ast::node::Filter& n) {
  EvalValue predicate = CORVANE_TRY(eval_expr_traced(c, n.predicate));
  EvalValue operand = CORVANE_TRY(eval_expr_traced(c, n.operand));
  return eval_filter(std::move(predicate), std::move(operand), evidence_of<typing::FilterDict>(n.ext, "Filter"));
}

EvalResult<EvalValue> flat_map(const Compiler& c, const ast::node::FlatMap& n) {
  EvalValue func = CORVANE_TRY(eval_expr_traced(c, n.func));
  EvalValue arg = CORVANE_TRY(eval_expr_traced(c, n.arg));
  return eval_flat_map(std::move(func), std::move(arg), evidence_of<typing::FlatMapDict>(n.ext, "FlatMap"));
}

// The stuck test has to come before eval_rows, which takes the array as a value to read. The
// evidence is consulted only once the array is known not to be stuck.
EvalResult<EvalValue> rows(const Compiler& c, const ast::node::Rows& n) {
  EvalValue array = CORVANE_TRY(eval_expr_traced(c, n.array));
  if (array.is_neutral()) return stuck_view(FunctionValueKind::Rows, std::move(array));
  TensorValue r = CORVANE_TRY(eval_rows(evidence_of<typing::RowsDict>(n.ext, "Rows"), std::move(array)));
  return EvalValue::tensor(std::move(r));
}

EvalResult<EvalValue> indices(const Compiler& c, const ast::node::Indices& n) {
  EvalValue array = CORVANE_TRY(eval_expr_traced(c, n.array));
  if (array.is_neutral()) return stuck_view(FunctionValueKind::Indices, std::move(array));
  return as_set(eval_indices(evidence_of<typing::IndicesDict>(n.ext, "Indices"), std::move(array)));
}

EvalResult<EvalValue> enumerate(const Compiler& c, const ast::node::Enumerate& n) {
  EvalValue operand = CORVANE_TRY(eval_expr_traced(c, n.operand));
  if (operand.is_neutral()) return stuck_view(FunctionValueKind::Enumerate, std::move(operand));
  return as_set(eval_enumerate(evidence_of<typing::EnumerateDict>(n.ext, "Enumerate").inner, std::move(operand)));
}

// Unlike enumerate, the evaluator already returns a general value, so the result needs no as_set.
EvalResult<EvalValue> ndenumerate(const Compiler& c, const ast::node::NDEnumerate& n) {
  EvalValue operand = CORVANE_TRY(eval_expr_traced(c, n.operand));
  if (operand.is_neutral()) return stuck_view(FunctionValueKind::NDEnumerate, std::move(operand));
  return eval_ndenumerate(evidence_of<typing::NDEnumerateDict>(n.ext, "NDEnumerate"), std::move(operand));
}

// The subject is evaluated straight into the result, so that a level of a
// deep subscript chain keeps no value in its own frame.
EvalResult<EvalValue> subscript(const Compiler& c, const ast::node::Subscript& n) {
  // For `a[0][1]` the outer call evaluates `a[0]` into r, then finish_subscript evaluates 1 and
  // overwrites r with the element. If the subject fails, its subscripts are not evaluated and r is
  // returned as it is.
  EvalResult<EvalValue> r = eval_expr_traced(c, n.body);
  if (r.ok()) finish_subscript(c, n, r);
  return r;
}

EvalResult<EvalValue> to_set(const Compiler& c, const ast::node::ToSet& n) {
  EvalValue operand = CORVANE_TRY(eval_expr_traced(c, n.operand));
  if (operand.is_neutral()) return stuck_view(FunctionValueKind::ToSet, std::move(operand));
  return as_set(eval_to_set(evidence_of<typing::SetDict>(n.ext, "ToSet"), std::move(operand)));
}

EvalResult<EvalValue> unique(const Compiler& c, const ast::node::Unique& n) {
  EvalValue operand = CORVANE_TRY(eval_expr_traced(c, n.operand));
  if (operand.is_neutral()) return stuck_view(FunctionValueKind::Unique, std::move(operand));
  return as_set(eval_unique(evidence_of<typing::UniqueDict>(n.ext, "Unique").inner, std::move(operand)));
}

// The node's operator picks the view, with no evidence involved, and a stuck dictionary is not
// caught here but handed to eval_dict_op.
EvalResult<EvalValue> dict_op(const Compiler& c, const ast::node::DictOp& n) {
  EvalValue dict = CORVANE_TRY(eval_expr_traced(c, n.dict));
  return eval_dict_op(std::move(dict), n.op.inner);
}

// The function is evaluated before the shape, whose expressions must give natural numbers: a shape
// written as 3, 4 arrives as the vector {3, 4}, one entry for each dimension.
EvalResult<EvalValue> gen_array(const Compiler& c, const ast::node::GenArray& n) {
  EvalValue func = CORVANE_TRY(eval_expr_traced(c, n.func));
  std::vector<std::uint64_t> shape = CORVANE_TRY(eval_exprs_as_naturals(c, n.shape));
  return eval_gen_array(std::move(func), std::move(shape));
}

// The key set comes first and the function second, the reverse of map, which decides whose failure
// is returned when both fail. The evidence is of the same type as for to_set.
EvalResult<EvalValue> gen_dict(const Compiler& c, const ast::node::GenDict& n) {
  EvalValue key_set = CORVANE_TRY(eval_expr_traced(c, n.key_set));
  EvalValue func = CORVANE_TRY(eval_expr_traced(c, n.func));
  return eval_gen_dict(evidence_of<typing::SetDict>(n.ext, "GenDict"), std::move(key_set), std::move(func));
}

}  // namespace corvane::compiler::eval_nodes
