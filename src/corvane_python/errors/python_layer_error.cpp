// The rows of the Python-layer error families and their raising.
#include "corvane_python/errors/python_layer_error.h"

#include <optional>
#include <string>

#include "corvane_model/frame_lines.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/terminal.h"
#include "corvane_python/errors/error_message.h"
#include "corvane_python/errors/raise_error.h"

namespace corvane::python {
namespace {

// Holds the table of Python-layer errors and raises an error from one of its rows. The table and
// the PythonLayerError enumeration expand the same .def list, so an enumerator's value is its
// row's index. Raising fills the row's template, adds a snippet where one applies, sets the
// exception and throws.
constexpr PythonLayerErrorRow kRows[] = {
#define CORVANE_PY_ERROR(Enum, Prefix, Number, Variant, Kind, Internal, Title, Template) \
  {#Enum, Prefix, Number, #Variant, ExceptionKind::Kind, Internal, Title, Template},
#include "support/python_layer_errors.def"
#undef CORVANE_PY_ERROR
};

}  // namespace

std::span<const PythonLayerErrorRow> python_layer_error_rows() { return kRows; }

// Indexes without a range check, so the argument must be one of the named enumerators.
const PythonLayerErrorRow& python_layer_error_row(PythonLayerError variant) {
  return kRows[static_cast<std::size_t>(variant)];
}

// Compares the exact name, case included; the returned pointer refers to the static table and
// stays valid.
const PythonLayerErrorRow* find_python_layer_error(std::string_view variant) {
  for (const PythonLayerErrorRow& row : kRows) {
    if (row.variant == variant) return &row;
  }
  return nullptr;
}

void raise_python_layer_error(const PythonLayerErrorRow& row, std::span<const TemplateField> fields,
                              ast::SrcSpan span) {
  std::string text = fill_template(row.template_, fields);
  std::optional<std::string> snippet;
  // Other families ignore the span even when the caller passes a real one.
  if (row.prefix == "SE" && span.is_real()) {
    snippet = model::src_span_text(span) + ":\n\n" + render_source_snippet(span.get());
  }
  std::string message = hint_with_code(row.code(), text, snippet, row.internal, terminal_features());
  new_error_with_code(row.kind, message, row.code());
  throw PythonErrorSet{};
}

}  // namespace corvane::python
