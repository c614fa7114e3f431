// DelayedArrayError: the failures of combining delayed arrays. ShapeMismatch
// (E-CE0100) is a user-facing failure of pairing arrays of different shapes;
// ShapeError (E-CE0101, internal) reports a broken shape invariant.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "corvane_ast/debug.h"
#include "corvane_model/array_shape.h"
#include "support/error_code.h"

namespace corvane::model {

struct DelayedArrayError {
  struct ShapeMismatch {
    ArrayDims lhs;
    ArrayDims rhs;
  };
  struct ShapeError {
    std::string text;
  };
  // Declaration order: the code is CE 100 plus the index.
  std::variant<ShapeMismatch, ShapeError> v;

  static DelayedArrayError shape_mismatch(ArrayDims lhs, ArrayDims rhs) {
    return {ShapeMismatch{std::move(lhs), std::move(rhs)}};
  }
  static DelayedArrayError shape_error(std::string text) { return {ShapeError{std::move(text)}}; }

  std::string_view variant_name() const;
  ErrorCode code() const { return ErrorCode{"CE", 100 + static_cast<std::uint32_t>(v.index())}; }
  ExceptionKind exception_kind() const { return ExceptionKind::ValueError; }
  bool is_internal() const { return v.index() == 1; }
  std::string_view title() const;
  std::string message() const;
};

// ShapeMismatch { lhs: [2, 3], rhs: [3, 2] }, ShapeError("...").
void write_debug(ast::DebugOut& o, const DelayedArrayError& e);

}  // namespace corvane::model
