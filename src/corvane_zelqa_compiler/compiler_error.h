// CompilerError: the errors of evaluation and compilation. Each variant
// keeps the number it has in the compiler's full list of variants (the
// catalogue number); the wrapping variants print the wrapped error's own
// message unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "corvane_ast/debug.h"
#include "corvane_ast/operators.h"
#include "corvane_model/delayed_array_error.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_typing/type_error.h"

namespace corvane::compiler {

// The numbers of the variants present so far.
enum class CompilerErrorKind : std::uint8_t {
  Impossible = 7,
  StepCannotBeZero = 10,
  EmptyFold = 11,
  TensorError = 13,
  TypeError = 29,
  ConversionError = 30,
};

namespace compiler_error {
// A state that evaluation never reaches on a well-typed input.
struct Impossible {
  std::string message;
};
// A slice or range written with step 0; construct is "slice" or "range".
struct StepCannotBeZero {
  std::string construct;
};
// A minimum or maximum over a collection with no element.
struct EmptyFold {
  ast::OverloadedFoldOp op;
};
}  // namespace compiler_error

struct CompilerError {
  std::variant<compiler_error::Impossible, typing::ConversionError, compiler_error::StepCannotBeZero,
               compiler_error::EmptyFold, model::DelayedArrayError, typing::TypeError>
      v;

  static CompilerError impossible(std::string message) { return {compiler_error::Impossible{std::move(message)}}; }
  static CompilerError conversion(typing::ConversionError e) { return {std::move(e)}; }
  static CompilerError step_cannot_be_zero(std::string construct) {
    return {compiler_error::StepCannotBeZero{std::move(construct)}};
  }
  // Displayed as the wrapped delayed-array error.
  static CompilerError tensor(model::DelayedArrayError e) { return {std::move(e)}; }

  // Displayed as the wrapped type error.
  static CompilerError type_error(typing::TypeError e) { return {std::move(e)}; }
  static CompilerError empty_fold(ast::OverloadedFoldOp op) { return {compiler_error::EmptyFold{op}}; }

  CompilerErrorKind kind() const;
  // The variant's name: "Impossible", "ConversionError".
  std::string_view kind_name() const;
  // "Internal error: {message}."; a wrapped error's own message.
  std::string message() const;
};

// Impossible { message: "..." }; ConversionError(<the conversion error>).
void write_debug(ast::DebugOut& o, const CompilerError& e);

}  // namespace corvane::compiler
