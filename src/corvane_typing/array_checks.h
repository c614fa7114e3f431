// Instance checks of the array-like operations: the element-wise map, and
// indices(), ndenumerate(), rows(), shape() and len_at(i). Each takes the
// operand's type (and, where the result refers to the operand, the typed
// operand) and returns the result type with the evidence the typed node
// stores, or a failure carrying exactly one frame naming the operation.
#pragma once

#include <utility>

#include "corvane_ast/expr.h"
#include "corvane_typing/array_evidence.h"
#include "corvane_typing/call_stack.h"
#include "support/result.h"

namespace corvane::typing {

template <class Dict>
using ArrayCheckResult = Result<std::pair<ast::Type, Dict>, TypingError>;

// The types of x.map(f): the operand's, and f's domain and codomain.
struct FunctorTypes {
  const ast::Type& operand;
  const ast::Type& domain;
  const ast::Type& codomain;
};

// Map over a tensor or jagged array: its elements must fit the domain
// (else TypeMismatch); the result is the same array of the codomain. Over
// anything iterable as a set: the set of the codomain (the set's element
// is not compared with the domain). Otherwise InstanceNotFound "Tensor or
// set-like type" (the set-iteration failure is dropped). Frame CheckFunctor.
ArrayCheckResult<FunctorDict> typing_check_functor(const FunctorTypes& types, ast::SrcSpan loc);

// x.indices(): the set of the one axis's index type, or of the tuple of
// all axes' index types (none, or two and more). Frame CheckIndices.
ArrayCheckResult<IndicesDict> typing_check_indices(const ast::Type& t, const ast::LExpr& array, ast::SrcSpan loc);

// x.ndenumerate(): the array of the same kind and shape whose element is
// the pair (tuple of the axes' index types, element). Frame CheckNDEnumerate.
ArrayCheckResult<NDEnumerateDict> typing_check_ndenumerate(const ast::Type& t, const ast::LExpr& array,
                                                           ast::SrcSpan loc);

// x.rows(): a one-axis tensor over the first axis whose element is the row
// (the element, or the array less its first axis). Frame CheckRows.
ArrayCheckResult<RowsDict> typing_check_rows(const ast::Type& t, const ast::LExpr& array, ast::SrcSpan loc);

// x.shape() and x.len_at(i). Frame CheckTensorLikeOp.
ArrayCheckResult<TensorLikeDict> typing_check_tensor_like_op(const ast::Type& t, const ast::ShapeOp& op,
                                                             ast::SrcSpan loc);

}  // namespace corvane::typing
