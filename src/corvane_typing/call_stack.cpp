// Typing frames: names, texts and spans; the operator texts they show.
#include "corvane_typing/call_stack.h"
#include "support/overloaded.h"

#include <fmt/format.h>

#include <array>

#include "corvane_ast/print_fixity.h"
#include "corvane_ast/printer.h"

namespace corvane::typing {

namespace {

// Turns typing frames into what a traceback needs: a name, a sentence and a span. Frames carry the
// types and expressions themselves, and their text is put together only when frame_text is called.
// All three lookups depend on which alternative the variant holds: frame_name indexes this table,
// while the other two visit the frame. The table must therefore follow the order of
// TypingCallstackItem. Swapped entries would mislabel frames without a compile error, and too few
// would leave empty names at the end.
constexpr std::array<std::string_view, kTypingFrameKindCount> kFrameNames = {
    "Check",
    "Infer",
    "InferArrow",
    "InferSupertype",
    "ConvertType",
    "CheckToBool",
    "CheckFoldable",
    "CheckFunctor",
    "CheckSubscript",
    "CheckNumericFold",
    "CheckTensorFold",
    "CheckMonoid",
    "CheckComparison",
    "CheckBinaryLogicalOp",
    "CheckBinaryNumericOp",
    "CheckUnaryLogicalOp",
    "CheckUnaryNumericOp",
    "CheckTensorLikeOp",
    "CheckRows",
    "CheckIndices",
    "CheckEnumerate",
    "CheckNDEnumerate",
    "InferOrder",
    "CheckPattern",
};

std::string types_text(const std::vector<ast::Type>& ts) { return join_display(ts); }

// Builds a reversed copy, so the frame's own list keeps its order.
std::string types_text_reversed(const std::vector<ast::Type>& ts) {
  return join_display(std::vector<ast::Type>(ts.rbegin(), ts.rend()));
}

// These short helpers print only the inner node of a located value, so spans do not show up in the
// messages.
std::string t(const ast::Type& x) { return ast::display(x); }
std::string t(const ast::LType& x) { return ast::display(x.inner); }
std::string e(const ast::LExpr& x) { return ast::display(x.inner); }

}  // namespace

std::string_view frame_name(const TypingCallstackItem& f) { return kFrameNames[f.index()]; }

// There is no catch-all branch, so a frame kind added to the variant fails to compile until it has
// a text here.
std::string frame_text(const TypingCallstackItem& f) {
  return std::visit(
      Overloaded{
          [](const frame::Check& x) {
            return fmt::format("checking if expression `{}` has type `{}`", e(x.expression), t(x.type_));
          },
          [](const frame::Infer& x) {
            // No arguments means the expression was inferred on its own, so the part about
            // application is dropped rather than shown with an empty list.
            if (x.arguments.empty()) return fmt::format("inferring the type of expression `{}`", e(x.expression));
            return fmt::format("inferring the type of expression `{}` under application with argument types `{}`",
                               e(x.expression), types_text(x.arguments));
          },
          [](const frame::InferArrow& x) {
            return fmt::format("checking if the type of expression `{}` is a function with domain `{}`",
                               e(x.expression), t(x.domain_type));
          },
          [](const frame::InferSupertype& x) {
            // The argument types are listed from last to first: a stored list of A, B is shown as
            // B, then A.
            return fmt::format("inferring the result type of `{}` applied to argument types `{}`", t(x.input),
                               types_text_reversed(x.arg_types));
          },
          [](const frame::ConvertType& x) {
            return fmt::format("lifting type `{}` to a typing context", t(x.original_type));
          },
          [](const frame::CheckToBool& x) {
            return fmt::format("checking if type `{}` is convertible to Bool", t(x.type_));
          },
          [](const frame::CheckFoldable& x) { return fmt::format("checking if type `{}` can be folded", t(x.type_)); },
          [](const frame::CheckFunctor& x) { return fmt::format("checking if type `{}` can be mappable", t(x.type_)); },
          [](const frame::CheckSubscript& x) {
            // The frame stores the index expressions, not their types. The types are read back
            // from the nodes here, so each index must already be a typed node. The message shows
            // both, first the expressions and then their types.
            std::vector<ast::Type> types;
            for (const ast::Expr& i : x.index_types.items) types.push_back(ast::expr_type(i));
            return fmt::format("checking if type `{}` can be subscripted with ({}): ({})", t(x.body_type),
                               display(x.index_types), types_text(types));
          },
          [](const frame::CheckNumericFold& x) {
            return fmt::format("checking if type `{}` is reducible with `{}`", t(x.type_), ast::display(x.op));
          },
          [](const frame::CheckTensorFold& x) {
            std::string s = fmt::format("checking if type `{}` can be folded with `{}`", t(x.body), ast::display(x.op));
            // An absent axis adds nothing to the message, whereas a list that is present but empty
            // still adds the suffix, with nothing between the backquotes. Axes 0 and 2 give "along
            // axis `0, 2`".
            if (x.axis) {
              std::string axes;
              for (std::size_t i = 0; i < x.axis->size(); ++i) {
                // True from the second axis on, so the separator goes only between numbers.
                if (i) axes += ", ";
                axes += std::to_string((*x.axis)[i].inner);
              }
              s += fmt::format(" along axis `{}`", axes);
            }
            return s;
          },
          [](const frame::CheckMonoid& x) {
            // Close in wording to the CheckNumericFold text: "reduced with" here, "reducible with"
            // there. The wording tells the two apart in a traceback.
            return fmt::format("checking if type `{}` can be reduced with `{}`", t(x.type_), ast::display(x.op));
          },
          [](const frame::CheckComparison& x) {
            return fmt::format("checking if types `{}` and `{}` can be compared with `{}`", t(x.lhs_type),
                               t(x.rhs_type), ast::display(x.op));
          },
          [](const frame::CheckBinaryLogicalOp& x) {
            return fmt::format("checking if types `{}` and `{}` can be combined with logical operator `{}`",
                               t(x.lhs_type), t(x.rhs_type), ast::display(x.op));
          },
          [](const frame::CheckBinaryNumericOp& x) {
            return fmt::format("checking if types `{}` and `{}` can be combined with numeric operator `{}`",
                               t(x.lhs_type), t(x.rhs_type), ast::display(x.op));
          },
          [](const frame::CheckUnaryLogicalOp& x) {
            return fmt::format("checking if type `{}` supports unary logical operator `{}`", t(x.type_),
                               ast::display(x.op));
          },
          [](const frame::CheckUnaryNumericOp& x) {
            return fmt::format("checking if type `{}` supports unary numeric operator `{}`", t(x.type_),
                               ast::display(x.op));
          },
          [](const frame::CheckTensorLikeOp& x) {
            return fmt::format("checking if type `{}` supports `{}`", t(x.type_), ast::display(x.op));
          },
          [](const frame::CheckRows& x) {
            // Names the array expression as well as its type, as CheckIndices does; the two differ
            // only in the operation shown.
            return fmt::format("checking if type `{}` of expression `{}` supports `rows` operation", t(x.type_),
                               e(x.array));
          },
          [](const frame::CheckIndices& x) {
            return fmt::format("checking if type `{}` of expression `{}` supports `indices` operation", t(x.type_),
                               e(x.array));
          },
          [](const frame::CheckEnumerate& x) {
            return fmt::format("checking if type `{}` supports `enumerate` operation", t(x.type_));
          },
          [](const frame::CheckNDEnumerate& x) {
            // The frame also holds the array expression, but the text shows just its type.
            return fmt::format("checking if type `{}` supports `ndenumerate` operation", t(x.type_));
          },
          [](const frame::InferOrder& x) {
            return fmt::format("inferring the type of order operation with argument `{}`", e(x.arg));
          },
          [](const frame::CheckPattern& x) {
            // The pattern comes first and the type second, both without their spans; frame_span
            // reports the pattern's.
            return fmt::format("checking if pattern `{}` matches type `{}`", ast::display(x.pat.inner), t(x.ty));
          },
      },
      f);
}

// The five frames named here have no `loc` field, so their span comes from the located node they
// hold. For Check, InferArrow and CheckPattern, which hold two located nodes, it is that of the
// expression or pattern, not of the type. Other frames fall to the generic branch, which an exact
// match on a named type outranks. A new frame needs either a `loc` or a branch of its own to
// compile. Frames such as CheckRows and InferOrder report `loc` even though they also hold an
// expression with its own span.
ast::SrcSpan frame_span(const TypingCallstackItem& f) {
  return std::visit(Overloaded{
                        [](const frame::Check& x) { return x.expression.src_span; },
                        [](const frame::Infer& x) { return x.expression.src_span; },
                        [](const frame::InferArrow& x) { return x.expression.src_span; },
                        [](const frame::ConvertType& x) { return x.original_type.src_span; },
                        [](const frame::CheckPattern& x) { return x.pat.src_span; },
                        [](const auto& x) { return x.loc; },
                    },
                    f);
}

}  // namespace corvane::typing
