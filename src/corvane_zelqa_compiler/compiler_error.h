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
#include "corvane_model/jagged_array_error.h"
#include "corvane_typing/conversion_error.h"
#include "corvane_typing/type_error.h"
#include "corvane_zelqa_compiler/eval_value.h"

namespace corvane::compiler {

// The numbers of the variants present so far.
enum class CompilerErrorKind : std::uint8_t {
  Impossible = 7,
  IndexOutOfBound = 8,
  JaggedSubscriptOutOfBound = 9,
  StepCannotBeZero = 10,
  EmptyFold = 11,
  JsonSerializeError = 12,
  LenAtExceedsDimension = 14,
  PositiveLenAtOnJaggedArray = 15,
  TensorError = 22,
  JaggedArrayError = 26,
  InvalidDictKey = 16,
  TypeError = 29,
  ConversionError = 30,
};

namespace compiler_error {
// A state that evaluation never reaches on a well-typed input.
struct Impossible {
  std::string message;
};
// A tensor subscript position not below the length of its axis.
struct IndexOutOfBound {
  std::uint64_t index;
  std::uint64_t dim;
  std::uint64_t size;
};
// A jagged subscript with more operations than the array has levels, or a
// fixed position missing in a node it applies to; the subscripts as given.
struct JaggedSubscriptOutOfBound {
  std::vector<EvalValue> subscripts;
};
// A dictionary subscript whose key has no entry: the subscript, or a tuple
// of the subscripts when there are several.
struct InvalidDictKey {
  EvalValue value;
};
// A slice or range written with step 0; construct is "slice" or "range".
struct StepCannotBeZero {
  std::string construct;
};
// A minimum or maximum over a collection with no element.
struct EmptyFold {
  ast::OverloadedFoldOp op;
};
// The JSON writer refused a value; the text is the writer's message.
struct JsonSerializeError {
  std::string message;
};
// len_at(index) past the last axis of an array (type checking rejects it).
struct LenAtExceedsDimension {
  std::uint64_t index;
  std::uint64_t shape_len;
};
// len_at(index) with index > 0 on a jagged array (type checking rejects it).
struct PositiveLenAtOnJaggedArray {
  std::uint64_t index;
};
}  // namespace compiler_error

struct CompilerError {
  std::variant<compiler_error::Impossible, typing::ConversionError, compiler_error::StepCannotBeZero,
               compiler_error::IndexOutOfBound, compiler_error::JaggedSubscriptOutOfBound,
               compiler_error::InvalidDictKey,
               compiler_error::EmptyFold, model::DelayedArrayError, typing::TypeError,
               compiler_error::JsonSerializeError, compiler_error::LenAtExceedsDimension,
               compiler_error::PositiveLenAtOnJaggedArray, model::JaggedArrayError>
      v;

  static CompilerError impossible(std::string message) { return {compiler_error::Impossible{std::move(message)}}; }
  static CompilerError conversion(typing::ConversionError e) { return {std::move(e)}; }
  static CompilerError step_cannot_be_zero(std::string construct) {
    return {compiler_error::StepCannotBeZero{std::move(construct)}};
  }
  // Displayed as the wrapped delayed-array error.
  static CompilerError tensor(model::DelayedArrayError e) { return {std::move(e)}; }
  // Displayed as the wrapped jagged-array error.
  static CompilerError jagged_array(model::JaggedArrayError e) { return {std::move(e)}; }

  // Displayed as the wrapped type error.
  static CompilerError type_error(typing::TypeError e) { return {std::move(e)}; }
  static CompilerError empty_fold(ast::OverloadedFoldOp op) { return {compiler_error::EmptyFold{op}}; }
  static CompilerError len_at_exceeds_dimension(std::uint64_t index, std::uint64_t shape_len) {
    return {compiler_error::LenAtExceedsDimension{index, shape_len}};
  }
  static CompilerError positive_len_at_on_jagged_array(std::uint64_t index) {
    return {compiler_error::PositiveLenAtOnJaggedArray{index}};
  }
  static CompilerError index_out_of_bound(std::uint64_t index, std::uint64_t dim, std::uint64_t size) {
    return {compiler_error::IndexOutOfBound{index, dim, size}};
  }
  static CompilerError jagged_subscript_out_of_bound(std::vector<EvalValue> subscripts) {
    return {compiler_error::JaggedSubscriptOutOfBound{std::move(subscripts)}};
  }
  static CompilerError invalid_dict_key(EvalValue value) { return {compiler_error::InvalidDictKey{std::move(value)}}; }
  static CompilerError json_serialize(std::string message) {
    return {compiler_error::JsonSerializeError{std::move(message)}};
  }

  CompilerErrorKind kind() const;
  // The variant's name: "Impossible", "ConversionError".
  std::string_view kind_name() const;
  // "Internal error: {message}."; a wrapped error's own message.
  std::string message() const;
};

// Impossible { message: "..." }; ConversionError(<the conversion error>).
void write_debug(ast::DebugOut& o, const CompilerError& e);

}  // namespace corvane::compiler
