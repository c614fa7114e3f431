// Binary numeric operators on evaluated values, case by case.
#include "corvane_zelqa_compiler/operations/binary_numeric.h"

#include <utility>

#include "corvane_model/delayed_array_zip.h"
#include "corvane_model/element_fn.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "corvane_zelqa_compiler/operations/elementwise_array.h"
#include "corvane_zelqa_compiler/values/function_value.h"
#include "support/overloaded.h"

namespace corvane::compiler {

namespace {

using ast::BinaryNumericOp;
using typing::BinaryNumericDict;
using typing::BinaryNumericDictBox;
namespace bnd = typing::binary_numeric_dict;

// How a procedure takes an operand.
enum class Role { Scalar, Tensor, Jagged, Dict };

// The operand converted for its role, stored as the value kind of that
// role (a scalar side as a Function value).
EvalResult<EvalValue> convert(Role role, EvalValue v) {
  // After success the value holds exactly the kind of its role. The builders below rely on this
  // when they read the kind without testing it.
  switch (role) {
    case Role::Scalar: {
      auto f = into_zelqa_function(std::move(v));
      if (!f.ok()) return err(std::move(f).error());
      return EvalValue::function(std::move(f).value());
    }
    case Role::Tensor: {
      auto t = into_tensor(std::move(v));
      if (!t.ok()) return err(std::move(t).error());
      return EvalValue::tensor(std::move(t).value());
    }
    case Role::Jagged: {
      auto j = into_jagged_array(std::move(v));
      if (!j.ok()) return err(std::move(j).error());
      return EvalValue::jagged(std::move(j).value());
    }
    case Role::Dict: {
      auto d = into_dict(std::move(v));
      if (!d.ok()) return err(std::move(d).error());
      return EvalValue::dict(std::move(d).value());
    }
  }
  throw InternalError("unknown operand role");
}

// The steps every case shares: stuck operands are recorded, the others are
// converted left first, and `build` makes the case's result from the two
// converted values.
template <class Build>
EvalResult<EvalValue> binary_case(BinaryNumericOp op, EvalValue lhs, EvalValue rhs, Role left_role, Role right_role,
                                  Build build) {
  // Both flags are read before either operand is moved; asking afterwards would query a moved-from
  // value.
  const bool left_stuck = lhs.is_neutral();
  const bool right_stuck = rhs.is_neutral();
  // Neither operand is converted here, so the roles play no part and both are recorded as they
  // came.
  if (left_stuck && right_stuck)
    return EvalValue::neutral(fv::binary_numeric(Side::BothStuck, op, std::move(lhs), std::move(rhs)));
  if (left_stuck) {
    // The settled side is converted even though the operation can't be carried out yet: an operand
    // of the wrong kind fails now, and the record holds it in the form of its role.
    auto right = convert(right_role, std::move(rhs));
    if (!right.ok()) return right;
    return EvalValue::neutral(fv::binary_numeric(Side::LeftStuck, op, std::move(lhs), std::move(right).value()));
  }
  if (right_stuck) {
    // Mirrors the case above. The Side tag tells which of the two recorded operands is still
    // stuck; the operands themselves keep their left and right places.
    auto left = convert(left_role, std::move(lhs));
    if (!left.ok()) return left;
    return EvalValue::neutral(fv::binary_numeric(Side::RightStuck, op, std::move(left).value(), std::move(rhs)));
  }
  // When both operands are bad, the left one's failure is reported and the right one is never
  // converted.
  auto left = convert(left_role, std::move(lhs));
  if (!left.ok()) return left;
  auto right = convert(right_role, std::move(rhs));
  if (!right.ok()) return right;
  // Reached only with two settled operands, so a build function never sees a stuck value.
  return build(std::move(left).value(), std::move(right).value());
}

// A lazily computed element: the value, or the failure in its place.
EvalValue element_or_error(EvalResult<EvalValue> r) {
  // Element functions return a plain value, so a failure has nowhere else to go. It stays in its
  // own element, and the other elements can still be read.
  if (r.ok()) return std::move(r).value();
  return error_value(std::move(r).error());
}

// The operator between one element and a fixed scalar (already a Function
// value), in either orientation. Captures are immutable and shared.
struct BroadcastElement {
  // Evidence for one element against the scalar. It can be any case of the operator, so an element
  // that is itself a container broadcasts again through eval_binary_numeric.
  BinaryNumericDictBox element;
  BinaryNumericOp op;
  // Converted once, before the broadcast. The call operator is const and runs for many elements,
  // so it passes a copy and never moves this value out.
  EvalValue scalar;
  // Orientation matters for operators that don't commute: with scalar 10, element 3 and
  // subtraction, true gives 10 - 3 = 7 and false gives 3 - 10 = -7.
  bool scalar_on_left;

  EvalValue operator()(EvalValue&& x) const {
    if (scalar_on_left) return element_or_error(eval_binary_numeric(*element, op, scalar, std::move(x)));
    return element_or_error(eval_binary_numeric(*element, op, std::move(x), scalar));
  }
};

// The element-wise array, whose structure a sum over it may read
// (elementwise_array.h); its elements are BroadcastElement's.
EvalValue broadcast_tensor(EvalValue container, EvalValue scalar, BinaryNumericOp op, const BinaryNumericDictBox& element,
                           bool scalar_on_left) {
  TensorValue t = container.as<ValueKind::Tensor>();
  // Copied out before the tensor is moved into its side below.
  model::ArrayDims shape = t.shape();
  ElementwiseSide array = ElementwiseSide::of_array(std::move(t));
  ElementwiseSide shared = ElementwiseSide::of_scalar(std::move(scalar));
  // The sides are passed in operand order, left before right, so only their places change and no
  // flag travels on. For 10 - [1, 2] the scalar goes first and the elements are 9 and 8.
  if (scalar_on_left)
    return EvalValue::tensor(elementwise_tensor(std::move(shape), op, element, std::move(shared), std::move(array)));
  return EvalValue::tensor(elementwise_tensor(std::move(shape), op, element, std::move(array), std::move(shared)));
}

EvalValue broadcast_jagged(EvalValue container, EvalValue scalar, BinaryNumericOp op, const BinaryNumericDictBox& element,
                           bool scalar_on_left) {
  // Expects a settled, converted container, as binary_case provides. The structure is kept and
  // only the leaves are mapped.
  JaggedValue j = container.as<ValueKind::JaggedArray>();
  return EvalValue::jagged(
      std::move(j).map<EvalValue>(BroadcastElement{element, op, std::move(scalar), scalar_on_left}));
}

EvalValue broadcast_dict(EvalValue container, EvalValue scalar, BinaryNumericOp op, const BinaryNumericDictBox& element,
                         bool scalar_on_left) {
  // Only the values are mapped; the scalar is never matched against keys.
  DictValue d = container.as<ValueKind::Dict>();
  return EvalValue::dict(
      std::move(d).map_values<EvalValue>(BroadcastElement{element, op, std::move(scalar), scalar_on_left}));
}

}  // namespace

EvalResult<EvalValue> eval_binary_numeric(const BinaryNumericDict& dict, BinaryNumericOp op, EvalValue lhs,
                                          EvalValue rhs) {
  // The evidence alone selects the case; the operands are not inspected here. The handlers capture
  // by reference and move the operands, which is sound because a visit runs just one of them. With
  // no catch-all, a new kind of evidence must be given a handler before this builds.
  return std::visit(
      Overloaded{
          [&](const bnd::Scalar&) { return eval_binary_numeric_scalar(std::move(lhs), std::move(rhs), op); },
          [&](const bnd::TensorLikeVsScalar& c) {
            // One kind of evidence covers tensors and jagged arrays; its spec decides which
            // conversion the container gets.
            if (c.spec.is_tensor())
              return eval_binary_numeric_tensor_scalar(std::move(lhs), std::move(rhs), op, c.element);
            return eval_binary_numeric_jagged_scalar(std::move(lhs), std::move(rhs), op, c.element);
          },
          [&](const bnd::ScalarVsTensorLike& c) {
            if (c.spec.is_tensor())
              return eval_binary_numeric_scalar_tensor(std::move(lhs), std::move(rhs), op, c.element);
            return eval_binary_numeric_scalar_jagged(std::move(lhs), std::move(rhs), op, c.element);
          },
          [&](const bnd::TensorLikeVsTensorLike& c) {
            // No spec is consulted for two arrays: both operands take the Tensor role, so each
            // must convert to a tensor.
            return eval_binary_numeric_tensors(std::move(lhs), std::move(rhs), op, c.element);
          },
          [&](const bnd::TotalDictVsScalar& c) {
            // Total and partial dicts share one evaluator, since mapping over the values doesn't
            // depend on which of the two the evidence names.
            return eval_binary_numeric_dict_scalar(std::move(lhs), std::move(rhs), op, c.element);
          },
          [&](const bnd::PartialDictVsScalar& c) {
            return eval_binary_numeric_dict_scalar(std::move(lhs), std::move(rhs), op, c.element);
          },
          [&](const bnd::ScalarVsTotalDict& c) {
            return eval_binary_numeric_scalar_dict(std::move(lhs), std::move(rhs), op, c.element);
          },
          [&](const bnd::ScalarVsPartialDict& c) {
            return eval_binary_numeric_scalar_dict(std::move(lhs), std::move(rhs), op, c.element);
          },
          [&](const bnd::TotalDictVsTotalDict& c) {
            // Pairing two dicts has a case for total ones only, and the evaluator takes the keys
            // of the result from the left operand.
            return eval_binary_numeric_dicts(std::move(lhs), std::move(rhs), op, c.element);
          },
      },
      dict.v);
}

EvalResult<EvalValue> eval_binary_numeric_scalar(EvalValue lhs, EvalValue rhs, BinaryNumericOp op) {
  // Shared by the fast path and the general one, so both build the function and report its failure
  // in the same way.
  auto combine = [op](ArithmeticFunction l, ArithmeticFunction r) -> EvalResult<EvalValue> {
    auto f = ArithmeticFunction::binary_op(op, std::move(l), std::move(r));
    // A remainder of two constants by zero: the same failure whichever way
    // the constants arrived.
    if (!f.ok()) return err(from_conversion_error(std::move(f).error()));
    return EvalValue::function(std::move(f).value());
  };
  // Neutral values must be kept out of this branch, because they have to be recorded and not
  // converted. The test itself moves nothing, so the operands are intact for the general path
  // below.
  if (!lhs.is_neutral() && !rhs.is_neutral()) [[likely]] {
    // Both settled: converted left first, as binary_case does, straight to
    // functions, without a Function value around each.
    ArithmeticFunction left = CORVANE_TRY(into_zelqa_function(std::move(lhs)));
    ArithmeticFunction right = CORVANE_TRY(into_zelqa_function(std::move(rhs)));
    return combine(std::move(left), std::move(right));
  }
  // Gets here only with at least one stuck operand, which binary_case records before it would call
  // the build function.
  return binary_case(op, std::move(lhs), std::move(rhs), Role::Scalar, Role::Scalar,
                     [&](EvalValue l, EvalValue r) -> EvalResult<EvalValue> {
                       return combine(std::move(std::get<ArithmeticFunction>(l.variant())),
                                      std::move(std::get<ArithmeticFunction>(r.variant())));
                     });
}

EvalResult<EvalValue> eval_binary_numeric_tensor_scalar(EvalValue lhs, EvalValue rhs, BinaryNumericOp op,
                                                        const BinaryNumericDictBox& element) {
  return binary_case(op, std::move(lhs), std::move(rhs), Role::Tensor, Role::Scalar,
                     [&](EvalValue l, EvalValue r) -> EvalResult<EvalValue> {
                       // The container is already on the left, so the operands pass through in
                       // order and the flag says that the scalar is on the right.
                       return broadcast_tensor(std::move(l), std::move(r), op, element, false);
                     });
}

EvalResult<EvalValue> eval_binary_numeric_scalar_tensor(EvalValue lhs, EvalValue rhs, BinaryNumericOp op,
                                                        const BinaryNumericDictBox& element) {
  return binary_case(op, std::move(lhs), std::move(rhs), Role::Scalar, Role::Tensor,
                     [&](EvalValue l, EvalValue r) -> EvalResult<EvalValue> {
                       // The broadcast helpers take the container first whatever its side, so the
                       // operands are swapped here and the flag restores the orientation. Swapping
                       // without setting it would turn 10 - x into x - 10. The conversions have
                       // already run in operand order, scalar first.
                       return broadcast_tensor(std::move(r), std::move(l), op, element, true);
                     });
}

EvalResult<EvalValue> eval_binary_numeric_jagged_scalar(EvalValue lhs, EvalValue rhs, BinaryNumericOp op,
                                                        const BinaryNumericDictBox& element) {
  return binary_case(op, std::move(lhs), std::move(rhs), Role::Jagged, Role::Scalar,
                     [&](EvalValue l, EvalValue r) -> EvalResult<EvalValue> {
                       // The scalar is a Function value by now, so each leaf is combined with the
                       // same converted scalar.
                       return broadcast_jagged(std::move(l), std::move(r), op, element, false);
                     });
}

EvalResult<EvalValue> eval_binary_numeric_scalar_jagged(EvalValue lhs, EvalValue rhs, BinaryNumericOp op,
                                                        const BinaryNumericDictBox& element) {
  return binary_case(op, std::move(lhs), std::move(rhs), Role::Scalar, Role::Jagged,
                     [&](EvalValue l, EvalValue r) -> EvalResult<EvalValue> {
                       // Swapped with the flag set, as in the scalar-tensor case: the jagged array
                       // goes first, the scalar stays the left operand of every leaf.
                       return broadcast_jagged(std::move(r), std::move(l), op, element, true);
                     });
}

EvalResult<EvalValue> eval_binary_numeric_tensors(EvalValue lhs, EvalValue rhs, BinaryNumericOp op,
                                                  const BinaryNumericDictBox& element) {
  return binary_case(
      op, std::move(lhs), std::move(rhs), Role::Tensor, Role::Tensor,
      [&](EvalValue l, EvalValue r) -> EvalResult<EvalValue> {
        const TensorValue& a = l.as<ValueKind::Tensor>();
        const TensorValue& b = r.as<ValueKind::Tensor>();
        // Shapes must be equal; nothing is stretched to fit. [2, 3] with [2, 3] passes, while [2,
        // 3] with [3] or [1] with [3] fails. The failure ends the whole operation here, before any
        // element exists, and does not become an Error value inside the result.
        if (a.shape() != b.shape()) {
          return err(compile_error(CompilerError::tensor(model::DelayedArrayError::shape_mismatch(a.shape(), b.shape()))));
        }
        // Element by element, the left one computed first, as zip_with pairs them.
        return EvalValue::tensor(
            elementwise_tensor(a.shape(), op, element, ElementwiseSide::of_array(a), ElementwiseSide::of_array(b)));
      });
}

EvalResult<EvalValue> eval_binary_numeric_dict_scalar(EvalValue lhs, EvalValue rhs, BinaryNumericOp op,
                                                      const BinaryNumericDictBox& element) {
  return binary_case(op, std::move(lhs), std::move(rhs), Role::Dict, Role::Scalar,
                     [&](EvalValue l, EvalValue r) -> EvalResult<EvalValue> {
                       // Keys and values are left to the dict's own mapping, so no key is looked
                       // up at this point.
                       return broadcast_dict(std::move(l), std::move(r), op, element, false);
                     });
}

EvalResult<EvalValue> eval_binary_numeric_scalar_dict(EvalValue lhs, EvalValue rhs, BinaryNumericOp op,
                                                      const BinaryNumericDictBox& element) {
  return binary_case(op, std::move(lhs), std::move(rhs), Role::Scalar, Role::Dict,
                     [&](EvalValue l, EvalValue r) -> EvalResult<EvalValue> {
                       // The dict goes first as the container, and the flag keeps the scalar as
                       // the left operand for every value.
                       return broadcast_dict(std::move(r), std::move(l), op, element, true);
                     });
}

EvalResult<EvalValue> eval_binary_numeric_dicts(EvalValue lhs, EvalValue rhs, BinaryNumericOp op,
                                                const BinaryNumericDictBox& element) {
  return binary_case(
      op, std::move(lhs), std::move(rhs), Role::Dict, Role::Dict,
      [&](EvalValue l, EvalValue r) -> EvalResult<EvalValue> {
        // Held as separate dict values, since both closures below capture them and live on in the
        // result after the operands are gone.
        DictValue left = l.as<ValueKind::Dict>();
        DictValue right = r.as<ValueKind::Dict>();
        // A key counts only when both sides have it: with keys {a, b} and {b, c}, b is contained
        // and a and c are not.
        auto contains = model::make_key_fn<bool>(
            [left, right](const model::DictKey& k) { return left.contains_key(k) && right.contains_key(k); });
        // The evidence is captured by value; the parameter is a reference that may be gone when a
        // value is read.
        auto get = model::make_key_fn<EvalValue>([left, right, element, op](const model::DictKey& k) -> EvalValue {
          model::check_element_call_stack();
          // Values are combined when a key is read, not when the dict is built, so a failing pair
          // shows as an Error value under its own key only.
          return element_or_error(eval_binary_numeric(*element, op, left.get(k), right.get(k)));
        });
        return EvalValue::dict(DictValue(left.keys(), std::move(contains), std::move(get)));
      });
}

}  // namespace corvane::compiler
