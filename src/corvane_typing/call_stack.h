// The typing call stack: the frames that inference and overload resolution
// append to an error on its way out, each saying what that level was doing
// and pointing at the span it concerns; and WithCallStack, an error with
// its frames (the first frame is the innermost).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/display_vec.h"
#include "corvane_typing/type_error.h"
#include "support/result.h"

namespace corvane::typing {

namespace frame {
using ast::LExpr;
using ast::LType;
using ast::SrcSpan;
using ast::Type;
struct Check { LExpr expression; LType type_; };
struct Infer { LExpr expression; std::vector<Type> arguments; };
struct InferArrow { LExpr expression; LType domain_type; };
struct InferSupertype { Type input; std::vector<Type> arg_types; SrcSpan loc; };
struct ConvertType { LType original_type; };
struct CheckToBool { Type type_; SrcSpan loc; };
struct CheckFoldable { Type type_; SrcSpan loc; };
struct CheckFunctor { Type type_; SrcSpan loc; };
struct CheckSubscript { Type body_type; DisplayVec<ast::Expr> index_types; SrcSpan loc; };
struct CheckNumericFold { ast::OverloadedFoldOp op; Type type_; SrcSpan loc; };
struct CheckTensorFold {
  ast::OverloadedFoldOp op;
  Type body;
  std::optional<std::vector<ast::Located<std::uint64_t>>> axis;
  SrcSpan loc;
};
struct CheckMonoid { Type type_; ast::OverloadedFoldOp op; SrcSpan loc; };
struct CheckComparison { Type lhs_type; Type rhs_type; ast::ComparisonOp op; SrcSpan loc; };
struct CheckBinaryLogicalOp { Type lhs_type; Type rhs_type; ast::BinaryLogicalOp op; SrcSpan loc; };
struct CheckBinaryNumericOp { Type lhs_type; Type rhs_type; ast::BinaryNumericOp op; SrcSpan loc; };
struct CheckUnaryLogicalOp { Type type_; ast::UnaryLogicalOp op; SrcSpan loc; };
struct CheckUnaryNumericOp { Type type_; ast::UnaryNumericOp op; SrcSpan loc; };
struct CheckTensorLikeOp { Type type_; ast::ShapeOp op; SrcSpan loc; };
struct CheckRows { Type type_; LExpr array; SrcSpan loc; };
struct CheckIndices { Type type_; LExpr array; SrcSpan loc; };
struct CheckEnumerate { Type type_; SrcSpan loc; };
struct CheckNDEnumerate { Type type_; LExpr array; SrcSpan loc; };
struct InferOrder { LExpr arg; SrcSpan loc; };
struct CheckPattern { ast::LPattern pat; LType ty; };
}  // namespace frame

using TypingCallstackItem =
    std::variant<frame::Check, frame::Infer, frame::InferArrow, frame::InferSupertype, frame::ConvertType,
                 frame::CheckToBool, frame::CheckFoldable, frame::CheckFunctor, frame::CheckSubscript,
                 frame::CheckNumericFold, frame::CheckTensorFold, frame::CheckMonoid, frame::CheckComparison,
                 frame::CheckBinaryLogicalOp, frame::CheckBinaryNumericOp, frame::CheckUnaryLogicalOp,
                 frame::CheckUnaryNumericOp, frame::CheckTensorLikeOp, frame::CheckRows, frame::CheckIndices,
                 frame::CheckEnumerate, frame::CheckNDEnumerate, frame::InferOrder, frame::CheckPattern>;
inline constexpr std::size_t kTypingFrameKindCount = 24;

// The frame's variant name ("Check", "InferSupertype", ...).
std::string_view frame_name(const TypingCallstackItem& f);
// What the level was doing, as the traceback shows it.
std::string frame_text(const TypingCallstackItem& f);
// The span the frame concerns (possibly NoSrcSpan).
ast::SrcSpan frame_span(const TypingCallstackItem& f);

template <class Frame>
struct CallStack {
  std::vector<Frame> frames;
};

// An error with the frames appended while it travelled outward. Frames are
// only appended: the first is the innermost, the last the outermost.
template <class E, class Frame>
struct WithCallStack {
  E error;
  CallStack<Frame> call_stack;

  explicit WithCallStack(E e) : error(std::move(e)) {}
  WithCallStack(E e, CallStack<Frame> stack) : error(std::move(e)), call_stack(std::move(stack)) {}

  WithCallStack&& push(Frame f) && {
    call_stack.frames.push_back(std::move(f));
    return std::move(*this);
  }
  void push(Frame f) & { call_stack.frames.push_back(std::move(f)); }
};

using TypingError = WithCallStack<TypeError, TypingCallstackItem>;

// A typing error with an empty call stack.
inline TypingError typing_error(TypeError e) { return TypingError(std::move(e)); }

// Adds `f` to the error of a failed result on its way out:
//   return with_frame(check(...), frame::Check{expr, ty});
template <class T>
Result<T, TypingError> with_frame(Result<T, TypingError> r, TypingCallstackItem f) {
  if (r.ok()) return r;
  TypingError e = std::move(r).error();
  e.push(std::move(f));
  return err(std::move(e));
}

}  // namespace corvane::typing
