// The "_error_catalogue" function of a module.
#include "corvane_python/errors/error_catalogue_py.h"

#include <string_view>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/errors/entry_guard.h"
#include "support/error_catalogue.h"
#include "support/error_code_table.h"

namespace corvane::python {
namespace {

// Builds a Python list from the linked error catalogue and installs the module function that
// returns it. Each call walks the catalogue afresh, looks up the code table row by prefix and
// number, and packs one tuple per entry, with None where no row matches.
PyRef text(std::string_view s) {
  return check(PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size())));
}

PyObject* error_catalogue_entries(PyObject*, PyObject*) {
  return guard([]() -> PyRef {
    const auto entries = error_catalogue();
    PyRef list = check(PyList_New(static_cast<Py_ssize_t>(entries.size())));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const ErrorCatalogueEntry& e = *entries[i];
      const ErrorCodeRow* row = find_error_code_row(e.prefix, e.number);
      PyRef kind = row != nullptr ? text(exception_kind_name(row->kind)) : PyRef::new_ref(PyBorrowed(Py_None));
      // PyTuple_Pack takes its own references, so the temporary strings may die at the end of this
      // statement; until then they keep the pointers from get() alive.
      PyRef item = check(PyTuple_Pack(7, text(e.code().text()).get(), text(e.enum_name).get(),
                                      text(e.variant_name).get(), text(e.title).get(), text(e.template_).get(),
                                      e.internal ? Py_True : Py_False, kind.get()));
      // The macro steals the reference, hence release(), and it writes without checks, which suits
      // the still empty slots of a list sized in advance.
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item.release());
    }
    return list;
  });
}

// The function object keeps a pointer to this record, so it needs static storage.
PyMethodDef error_catalogue_def = {
    "_error_catalogue", &error_catalogue_entries, METH_NOARGS,
    "_error_catalogue()\n--\n\nThe error catalogue's entries linked into this module."};

}  // namespace

int add_error_catalogue_function(PyObject* module) {
  PyObject* function = PyCFunction_NewEx(&error_catalogue_def, nullptr, nullptr);
  if (function == nullptr) return -1;
  // PyModule_AddObject steals the reference only on success.
  if (PyModule_AddObject(module, "_error_catalogue", function) < 0) {
    Py_DECREF(function);
    return -1;
  }
  return 0;
}

}  // namespace corvane::python
