// The user's instance data keyed by name symbol.
#include "corvane_python/instance_data_entries.h"

#include "corvane_python/python_error.h"

namespace corvane::python {

// Turns a Python dict of instance data into a map keyed by interned name and checks such a map
// against a model's namespace. Collection first copies the names and takes references to the
// values, then hands the pairs to the filling step, which gives every entry the same span. The
// name check is a separate step on the finished map and returns its error as a value, so raising
// it is left to the caller.
void fill_instance_data_map(std::vector<std::pair<std::string, PyRef>> pairs, const ast::SrcSpan& span,
                            InstanceDataMap& out) {
  for (auto& [name, object] : pairs) {
    out.insert_or_assign(Symbol::intern(name), InstanceDataEntry{span, std::move(object)});
  }
}

// Only the container and its keys are checked here. Values are kept as they are, whatever their
// type, each with a reference of its own.
InstanceDataMap collect_instance_data(PyObject* mapping, const ast::SrcSpan& span) {
  if (!PyDict_Check(mapping)) {
    PyErr_Format(PyExc_TypeError, "instance data must be a dict, not '%.200s'", Py_TYPE(mapping)->tp_name);
    throw PythonErrorSet{};
  }
  // A snapshot, so that nothing the walk does can change it.
  PyRef items = check(PyDict_Items(mapping));
  Py_ssize_t n = PyList_GET_SIZE(items.get());
  std::vector<std::pair<std::string, PyRef>> pairs;
  pairs.reserve(static_cast<std::size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* pair = PyList_GET_ITEM(items.get(), i);
    PyObject* key = PyTuple_GET_ITEM(pair, 0);
    if (!PyUnicode_Check(key)) {
      PyErr_Format(PyExc_TypeError, "instance data names must be str, not '%.200s'", Py_TYPE(key)->tp_name);
      throw PythonErrorSet{};
    }
    // The buffer is owned by the key, hence the copy with an explicit size, which also preserves
    // embedded null characters.
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(key, &size);
    if (data == nullptr) throw PythonErrorSet{};
    pairs.emplace_back(std::string(data, static_cast<std::size_t>(size)),
                       PyRef::new_ref(PyTuple_GET_ITEM(pair, 1)));
  }
  InstanceDataMap map;
  map.reserve(pairs.size());
  fill_instance_data_map(std::move(pairs), span, map);
  return map;
}

std::optional<compiler::CompilerError> check_instance_data_names(const model::Namespace& names,
                                                                 const InstanceDataMap& data) {
  // Stops at the first offending entry in the map's iteration order, so of several bad names just
  // one is reported. Placeholders that have no data are not noticed here.
  for (const auto& [name, entry] : data) {
    if (names.placeholders().contains(name)) continue;
    // The lookups from here on only choose which error to give: a name the model uses for
    // something else gets a conflict that states its kind.
    if (names.decision_vars().contains(name)) {
      return compiler::CompilerError::conflicting_name_with_non_placeholder(name,
                                                                            model::NamespaceItemKind::DecisionVariable);
    }
    if (names.named_exprs().contains(name)) {
      return compiler::CompilerError::conflicting_name_with_non_placeholder(name, model::NamespaceItemKind::NamedExpr);
    }
    if (names.category_labels().contains(name)) {
      return compiler::CompilerError::conflicting_name_with_non_placeholder(name,
                                                                            model::NamespaceItemKind::CategoryLabel);
    }
    // Reached when none of the four lookups matched. The candidate list is built only now, so data
    // with valid names never pays for it.
    std::vector<Symbol> candidates;
    candidates.reserve(names.placeholders().size() + names.category_labels().size());
    for (const auto& placeholder : names.placeholders()) candidates.push_back(placeholder.first);
    for (const auto& label : names.category_labels()) candidates.push_back(label.first);
    return compiler::CompilerError::undefined_instance_value(name, std::move(candidates));
  }
  return std::nullopt;
}

}  // namespace corvane::python
