// Shared pieces of the type checker's rule files: the rule entry points
// the dispatchers call, the typed-node builders and the error helpers.
// Not part of the library's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/call_stack.h"
#include "corvane_typing/pending_arguments.h"
#include "corvane_typing/typing_context.h"
#include "corvane_typing/typing_depth.h"
#include "support/stack_guard.h"
#include "support/result.h"

namespace corvane::typing::checker {

namespace node = ast::node;
using InferResult = Result<LExpr, TypingError>;
using ast::Expr;


// The stack kept free below the deepest rule: a prologue that finds less
// stops with an InternalError instead of overflowing.
inline constexpr std::size_t kStackReserve = std::size_t{256} << 10;

// Throws the InternalError of an expression nested beyond the stack.
[[noreturn]] void throw_too_deep(std::string_view where);

// The prologue of every recursive rule entry: stops with an InternalError
// when the stack is nearly exhausted, and records the depth reached while
// the per-level stack use is being calibrated.
inline void stack_prologue(std::string_view where) {
  if (stack_nearly_exhausted(kStackReserve)) throw_too_deep(where);
  if (g_stack_low_mark != 0) [[unlikely]] {
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    if (here < g_stack_low_mark) g_stack_low_mark = here;
  }
}

// --- Errors ------------------------------------------------------------
// A failure with an empty call stack.
template <class V>
Err<TypingError> fail(V variant) {
  return Err<TypingError>{TypingError(TypeError(std::move(variant)))};
}
// A failure held on the heap (so that a recursive frame need not reserve
// room for it) as a result, built in the caller's return slot.
template <class T>
[[gnu::noinline, gnu::cold]] Result<T, TypingError> take_failure(std::unique_ptr<TypingError> e) {
  return Err<TypingError>{std::move(*e)};
}
// The printed form of a type, from a fresh print context.
std::string type_text(const Type& t);
// TypeMismatch with printed texts.
Err<TypingError> mismatch(std::string expected, std::string actual, SrcSpan loc);
// ExpectedFunction whose `got` is "an expression of type `T`".
Err<TypingError> expected_function_of_type(const Type& t, const PendingArguments& args, SrcSpan loc);
// True when `a` fits `b` (a subtype of b, or equivalent).
bool fits(const Type& a, const Type& b);

// --- Typed nodes -------------------------------------------------------
// The typed extension holding `type` and the metadata of `user`.
ast::Extension typed_ext(const ast::Extension& user, Type type);
ast::Extension typed_ext(const ast::Extension& user, Type type, ast::Evidence dictionary);
// The typed node with its outermost recorded type replaced by `type`.
LExpr with_type(const LExpr& typed, Type type);
// The type recorded on a typed node.
inline const Type& recorded_type(const LExpr& e) { return ast::expr_type(e.inner); }

// --- Inference rules (one file per group) ------------------------------
// infer_leaves.cpp
InferResult infer_literal(TypingContext& cx, const LExpr& e, const node::Literal& n, const PendingArguments& args);
InferResult infer_fvar(TypingContext& cx, const LExpr& e, const node::FVar& n, const PendingArguments& args);
InferResult infer_bvar(TypingContext& cx, const LExpr& e, const node::BVar& n, const PendingArguments& args);
InferResult infer_sig(TypingContext& cx, const LExpr& e, const node::Sig& n, const PendingArguments& args);
InferResult infer_iter_category_labels(TypingContext& cx, const LExpr& e, const node::IterCategoryLabels& n,
                                       const PendingArguments& args);
InferResult infer_category_label_count(TypingContext& cx, const LExpr& e, const node::CategoryLabelCount& n,
                                       const PendingArguments& args);
// infer_collections.cpp
InferResult infer_tuple(TypingContext& cx, const LExpr& e, const node::Tuple& n, const PendingArguments& args);
InferResult infer_list(TypingContext& cx, const LExpr& e, const node::List& n, const PendingArguments& args);
InferResult infer_dict(TypingContext& cx, const LExpr& e, const node::Dict& n, const PendingArguments& args);
InferResult infer_slice(TypingContext& cx, const LExpr& e, const node::Slice& n, const PendingArguments& args);
// infer_lambda.cpp
InferResult infer_lam(TypingContext& cx, const LExpr& e, const node::Lam& n, const PendingArguments& args);
InferResult infer_app(TypingContext& cx, const LExpr& e, const node::App& n, const PendingArguments& args);
// infer_operators.cpp
InferResult infer_shape_op(TypingContext& cx, const LExpr& e, const node::OverloadedShapeOp& n,
                           const PendingArguments& args);
InferResult infer_unary_numeric(TypingContext& cx, const LExpr& e, const node::OverloadedUnaryNumeric& n,
                                const PendingArguments& args);
InferResult infer_unary_logical(TypingContext& cx, const LExpr& e, const node::OverloadedUnaryLogical& n,
                                const PendingArguments& args);
InferResult infer_binary_logical(TypingContext& cx, const LExpr& e, const node::OverloadedBinaryLogical& n,
                                 const PendingArguments& args);
InferResult infer_binary_numeric(TypingContext& cx, const LExpr& e, const node::OverloadedBinaryNumeric& n,
                                 const PendingArguments& args);
// infer_comparison.cpp
InferResult infer_overloaded_comparison(TypingContext& cx, const LExpr& e, const node::OverloadedComparison& n,
                                        const PendingArguments& args);
// infer_fold.cpp
InferResult infer_numeric_fold(TypingContext& cx, const LExpr& e, const node::OverloadedNumericFold& n,
                               const PendingArguments& args);
InferResult infer_tensor_fold(TypingContext& cx, const LExpr& e, const node::FoldTensorLike& n,
                              const PendingArguments& args);
// infer_maps.cpp
InferResult infer_map(TypingContext& cx, const LExpr& e, const node::Map& n, const PendingArguments& args);
InferResult infer_roll(TypingContext& cx, const LExpr& e, const node::Roll& n, const PendingArguments& args);
InferResult infer_filter(TypingContext& cx, const LExpr& e, const node::Filter& n, const PendingArguments& args);
InferResult infer_flat_map(TypingContext& cx, const LExpr& e, const node::FlatMap& n, const PendingArguments& args);
// infer_views.cpp
InferResult infer_rows(TypingContext& cx, const LExpr& e, const node::Rows& n, const PendingArguments& args);
InferResult infer_indices(TypingContext& cx, const LExpr& e, const node::Indices& n, const PendingArguments& args);
InferResult infer_enumerate(TypingContext& cx, const LExpr& e, const node::Enumerate& n,
                            const PendingArguments& args);
InferResult infer_ndenumerate(TypingContext& cx, const LExpr& e, const node::NDEnumerate& n,
                              const PendingArguments& args);
InferResult infer_to_set(TypingContext& cx, const LExpr& e, const node::ToSet& n, const PendingArguments& args);
InferResult infer_unique(TypingContext& cx, const LExpr& e, const node::Unique& n, const PendingArguments& args);
InferResult infer_dict_op(TypingContext& cx, const LExpr& e, const node::DictOp& n, const PendingArguments& args);
// infer_subscript.cpp
InferResult infer_subscript(TypingContext& cx, const LExpr& e, const node::Subscript& n,
                            const PendingArguments& args);
// infer_ranges.cpp
InferResult infer_range(TypingContext& cx, const LExpr& e, const node::Range& n, const PendingArguments& args);
// infer_generators.cpp
InferResult infer_gen_array(TypingContext& cx, const LExpr& e, const node::GenArray& n,
                            const PendingArguments& args);
InferResult infer_gen_dict(TypingContext& cx, const LExpr& e, const node::GenDict& n,
                           const PendingArguments& args);
// infer_later_kinds.cpp: the dispatch of the operator and collection
// kinds to their rules above; a kind without a rule there raises the
// InternalError "type inference of `{Kind}` expressions is not available
// yet".
InferResult infer_later_kind(TypingContext& cx, const LExpr& e, const PendingArguments& args);
// The Ext node of the compiler phase never reaches inference.
InferResult infer_ext(TypingContext& cx, const LExpr& e, const PendingArguments& args);

// --- Type-only inference (infer_type.cpp) --------------------------------
// Each rule gives the type that the rule of the same kind records on its
// typed node, with no pending arguments, and fails exactly as that rule
// does; the kinds without a rule of their own are inferred in full and
// their recorded type taken.
using TypeResult = Result<Type, TypingError>;
TypeResult infer_type_expr(TypingContext& cx, const LExpr& e);
// The common tail with no pending arguments: what infer_supertype gives,
// without a copy of a type that is not a function.
TypeResult type_without_arguments(Type t, SrcSpan loc);
TypeResult infer_type_literal(const LExpr& e, const node::Literal& n);
TypeResult infer_type_fvar(TypingContext& cx, const LExpr& e, const node::FVar& n);
TypeResult infer_type_subscript(TypingContext& cx, const LExpr& e, const node::Subscript& n);
TypeResult infer_type_shape_op(TypingContext& cx, const LExpr& e, const node::OverloadedShapeOp& n);
TypeResult infer_type_unary_numeric(TypingContext& cx, const LExpr& e, const node::OverloadedUnaryNumeric& n);
TypeResult infer_type_unary_logical(TypingContext& cx, const LExpr& e, const node::OverloadedUnaryLogical& n);
TypeResult infer_type_binary_logical(TypingContext& cx, const LExpr& e, const node::OverloadedBinaryLogical& n);
TypeResult infer_type_binary_numeric(TypingContext& cx, const LExpr& e, const node::OverloadedBinaryNumeric& n);

// The `got` text of the pending-argument guard of a kind that can never be
// a function; empty for the kinds without the guard.
std::string_view never_function_description(const ast::Expr& e);

// --- Checking rules (check_mode.cpp) -------------------------------------
InferResult check_fallback(TypingContext& cx, const LExpr& e, const LType& expected);

}  // namespace corvane::typing::checker
