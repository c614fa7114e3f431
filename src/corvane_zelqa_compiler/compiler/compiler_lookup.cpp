// The compiler's lookups of named values and category labels by name.
#include <utility>
#include <vector>

#include "corvane_zelqa_compiler/compiler/compiler.h"
#include "corvane_zelqa_compiler/errors/error_value.h"
#include "support/internal_error.h"

namespace corvane::compiler {

std::optional<EvalResult<EvalValue>> Compiler::lookup_value_by_id(Symbol name) const {
  if (!named_values) throw InternalError("compiler has no named-value table");
  auto it = named_values->find(name);
  // An unknown name gives an empty outer optional, while a failed evaluation gives a filled one
  // holding an error; register_named_functions treats the first as an internal error and passes
  // the second on.
  if (it == named_values->end()) return std::nullopt;
  const std::shared_ptr<NamedValueCell>& cell = it->second;
  if (!cell) throw InternalError("named value cell is missing");
  const EvalValue& value = cell->force(*this);
  // Without this unwrapping a stored failure would look like success, and tensor_functions would
  // throw InternalError on it instead of reporting the compile error.
  if (const ErrorValue* failure = value.get_if<ValueKind::Error>()) {
    return EvalResult<EvalValue>(err(error_of(*failure)));
  }
  // Copied out of the cell, so a caller may move from its result.
  return EvalResult<EvalValue>(value);
}

EvalResult<std::shared_ptr<const model::CategoryLabelDef>> Compiler::lookup_category_label(Symbol name) const {
  auto it = category_label_values.find(name);
  if (it != category_label_values.end()) return it->second;
  // Collected only on a miss; an empty table gives an empty list.
  std::vector<Symbol> labels;
  labels.reserve(category_label_values.size());
  for (const auto& entry : category_label_values) labels.push_back(entry.first);
  return err(compile_error(
      CompilerError::namespace_error(model::NamespaceError{model::nse::UndefinedCategoryLabel{name, std::move(labels)}})));
}

}  // namespace corvane::compiler
