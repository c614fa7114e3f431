// Unary numeric function resolution.
#include "corvane_typing/unary_numeric.h"

#include "corvane_ast/print_fixity.h"
#include "corvane_typing/builders.h"
#include "corvane_typing/depth_guard.h"
#include "corvane_typing/normalize.h"
#include "corvane_typing/resolver_support.h"

namespace corvane::typing {

namespace ty = ast::ty;
namespace un = unary_numeric_dict;
using ast::UnaryNumericOp;

namespace {

using UnaryResolved = Result<UnaryNumericResolution, TypingError>;

// A range test on the enum's declaration order: operators declared from Sqrt to Log2 count as
// transcendental, so moving or inserting one there changes its result kind.
bool transcendental(UnaryNumericOp op) { return op >= UnaryNumericOp::Sqrt && op <= UnaryNumericOp::Log2; }

// For example, Neg of Natural gives Integer, Abs of Integer gives Natural, Abs of Binary stays
// Binary, and Ceil of Float gives Integer but of Binary gives Natural.
ScalarKind scalar_result_kind(ScalarKind k, UnaryNumericOp op) {
  if (transcendental(op)) return ScalarKind::Float;
  switch (op) {
    case UnaryNumericOp::Neg:
      return k == ScalarKind::Float ? ScalarKind::Float : ScalarKind::Integer;
    case UnaryNumericOp::Abs:
      return k == ScalarKind::Integer ? ScalarKind::Natural : k;
    default:  // Ceil, Floor
      return (k == ScalarKind::Binary || k == ScalarKind::Natural) ? ScalarKind::Natural : ScalarKind::Integer;
  }
}

UnaryResolved resolve(const Type& t, UnaryNumericOp op, SrcSpan loc);

// Expects an operand that is normalised or a leaf. Tensor-like operands and ElementOf types
// recurse through resolve, so a failure inside an element gains one frame there and another for
// the enclosing type.
UnaryResolved resolve_normal(const Type& x, UnaryNumericOp op, SrcSpan loc) {
  if (auto s = resolve_scalar_unary_numeric(x, op)) return std::move(*s);
  if (auto spec = TensorLikeSpec::of(x)) {
    UnaryResolved inner = resolve(spec->element().inner, op, loc);
    if (!inner.ok()) return inner;
    auto [t, d] = std::move(inner).value();
    UnaryNumericDictBox box(std::move(d));
    if (spec->is_tensor()) {
      // Built before the spec is moved into the evidence, because the result reads its shape.
      Type result = Type::make(ty::Tensor{TensorSpec{spec->shape(), LType(std::move(t))}});
      return UnaryNumericResolution{std::move(result), un::Tensor{std::move(*spec), std::move(box)}};
    }
    Type result = Type::make(ty::Jagged{ast::JaggedSpec{spec->shape(), LType(std::move(t))}});
    return UnaryNumericResolution{std::move(result), un::Jagged{std::move(*spec), std::move(box)}};
  }
  // Works on a copy, as resolve_element_of overwrites its argument and the error below still has
  // to name `x`.
  Type element = x;
  if (resolve_element_of(element)) return resolve(element, op, loc);
  return err(typing_error(te::InstanceNotFound{"numeric operator " + ast::display(op), x, loc}));
}

UnaryResolved resolve_guarded(const Type& t, UnaryNumericOp op, SrcSpan loc) {
  // Stays alive until the nested resolution returns, so it covers the whole recursion below this
  // level.
  TypeDepthGuard guard(t, t);
  return resolve_normal(normalize_operand(t), op, loc);
}

UnaryResolved resolve(const Type& t, UnaryNumericOp op, SrcSpan loc) {
  // Leaf types skip both the depth guard and normalisation.
  UnaryResolved r = leaf_type(t) ? resolve_normal(t, op, loc) : resolve_guarded(t, op, loc);
  if (r.ok()) return r;
  TypingError e = std::move(r).error();
  // The frame holds the type as received, while the InstanceNotFound error names the normalised
  // one.
  e.push(frame::CheckUnaryNumericOp{t, op, loc});
  return err(std::move(e));
}

}  // namespace

// An empty result means the operand is neither Scalar nor RangeNat, not that resolution failed.
// The evidence records the operand's kind rather than the result's: Sqrt of a Natural scalar gives
// Float with Natural evidence.
std::optional<UnaryNumericResolution> resolve_scalar_unary_numeric(const Type& x, UnaryNumericOp op) {
  if (const auto* s = x.dyn<ty::Scalar>()) {
    return UnaryNumericResolution{scalar(s->mode, scalar_result_kind(s->kind, op)), un::Scalar{s->kind}};
  }
  if (!x.is<ty::RangeNat>()) return std::nullopt;
  const un::Scalar evidence{ScalarKind::Natural};
  if (transcendental(op)) return UnaryNumericResolution{scalar(Stage::Static, ScalarKind::Float), evidence};
  if (op == UnaryNumericOp::Neg) return UnaryNumericResolution{scalar(Stage::Static, ScalarKind::Integer), evidence};
  return UnaryNumericResolution{x, evidence};  // Abs, Ceil, Floor keep the range
}

Result<UnaryNumericResolution, TypingError> resolve_unary_numeric(const Type& operand, UnaryNumericOp op,
                                                                  SrcSpan loc) {
  return resolve(operand, op, loc);
}

}  // namespace corvane::typing
