// The labels of category labels, read from the user's instance data.
#include "corvane_python/category_label_data.h"

#include <memory>
#include <utility>
#include <vector>

#include "corvane_python/instance_data_reader.h"

namespace corvane::python {

Result<model::CategoryLabelDef, typing::ConversionError> py_to_category_label_def(Symbol name, PyRef value) {
  // The items are read through the instance-data source, so a label list
  // is read exactly as any other list of instance data.
  std::vector<compiler::SourcePtr> items = CORVANE_TRY(python_data_source(std::move(value))->list());
  model::CategoryLabelDef def{name, {}};
  def.labels.reserve(items.size());
  for (compiler::SourcePtr& item : items) {
    def.labels.insert(CORVANE_TRY(item->label()));
    item.reset();
  }
  return def;
}

Result<compiler::CategoryLabelTable, compiler::CompilerError> take_category_label_data(const model::Namespace& names,
                                                                                       InstanceDataMap& data) {
  compiler::CategoryLabelTable table;
  table.reserve(names.category_labels().size());
  for (const auto& [name, label] : names.category_labels()) {
    auto entry = data.find(name);
    if (entry == data.end()) return err(compiler::CompilerError::missing_category_label(name));
    PyRef object = std::move(entry.value().object);
    data.erase(entry);
    auto def = py_to_category_label_def(name, std::move(object));
    if (!def) return err(compiler::CompilerError::conversion(std::move(def).error()));
    table.insert_or_assign(name, std::make_shared<const model::CategoryLabelDef>(std::move(def).value()));
  }
  return table;
}

}  // namespace corvane::python
