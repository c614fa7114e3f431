// Comparison evaluation: the outcome by operand kinds, the cases of static
// comparisons and the element scans of the quantified cases.
#include "corvane_zelqa_compiler/operations/comparison_eval.h"

#include <optional>
#include <string>
#include <utility>

#include "corvane_model/delayed_array_zip.h"
#include "corvane_typing/type_error.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/set_iterator.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "corvane_zelqa_compiler/values/value_equality.h"

namespace corvane::compiler {
namespace {

namespace lcd = typing::lowered_comparison_dict;
using ast::Number;

// The value must be of kind Error; callers check the kind first.
CompileError error_of_value(const EvalValue& v) { return error_of(v.as<ValueKind::Error>()); }

EvalResult<EvalValue> stuck(Side side, ast::ComparisonOp op, EvalValue lhs, EvalValue rhs) {
  return EvalValue::neutral(fv::comparison(side, op, std::move(lhs), std::move(rhs)));
}

CompileError not_a_tensor(const EvalValue& v) {
  return compile_error(CompilerError::type_error(typing::TypeError(typing::te::Impossible{
      "Inconsistent types! Operator accepts a tensor, but got " + v.kind_name()})));
}

// Only the Tensor variant is accepted (a jagged array is not).
EvalResult<TensorValue> must_be_tensor(EvalValue v) {
  // An Error is handled before the kind check so that its own failure is reported, not the
  // complaint that it is no tensor.
  if (v.kind() == ValueKind::Error) return err(error_of_value(v));
  if (v.kind() != ValueKind::Tensor) return err(not_a_tensor(v));
  return v.as<ValueKind::Tensor>();
}

// The outcome of one element: nullopt to go on, or the scan's answer.
using Step = std::optional<EvalResult<bool>>;

// Three outcomes are possible: nullopt when the comparison holds, false when it does not, and an
// error when an operand is not a number. With <=, 3 against 5 lets the scan go on, while 7 against
// 5 ends it with false. The left operand is converted first, so its failure wins when both are
// bad.
Step compare_step(ast::ComparisonOp op, EvalValue lhs, EvalValue rhs) {
  auto l = into_number(std::move(lhs));
  if (!l.ok()) return EvalResult<bool>(err(std::move(l).error()));
  auto r = into_number(std::move(rhs));
  if (!r.ok()) return EvalResult<bool>(err(std::move(r).error()));
  if (ast::compare_numbers(op, *l, *r)) return std::nullopt;
  return EvalResult<bool>(false);
}

// Walks the array's elements in row-major order until one decides.
template <class T, class F>
EvalResult<bool> scan_array(const model::DelayedArray<T>& a, F&& each) {
  // The decision is kept outside the callback because the callback can only tell the walk whether
  // to continue: it returns true while nothing is decided.
  Step decided;
  a.for_each_until([&](T&& x) {
    decided = each(std::move(x));
    return !decided.has_value();
  });
  if (decided) return std::move(*decided);
  // No element decided, so the comparison holds for all of them. An array without elements gets
  // here too and gives true.
  return true;
}

// The number is wrapped as a constant for each element and stays on the left, since swapping the
// sides would change the answer of an ordered comparison such as <=.
EvalResult<bool> compare_each_scalar_tensor(ast::ComparisonOp op, const Number& n, const TensorValue& t) {
  return scan_array(t, [&](EvalValue&& e) { return compare_step(op, EvalValue::constant(n), std::move(e)); });
}

EvalResult<bool> compare_each_tensor_scalar(ast::ComparisonOp op, const TensorValue& t, const Number& n) {
  return scan_array(t, [&](EvalValue&& e) { return compare_step(op, std::move(e), EvalValue::constant(n)); });
}

EvalResult<bool> compare_each_tensor_pair(ast::ComparisonOp op, const model::DelayedArray<std::pair<EvalValue, EvalValue>>& pairs) {
  return scan_array(pairs, [&](std::pair<EvalValue, EvalValue>&& p) {
    return compare_step(op, std::move(p.first), std::move(p.second));
  });
}

// The set's elements in its own order; `left` says on which side the
// element goes.
EvalResult<bool> scan_set(ast::ComparisonOp op, SetValue s, const Number& n, bool element_left) {
  // Getting the iterator can itself fail, and that failure ends the scan before any element is
  // compared.
  auto it = CORVANE_TRY(iter(std::move(s)));
  // Elements are pulled one at a time, so returning on a decision leaves the later ones
  // uncomputed.
  while (auto e = it.next()) {
    Step decided = element_left ? compare_step(op, std::move(*e), EvalValue::constant(n))
                                : compare_step(op, EvalValue::constant(n), std::move(*e));
    if (decided) return std::move(*decided);
  }
  // An empty set gives true, as an empty array does in scan_array.
  return true;
}

EvalResult<bool> compare_each_set_scalar(ast::ComparisonOp op, SetValue s, const Number& n) {
  return scan_set(op, std::move(s), n, true);
}

EvalResult<bool> compare_each_scalar_set(ast::ComparisonOp op, const Number& n, SetValue s) {
  return scan_set(op, std::move(s), n, false);
}

// One entry of a dictionary against the number, by the value case.
Step compare_entry(const typing::LoweredComparisonDict& inner, ast::ComparisonOp op, EvalValue value,
                   const Number& n, bool value_left) {
  // The value is reduced to a number and wrapped again, so the nested evaluation receives two
  // constants whatever numeric form the entry had. An entry that is not a number fails here,
  // before the value case is consulted.
  auto v = into_number(std::move(value));
  if (!v.ok()) return EvalResult<bool>(err(std::move(v).error()));
  EvalValue a = EvalValue::constant(*v);
  EvalValue b = EvalValue::constant(n);
  // The flag puts the entry back on the side it had in the source comparison: for a dictionary
  // against a number the entry is on the left.
  auto r = value_left ? eval_comparison_operands(inner, op, std::move(a), std::move(b))
                      : eval_comparison_operands(inner, op, std::move(b), std::move(a));
  // A failure and a false answer both end the scan and are passed on as they are; only true lets
  // it continue.
  if (!r.ok() || !*r) return r;
  return std::nullopt;
}

// A key the dictionary does not answer for is skipped: stopping there
// would answer for keys never looked at.
EvalResult<bool> scan_dict(const typing::LoweredComparisonDict& inner, ast::ComparisonOp op, const DictValue& d,
                           const Number& n, bool value_left) {
  return scan_array(d.keys(), [&](model::DictKey&& k) -> Step {
    // The membership test must come before get, because a key listed by keys() need not be one the
    // dictionary holds.
    if (!d.contains_key(k)) return std::nullopt;
    return compare_entry(inner, op, d.get(k), n, value_left);
  });
}

EvalResult<bool> compare_each_dict_scalar(const typing::LoweredComparisonDict& inner, ast::ComparisonOp op,
                                          const DictValue& d, const Number& n) {
  return scan_dict(inner, op, d, n, true);
}

EvalResult<bool> compare_each_scalar_dict(const typing::LoweredComparisonDict& inner, ast::ComparisonOp op,
                                          const Number& n, const DictValue& d) {
  return scan_dict(inner, op, d, n, false);
}

EvalResult<bool> compare_each_dict_pair(const typing::LoweredComparisonDict& inner, ast::ComparisonOp op,
                                        const DictValue& l, const DictValue& r) {
  // The walk follows the left dictionary's keys, and each one it holds must also be held by the
  // right dictionary.
  return scan_array(l.keys(), [&](model::DictKey&& k) -> Step {
    if (!l.contains_key(k)) return std::nullopt;
    EvalValue lv = l.get(k);
    // This test precedes the conversion of the left value, so a missing key is reported even when
    // the left value is an Error.
    if (!r.contains_key(k))
      return EvalResult<bool>(err(compile_error(CompilerError::impossible("Key mismatch in dictionary comparison"))));
    EvalValue rv = r.get(k);
    // Both values are reduced to numbers, left first, before the value case decides, as
    // compare_entry does for a single dictionary.
    auto a = into_number(std::move(lv));
    if (!a.ok()) return EvalResult<bool>(err(std::move(a).error()));
    auto b = into_number(std::move(rv));
    if (!b.ok()) return EvalResult<bool>(err(std::move(b).error()));
    auto res = eval_comparison_operands(inner, op, EvalValue::constant(*a), EvalValue::constant(*b));
    if (!res.ok() || !*res) return res;
    return std::nullopt;
  });
}

// A template, because the five dictionary cases are separate types that share only the member
// inner. The pointer is dereferenced unchecked, so evidence must carry a value case.
template <class D>
const typing::LoweredComparisonDict& value_case(const D& d) {
  return *d.inner;
}

}  // namespace

// The function tries the cases in turn, then converts the operands left before right, so that the
// left failure is reported first. Dictionary cases come back here through the scans with the inner
// case, once for each entry compared.
EvalResult<bool> eval_comparison_operands(const typing::LoweredComparisonDict& dict, ast::ComparisonOp op,
                                          EvalValue lhs, EvalValue rhs) {
  if (const auto* c = dict.dyn<lcd::CategoryLabel>()) {
    // Labels are compared as whole values, without conversion to numbers. The operator is the one
    // stored in the case, and the op argument is not read.
    const bool equal = value_eq(lhs, rhs, 0);
    return c->op == typing::EqualityOp::Neq ? !equal : equal;
  }
  if (dict.dyn<lcd::Scalar>()) {
    const Number l = CORVANE_TRY(into_number(std::move(lhs)));
    const Number r = CORVANE_TRY(into_number(std::move(rhs)));
    return ast::compare_numbers(op, l, r);
  }
  if (dict.dyn<lcd::ScalarTensorLike>()) {
    const Number l = CORVANE_TRY(into_number(std::move(lhs)));
    const TensorValue r = CORVANE_TRY(must_be_tensor(std::move(rhs)));
    return compare_each_scalar_tensor(op, l, r);
  }
  if (dict.dyn<lcd::TensorLikeScalar>()) {
    const TensorValue l = CORVANE_TRY(must_be_tensor(std::move(lhs)));
    const Number r = CORVANE_TRY(into_number(std::move(rhs)));
    return compare_each_tensor_scalar(op, l, r);
  }
  if (dict.dyn<lcd::SameShapeTensorLike>()) {
    TensorValue l = CORVANE_TRY(must_be_tensor(std::move(lhs)));
    TensorValue r = CORVANE_TRY(must_be_tensor(std::move(rhs)));
    // Pairing happens before any comparison, so tensors that cannot be zipped give a tensor error
    // and not a false answer.
    auto pairs = model::zip(std::move(l), std::move(r));
    if (!pairs.ok()) return err(compile_error(CompilerError::tensor(std::move(pairs).error())));
    return compare_each_tensor_pair(op, *pairs);
  }
  if (dict.dyn<lcd::SetVsScalar>()) {
    SetValue l = CORVANE_TRY(into_set(std::move(lhs)));
    const Number r = CORVANE_TRY(into_number(std::move(rhs)));
    return compare_each_set_scalar(op, std::move(l), r);
  }
  if (dict.dyn<lcd::ScalarVsSet>()) {
    const Number l = CORVANE_TRY(into_number(std::move(lhs)));
    SetValue r = CORVANE_TRY(into_set(std::move(rhs)));
    return compare_each_scalar_set(op, l, std::move(r));
  }
  // Total and partial dictionaries share one path, because scan_dict already skips the keys a
  // dictionary does not hold.
  if (const auto* d = dict.dyn<lcd::TotalDictVsScalar>()) {
    const DictValue l = CORVANE_TRY(into_dict(std::move(lhs)));
    const Number r = CORVANE_TRY(into_number(std::move(rhs)));
    return compare_each_dict_scalar(value_case(*d), op, l, r);
  }
  if (const auto* d = dict.dyn<lcd::PartialDictVsScalar>()) {
    const DictValue l = CORVANE_TRY(into_dict(std::move(lhs)));
    const Number r = CORVANE_TRY(into_number(std::move(rhs)));
    return compare_each_dict_scalar(value_case(*d), op, l, r);
  }
  if (const auto* d = dict.dyn<lcd::ScalarVsTotalDict>()) {
    const Number l = CORVANE_TRY(into_number(std::move(lhs)));
    const DictValue r = CORVANE_TRY(into_dict(std::move(rhs)));
    return compare_each_scalar_dict(value_case(*d), op, l, r);
  }
  if (const auto* d = dict.dyn<lcd::ScalarVsPartialDict>()) {
    const Number l = CORVANE_TRY(into_number(std::move(lhs)));
    const DictValue r = CORVANE_TRY(into_dict(std::move(rhs)));
    return compare_each_scalar_dict(value_case(*d), op, l, r);
  }
  if (const auto* d = dict.dyn<lcd::TotalDictVsTotalDict>()) {
    const DictValue l = CORVANE_TRY(into_dict(std::move(lhs)));
    const DictValue r = CORVANE_TRY(into_dict(std::move(rhs)));
    return compare_each_dict_pair(value_case(*d), op, l, r);
  }
  // A case added to LoweredComparisonDict needs a branch above. Without one it ends here as an
  // exception, not as an EvalResult error that callers could pass on.
  throw InternalError("comparison case without an evaluation rule");
}

EvalResult<EvalValue> eval_comparison(EvalValue lhs, EvalValue rhs, ast::ComparisonOp op,
                                      const typing::LoweredComparisonDict* dict) {
  // Neutral and Error operands must be sorted out before dict is looked at: a stuck operand has to
  // be recorded whether or not there is a case, and an Error must not end up inside a Comparison
  // value.
  if (lhs.kind() == ValueKind::Neutral) {
    if (rhs.kind() == ValueKind::Neutral) return stuck(Side::BothStuck, op, std::move(lhs), std::move(rhs));
    if (rhs.kind() == ValueKind::Error) return err(error_of_value(rhs));
    return stuck(Side::LeftStuck, op, std::move(lhs), std::move(rhs));
  }
  if (lhs.kind() == ValueKind::Error) return err(error_of_value(lhs));
  if (rhs.kind() == ValueKind::Neutral) return stuck(Side::RightStuck, op, std::move(lhs), std::move(rhs));
  if (rhs.kind() == ValueKind::Error) return err(error_of_value(rhs));
  // A null dict marks a dynamic comparison, so nothing is decided and both operands are kept. This
  // return also guards the dereference below.
  if (dict == nullptr) return EvalValue::comparison(std::move(lhs), op, std::move(rhs));
  const bool answer = CORVANE_TRY(eval_comparison_operands(*dict, op, std::move(lhs), std::move(rhs)));
  return EvalValue::boolean(answer);
}

}  // namespace corvane::compiler
