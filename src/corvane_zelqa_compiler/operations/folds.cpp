// Folds over sets, whole arrays and tensor axes.
#include "corvane_zelqa_compiler/operations/folds.h"

#include <optional>
#include <string>
#include <utility>

#include "corvane_model/delayed_array_reduce.h"
#include "corvane_zelqa_compiler/operations/linear_term_kernel.h"
#include "corvane_zelqa_compiler/operations/monoid_reduce.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/operations/to_set.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "support/internal_error.h"
#include "support/overloaded.h"

namespace corvane::compiler {

namespace {

using ast::OverloadedFoldOp;
using AF = ArithmeticFunction;
using SpecKind = typing::TensorLikeSpec::Kind;

// Folds whose elements are arrays themselves are not evaluated yet; they
// fail with the text that names what is missing.
CompileError nested_fold_error(std::string what) {
  return compile_error(CompilerError::impossible("not yet implemented: " + std::move(what) + " not implemented yet"));
}

std::string nested_kind(const typing::monoid_dict::TensorLike& t) {
  return t.spec.kind() == SpecKind::Jagged ? "nested jagged array" : "nested tensor";
}

// Null when the fold's elements are not arrays themselves; callers use the pointer both as that
// test and, in eval_numeric_fold, to name the kind in the failure.
const typing::monoid_dict::TensorLike* nested(const typing::MonoidDict& d) {
  return std::get_if<typing::monoid_dict::TensorLike>(&d.v);
}

// The monoid of the fold on function elements carried with their failures.
struct CombineElements {
  OverloadedFoldOp op;
  FunctionElement operator()(FunctionElement a, FunctionElement b) const {
    return combine_elements(op, std::move(a), std::move(b));
  }
};

// A sum over a lambda mapped over a set, when the lambda offers a kernel
// for its linear terms: the mapped set's elements are those of its inner
// set, each given to the kernel first. Absent for any other set.
std::optional<EvalResult<EvalValue>> sum_by_kernel(const SetValue& set) {
  const SetNode& n = node_of(set);
  // The node must be a Map with a function and exactly one inner set, since the reduction below
  // takes one function and one set. Any other shape leaves the sum to the general path.
  if (n.kind != SetKind::Map || !n.fun || n.sets.size() != 1) return std::nullopt;
  const LinearTermKernel* kernel = n.fun->closure->linear_term_kernel();
  if (kernel == nullptr) return std::nullopt;
  auto r = reduce_mapped_sum(*n.fun, *kernel, n.sets.front());
  // An absent optional means the kernel was not tried, while a present one holding an error means
  // the sum itself failed. The caller returns that error and does not try the general path after
  // it.
  if (!r.ok()) return EvalResult<EvalValue>(err(std::move(r).error()));
  return EvalResult<EvalValue>(EvalValue::function(std::move(r).value()));
}

}  // namespace

EvalResult<ArithmeticFunction> fold_array_elements(OverloadedFoldOp op, TensorValue::Iter elements) {
  // The iterator moves into the closure, which is mutable because each next() advances it; the
  // stream can therefore be read once.
  return reduce_values_strict(op, make_value_stream([it = std::move(elements)]() mutable { return it.next(); }));
}

EvalResult<EvalValue> eval_numeric_fold(const typing::NumericFoldDict& dict, OverloadedFoldOp op, EvalValue operand) {
  // A stuck operand is caught before any conversion, as there is no set to iterate yet; the
  // operand and the operator are kept in the Neutral.
  if (operand.is_neutral()) return EvalValue::neutral(fv::numeric_fold(std::move(operand), op));
  auto set = eval_to_set(dict.set_dict, std::move(operand));
  if (!set.ok()) return err(std::move(set).error());
  // Checked after the set conversion, so an operand that cannot become a set reports that failure
  // even when its elements are nested arrays.
  if (const auto* t = nested(dict.monoid_dict)) return err(nested_fold_error("monoid reducer for " + nested_kind(*t)));
  if (op == OverloadedFoldOp::Sum) {
    // The set is only read here, so it is still whole for the iteration below when no kernel
    // applies.
    if (std::optional<EvalResult<EvalValue>> r = sum_by_kernel(set.value())) return std::move(*r);
  }
  auto it = iter(std::move(set).value());
  if (!it.ok()) return err(std::move(it).error());
  // reduce_values returns a plain function, so the failure of an element comes back through this
  // variable. It has to be tested before the reduced value is used.
  std::optional<CompileError> element_failure;
  const SetSizeHint hint = it.value().size_hint();
  // The size is passed on only when both bounds agree: bounds 3 and 3 give 3, while bounds 0 and
  // 10, or no upper bound, give 0. The hint has to be read before the iterator is moved into the
  // stream on the next line.
  const std::uint64_t expected = hint.upper && *hint.upper == hint.lower ? hint.lower : 0;
  AF reduced = reduce_values(op, set_stream(std::move(it).value()), element_failure, expected);
  if (element_failure) return err(std::move(*element_failure));
  return EvalValue::function(std::move(reduced));
}

EvalResult<EvalValue> eval_fold_tensor_like(const typing::TensorFoldDict& dict, OverloadedFoldOp op,
                                            EvalValue operand) {
  if (operand.is_neutral()) return EvalValue::neutral(fv::fold_tensor_like(std::move(operand), op));
  return std::visit(Overloaded{
                        [&](const typing::FullTensorFoldDict& full) {
                          // Only a complete fold distinguishes jagged arrays from tensors; a
                          // partial fold goes to the axis fold whatever its operand, and
                          // into_tensor there decides whether it can be taken.
                          if (full.tensor_spec.kind() == SpecKind::Jagged)
                            return fold_full_jagged(std::move(operand), op, full.monoid_dict);
                          return fold_full_tensor(std::move(operand), op, full.monoid_dict);
                        },
                        [&](const typing::PartialTensorFoldDict& partial) {
                          return fold_tensor_axes(std::move(operand), op, partial.monoid_dict, partial.folded_axes);
                        },
                    },
                    dict.v);
}

EvalResult<EvalValue> fold_full_tensor(EvalValue operand, OverloadedFoldOp op, const typing::MonoidDict& monoid_dict) {
  // Tested again because this function can also be called directly, without passing through
  // eval_fold_tensor_like.
  if (operand.is_neutral()) return EvalValue::neutral(fv::fold_tensor_like(std::move(operand), op));
  auto t = into_tensor(std::move(operand));
  if (!t.ok()) return err(std::move(t).error());
  if (nested(monoid_dict)) return err(nested_fold_error("monoid fold for nested tensor"));
  auto r = fold_array_elements(op, t.value().iter());
  if (!r.ok()) return err(std::move(r).error());
  return EvalValue::function(std::move(r).value());
}

EvalResult<EvalValue> fold_full_jagged(EvalValue operand, OverloadedFoldOp op, const typing::MonoidDict& monoid_dict) {
  if (operand.is_neutral()) return EvalValue::neutral(fv::fold_tensor_like(std::move(operand), op));
  auto j = into_jagged_array(std::move(operand));
  if (!j.ok()) return err(std::move(j).error());
  if (nested(monoid_dict)) return err(nested_fold_error("monoid fold for nested jagged array"));
  // The leaves are moved into the stream and pulled one at a time; as with tensors, the strict
  // reduction returns its failure as its own result.
  auto r = reduce_values_strict(
      op, make_value_stream([leaves = std::move(j).value().into_elements()]() mutable { return leaves.next(); }));
  if (!r.ok()) return err(std::move(r).error());
  return EvalValue::function(std::move(r).value());
}

EvalResult<EvalValue> fold_tensor_axes(EvalValue operand, OverloadedFoldOp op, const typing::MonoidDict& monoid_dict,
                                       const std::vector<std::uint64_t>& folded_axes) {
  if (operand.is_neutral()) return EvalValue::neutral(fv::fold_tensor_like(std::move(operand), op));
  auto converted = into_tensor(std::move(operand));
  if (!converted.ok()) return err(std::move(converted).error());
  if (nested(monoid_dict)) return err(nested_fold_error("monoid fold for nested tensor"));
  TensorValue t = std::move(converted).value();
  // The axes come from the typing evidence, not from the user's data, so a bad one throws instead
  // of becoming an evaluation failure: with 2 axes, only 0 and 1 pass. The test precedes the
  // reduction, which is given these axes unchecked.
  for (std::uint64_t axis : folded_axes)
    if (axis >= t.ndim())
      throw InternalError("fold along axis " + std::to_string(axis) + " of a tensor with " +
                          std::to_string(t.ndim()) + " axes");
  const bool from_first = op == OverloadedFoldOp::Min || op == OverloadedFoldOp::Max;
  // min and max start from the first element of each group: no group may
  // be empty, and an empty result of empty groups fails alike.
  if (from_first && t.is_empty()) return err(compile_error(CompilerError::empty_fold(op)));
  const model::IndexView axes(folded_axes.data(), folded_axes.size());
  // Each element becomes a function when it is read; one that cannot stays
  // its failure, which the group's reduction carries to its result element.
  model::DelayedArray<FunctionElement> elements(t.shape(), element_as_function(t.element_fn()));
  // Sum and product start from a value of their own, min and max from the group's first element,
  // hence two ways to the same kind of array.
  model::DelayedArray<FunctionElement> reduced = [&] {
    if (!from_first) {
      // The unit of the operator, 0 for a sum and 1 for a product, as an integer, so it leaves a
      // group's result unchanged and is itself the result of an empty group.
      FunctionElement start(AF::constant(ast::Number(std::int64_t{op == OverloadedFoldOp::Sum ? 0 : 1})));
      return model::sum_over_axes(std::move(elements), axes, std::move(start), CombineElements{op});
    }
    using Present = std::optional<FunctionElement>;
    // No number serves as the start of min or max, so the elements are wrapped in optionals and an
    // absent one stands for "nothing read yet": a min over 4 then 2 goes from absent to 4 to 2.
    auto present = std::move(elements).map<Present>([](FunctionElement&& e) { return Present(std::move(e)); });
    auto folded = model::fold_over_axes(std::move(present), axes, Present(), CombineElements{op});
    // Takes the optional off again. A group's result is present because tensors with an axis of
    // length 0 were refused above.
    return model::DelayedArray<FunctionElement>(folded.shape(), element_present(folded.element_fn()));
  }();
  // Building this tensor succeeds even if some group holds a bad element: the failure becomes an
  // Error value at that group's index when it is read, and the other groups are unaffected.
  return EvalValue::tensor(std::move(reduced).map<EvalValue>(
      [](FunctionElement&& e) { return function_element_value(std::move(e)); }));
}

}  // namespace corvane::compiler
