// The error families of the Python layer itself (argument errors, inputs
// of evaluation, data-generation hints, internal inconsistencies, refused
// decorator syntax): their rows, and raising one with its field texts.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "corvane_ast/src_span.h"
#include "support/error_catalogue.h"
#include "support/error_code.h"

namespace corvane::python {

struct PythonLayerErrorRow {
  std::string_view enum_name;  // "ArgumentErrorMessage", ...
  std::string_view prefix;
  std::uint32_t number = 0;
  std::string_view variant;
  ExceptionKind kind = ExceptionKind::RuntimeError;
  bool internal = false;
  std::string_view title;
  std::string_view template_;

  ErrorCode code() const { return ErrorCode{prefix, number}; }
};

// One enumerator per variant, in row order.
enum class PythonLayerError : std::uint8_t {
#define CORVANE_PY_ERROR(Enum, Prefix, Number, Variant, Kind, Internal, Title, Template) Variant,
#include "support/python_layer_errors.def"
#undef CORVANE_PY_ERROR
};

// Every variant, family by family in number order.
std::span<const PythonLayerErrorRow> python_layer_error_rows();
// The row of a variant name; nullptr when there is none.
const PythonLayerErrorRow* find_python_layer_error(std::string_view variant);

// The row of a variant.
const PythonLayerErrorRow& python_layer_error_row(PythonLayerError variant);

// Raises the variant with its template filled from `fields`: label and
// text, the report paragraph for internal ones, the hint line. A syntax
// error with a real span also shows the span's text and snippet. Always
// throws PythonErrorSet with the exception pending.
[[noreturn]] void raise_python_layer_error(const PythonLayerErrorRow& row, std::span<const TemplateField> fields,
                                           ast::SrcSpan span = ast::SrcSpan());
[[noreturn]] inline void raise_python_layer_error(PythonLayerError variant, std::span<const TemplateField> fields,
                                                  ast::SrcSpan span = ast::SrcSpan()) {
  raise_python_layer_error(python_layer_error_row(variant), fields, span);
}

}  // namespace corvane::python
