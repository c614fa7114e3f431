// The user's instance data keyed by name symbol.
#include "corvane_python/compiler/instance_data_entries.h"

#include "corvane_python/binding/python_error.h"
#include "corvane_python/compiler/instance_data_reader.h"

namespace corvane::python {

void fill_instance_data_map(std::vector<std::pair<std::string, PyRef>> pairs, const ast::SrcSpan& span,
                            InstanceDataMap& out) {
  for (auto& [name, object] : pairs) {
    out.insert_or_assign(Symbol::intern(name), InstanceDataEntry{span, std::move(object)});
  }
}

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

compiler::InstanceDataInput collect_compiler_input(PyObject* mapping, const ast::SrcSpan& span) {
  InstanceDataMap entries = collect_instance_data(mapping, span);
  compiler::InstanceDataInput input;
  input.reserve(entries.size());
  for (auto& [name, entry] : entries) {
    input.emplace(name, compiler::InstanceDataItem{entry.span, python_data_source(std::move(entry.object))});
  }
  return input;
}

}  // namespace corvane::python
