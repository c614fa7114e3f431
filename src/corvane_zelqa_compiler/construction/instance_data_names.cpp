// The check of the instance-data names against the namespace.
#include "corvane_zelqa_compiler/construction/instance_data_names.h"

#include <vector>

namespace corvane::compiler {

// Sorts each name of the data by a chain of table lookups: a placeholder passes, a name found in
// one of the other three tables yields a conflict error with that kind, and a name in none of them
// yields the undefined-value error. The loop leaves at the first offending name, so later ones go
// unreported, and empty data gives no error.
std::optional<CompilerError> check_instance_data_names(const model::Namespace& names, const InstanceDataInput& data) {
  for (const auto& [name, entry] : data) {
    if (names.placeholders().contains(name)) continue;
    if (names.decision_vars().contains(name)) {
      return CompilerError::conflicting_name_with_non_placeholder(name, model::NamespaceItemKind::DecisionVariable);
    }
    if (names.named_exprs().contains(name)) {
      return CompilerError::conflicting_name_with_non_placeholder(name, model::NamespaceItemKind::NamedExpr);
    }
    if (names.category_labels().contains(name)) {
      return CompilerError::conflicting_name_with_non_placeholder(name, model::NamespaceItemKind::CategoryLabel);
    }
    // Built only on the failing path, so names that pass cost no allocation.
    std::vector<Symbol> candidates;
    candidates.reserve(names.placeholders().size() + names.category_labels().size());
    for (const auto& placeholder : names.placeholders()) candidates.push_back(placeholder.first);
    for (const auto& label : names.category_labels()) candidates.push_back(label.first);
    return CompilerError::undefined_instance_value(name, std::move(candidates));
  }
  return std::nullopt;
}

}  // namespace corvane::compiler
