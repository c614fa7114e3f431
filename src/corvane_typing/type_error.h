// TypeError: the one error type of type checking, its 26 variants with
// their fields, messages, error numbers and titles. A failing operation
// returns it in a WithCallStack (call_stack.h) with an empty call stack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "corvane_ast/expr.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_typing/display_vec.h"
#include "support/error_code.h"

namespace corvane::typing {

using ast::SrcSpan;

enum class TypeErrorKind : std::uint8_t {
#define CORVANE_TYPE_ERROR(Name, Internal, Title) Name,
#include "corvane_typing/type_errors.def"
};
inline constexpr std::size_t kTypeErrorKindCount = 26;

// The expression of CouldNotInferType: as the user wrote it (Left) or in
// its typed form (Right).
struct EitherExpr {
  enum class Side : std::uint8_t { Left, Right };
  Side side = Side::Left;
  ast::Expr expr;
};

namespace te {
struct DanglingBoundVar { ast::BoundVar bvar; SrcSpan loc; };
struct LenAtExceedsDimension { std::uint64_t index; DisplayVec<ast::DimensionSpec> shape; SrcSpan loc; };
struct NonZeroLenAtJagged { std::uint64_t index; SrcSpan loc; };
struct ShapeNotSupportedForJagged { SrcSpan loc; };
struct TypeMismatch { std::string expected; std::string actual; SrcSpan loc; };
struct UnboundVariable { HeldSymbol name; SrcSpan loc; };
struct CouldNotInferType { EitherExpr expr; SrcSpan loc; };
struct CouldNotInferEmptyListType { DisplayVec<ast::LExpr> expr; SrcSpan loc; };
struct CouldNotInferEmptyDictType { ast::DictEntries expr; SrcSpan loc; };
struct IncompatibleTypesForList { DisplayVec<ast::LExpr> expr; DisplayVec<ast::Type> types; SrcSpan loc; };
struct IncompatibleTypesForDict {
  ast::DictEntries expr;
  DisplayVec<std::pair<ast::Type, ast::Type>> types;
  SrcSpan loc;
};
struct IncompatibleTypes { ast::Type type1; ast::Type type2; SrcSpan loc; };
struct ExpectedFunction { std::string got; std::vector<ast::Type> arg_types; SrcSpan loc; };
struct ExpectedDict { ast::Type ty; ast::LExpr expression; SrcSpan loc; };
struct InstanceNotFound { std::string kind; ast::Type type_; SrcSpan loc; };
struct BinaryInstanceNotFound { std::string kind; ast::Type type1; ast::Type type2; SrcSpan loc; };
struct InvalidDimension { std::string expected; ast::Type dim; SrcSpan loc; };
struct NotSubscriptable { ast::Type type_; SrcSpan loc; };
struct DimensionMismatch { DisplayVec<ast::DimensionSpec> shape; DisplayVec<ast::Type> subscript; SrcSpan loc; };
struct FirstDimensionMismatch { std::uint64_t expected; std::uint64_t actual; SrcSpan loc; };
struct InvalidAxis { std::uint64_t axis; std::uint64_t ndim; SrcSpan loc; };
struct DuplicateAxis { std::uint64_t axis; SrcSpan loc; };
struct Impossible { std::string message; };
struct CouldNotInferFunction { ast::LType domain; ast::LType codomain; };
struct DanglingFVarInPattern { HeldSymbol name; ast::LPattern pattern; SrcSpan loc; };
struct ConversionError { typing::ConversionError error; };
}  // namespace te

struct TypeError {
  std::variant<
      te::DanglingBoundVar, te::LenAtExceedsDimension, te::NonZeroLenAtJagged, te::ShapeNotSupportedForJagged,
      te::TypeMismatch, te::UnboundVariable, te::CouldNotInferType, te::CouldNotInferEmptyListType,
      te::CouldNotInferEmptyDictType, te::IncompatibleTypesForList, te::IncompatibleTypesForDict,
      te::IncompatibleTypes, te::ExpectedFunction, te::ExpectedDict, te::InstanceNotFound,
      te::BinaryInstanceNotFound, te::InvalidDimension, te::NotSubscriptable, te::DimensionMismatch,
      te::FirstDimensionMismatch, te::InvalidAxis, te::DuplicateAxis, te::Impossible, te::CouldNotInferFunction,
      te::DanglingFVarInPattern, te::ConversionError>
      v;

  template <class V>
    requires(!std::is_same_v<std::decay_t<V>, TypeError>)
  TypeError(V variant) : v(std::move(variant)) {}
  TypeError(typing::ConversionError e) : v(te::ConversionError{std::move(e)}) {}

  TypeErrorKind kind() const;
  std::string_view variant_name() const;
  // 0 to 24, or 500 plus the wrapped conversion error's number.
  std::uint32_t number() const;
  // TE and the number.
  ErrorCode code() const { return ErrorCode{"TE", number()}; }
  // Raised by itself, every typing error is the module's TypeError, also
  // when it wraps a conversion error.
  ExceptionKind exception_kind() const { return ExceptionKind::TypeError; }
  bool is_internal() const;
  // The catalogue title of the variant; empty for ConversionError.
  std::string_view title() const;
  // The user-facing message.
  std::string message() const;
};

std::string_view type_error_kind_name(TypeErrorKind k);
bool type_error_kind_is_internal(TypeErrorKind k);
std::string_view type_error_kind_title(TypeErrorKind k);

}  // namespace corvane::typing
