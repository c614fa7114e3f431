// The labels of category labels, read from the compiler's instance data.
#include "corvane_zelqa_compiler/construction/category_label_source.h"

#include <memory>
#include <utility>
#include <vector>

namespace corvane::compiler {

Result<model::CategoryLabelDef, typing::ConversionError> category_label_def_from_source(Symbol name,
                                                                                         SourcePtr source) {
  std::vector<SourcePtr> items = CORVANE_TRY(source->list());
  source.reset();
  model::CategoryLabelDef def{name, {}};
  def.labels.reserve(items.size());
  for (SourcePtr& item : items) {
    def.labels.insert(CORVANE_TRY(item->label()));
    item.reset();
  }
  return def;
}

Result<CategoryLabelTable, CompilerError> take_category_label_data(const model::Namespace& names,
                                                                   InstanceDataInput& data) {
  CategoryLabelTable table;
  table.reserve(names.category_labels().size());
  for (const auto& [name, label] : names.category_labels()) {
    auto entry = data.find(name);
    if (entry == data.end() || !entry.value().source) return err(CompilerError::missing_category_label(name));
    // Taken out here and the emptied entries dropped in one pass at the
    // end: erasing each from the ordered map would shift all later ones.
    SourcePtr source = std::move(entry.value().source);
    auto def = category_label_def_from_source(name, std::move(source));
    if (!def) return err(CompilerError::conversion(std::move(def).error()));
    table.insert_or_assign(name, std::make_shared<const model::CategoryLabelDef>(std::move(def).value()));
  }
  if (table.empty()) return table;
  InstanceDataInput rest;
  rest.reserve(data.size() - table.size());
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (it.value().source) rest.insert_or_assign(it->first, std::move(it.value()));
  }
  data = std::move(rest);
  return table;
}

}  // namespace corvane::compiler
