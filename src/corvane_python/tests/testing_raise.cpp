// _corvane_testing entries that raise every kind of coded error with given
// fields, spans and frames, render snippets, and set the Python version the
// message builder sees.
#include <string>
#include <utility>
#include <vector>

#include "corvane_ast/type.h"
#include "corvane_model/model_error.h"
#include "corvane_python/binding/module_state.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/terminal.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/error_message.h"
#include "corvane_python/errors/python_layer_error.h"
#include "corvane_python/errors/raise_error.h"
#include "support/error_addresses.h"

namespace corvane::python {
namespace {

std::string text_of(PyObject* o) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(o, &size);
  if (data == nullptr) throw PythonErrorSet{};
  return std::string(data, static_cast<std::size_t>(size));
}

// A span from a (file, line1, col1, line2, col2) tuple, or none for None.
ast::SrcSpan span_of(PyObject* o) {
  if (o == Py_None) return ast::SrcSpan();
  const char* file = nullptr;
  unsigned long long l1 = 0, c1 = 0, l2 = 0, c2 = 0;
  if (!PyArg_ParseTuple(o, "sKKKK", &file, &l1, &c1, &l2, &c2)) throw PythonErrorSet{};
  return ast::SrcSpan::real(file, {l1, c1}, {l2, c2});
}

// raise_python_layer(variant, fields: dict[str, str], span=None)
PyObject* raise_python_layer(PyObject*, PyObject* args) {
  return guard([&]() -> PyObject* {
    const char* variant = nullptr;
    PyObject* fields = nullptr;
    PyObject* span = Py_None;
    if (!PyArg_ParseTuple(args, "sO!|O", &variant, &PyDict_Type, &fields, &span)) throw PythonErrorSet{};
    const PythonLayerErrorRow* row = find_python_layer_error(variant);
    if (row == nullptr) {
      PyErr_Format(PyExc_KeyError, "no variant %s", variant);
      throw PythonErrorSet{};
    }
    std::vector<std::string> names;
    std::vector<TemplateField> filled;
    PyObject *key = nullptr, *value = nullptr;
    Py_ssize_t pos = 0;
    while (PyDict_Next(fields, &pos, &key, &value)) names.push_back(text_of(key));
    pos = 0;
    std::size_t i = 0;
    while (PyDict_Next(fields, &pos, &key, &value)) filled.push_back({names[i++], text_of(value)});
    raise_python_layer_error(*row, filled, span_of(span));
  });
}

// The variants of the Python-layer families: (enum, variant, code,
// internal, template).
PyObject* python_layer_rows(PyObject*, PyObject*) {
  return guard([&]() -> PyRef {
    PyRef list = check(PyList_New(0));
    for (const PythonLayerErrorRow& row : python_layer_error_rows()) {
      std::string code = row.code().text();
      PyRef item = check(Py_BuildValue("(s#s#sOs#)", row.enum_name.data(),
                                       static_cast<Py_ssize_t>(row.enum_name.size()), row.variant.data(),
                                       static_cast<Py_ssize_t>(row.variant.size()), code.c_str(),
                                       row.internal ? Py_True : Py_False, row.template_.data(),
                                       static_cast<Py_ssize_t>(row.template_.size())));
      check_status(PyList_Append(list.get(), item.get()));
    }
    return list;
  });
}

// raise_conflicting_name(name): the namespace error for a name held by a
// placeholder, no type.
PyObject* raise_conflicting_name(PyObject*, PyObject* name) {
  return guard([&]() -> PyObject* {
    model::NamespaceError error{
        model::nse::ConflictingName{Symbol::intern(text_of(name)), model::NamespaceItemKind::Placeholder, std::nullopt}};
    raise_with_traceback(error);
    return nullptr;
  });
}

// raise_typing_error(outer_located_span, inner_located_span, internal):
// TypeMismatch (or Impossible when `internal`) with three frames, the
// outermost unlocated.
PyObject* raise_typing_error(PyObject*, PyObject* args) {
  return guard([&]() -> PyObject* {
    PyObject *outer = nullptr, *inner = nullptr;
    int internal = 0;
    if (!PyArg_ParseTuple(args, "OO|p", &outer, &inner, &internal)) throw PythonErrorSet{};
    typing::TypingError error = internal ? typing::typing_error(typing::te::Impossible{"lost a type"})
                                         : typing::typing_error(typing::te::TypeMismatch{"Int", "Float", span_of(inner)});
    error.push(typing::frame::CheckToBool{ast::make_bool(), span_of(inner)});
    error.push(typing::frame::CheckToBool{ast::make_string(), span_of(outer)});
    error.push(typing::frame::ConvertType{ast::LType(ast::make_bool())});
    raise_with_traceback(error);
    return nullptr;
  });
}

// raise_deep_typing_error(count): a typing error with `count` unlocated
// frames, each carrying a 2,000-character type text.
PyObject* raise_many_frames(PyObject*, PyObject* count) {
  return guard([&]() -> PyObject* {
    Py_ssize_t n = PyLong_AsSsize_t(count);
    if (n < 0 && PyErr_Occurred()) throw PythonErrorSet{};
    typing::TypingError error = typing::typing_error(typing::te::Impossible{"deep"});
    for (Py_ssize_t i = 0; i < n; ++i) error.push(typing::frame::ConvertType{ast::LType(ast::make_bool())});
    raise_with_traceback(error);
    return nullptr;
  });
}

// raise_conversion(lhs, wrapped): DivideByZero, bare or inside a typing error.
PyObject* raise_divide_by_zero(PyObject*, PyObject* args) {
  return guard([&]() -> PyObject* {
    const char* lhs = nullptr;
    int wrapped = 0;
    if (!PyArg_ParseTuple(args, "sp", &lhs, &wrapped)) throw PythonErrorSet{};
    typing::ConversionError error = typing::ConversionError::divide_by_zero(lhs);
    if (wrapped) raise_with_traceback(typing::typing_error(typing::TypeError(error)));
    raise_without_traceback(error);
    return nullptr;
  });
}

// raise_not_storable(name, type_name): the model error of a named
// expression that the instance format cannot store.
PyObject* raise_not_storable(PyObject*, PyObject* args) {
  return guard([&]() -> PyObject* {
    const char* name = nullptr;
    const char* type_name = nullptr;
    if (!PyArg_ParseTuple(args, "ss", &name, &type_name)) throw PythonErrorSet{};
    raise_without_traceback(model::ModelError{model::me::NamedExprNotZelqaStorable{name, type_name}});
    return nullptr;
  });
}

// raise_model_error(span): a constraint that is not a comparison, found
// while registering constraint `c` at `span`.
PyObject* raise_model_error(PyObject*, PyObject* span) {
  return guard([&]() -> PyObject* {
    model::ModelErrorWithStack error = model::model_error(model::me::ConstraintMustBeComparison{"x + 1"});
    error.push(model::model_frame::AddConstraint{"c", span_of(span)});
    raise_with_traceback(error);
    return nullptr;
  });
}

// snippet(span): the rendered snippet of a span.
PyObject* snippet(PyObject*, PyObject* span) {
  return guard([&]() -> PyRef {
    ast::SrcSpan s = span_of(span);
    std::string text = render_source_snippet(s.get());
    return check(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
  });
}

// set_python_version(major, minor) or set_python_version(None).
PyObject* set_python_version(PyObject*, PyObject* args) {
  return guard([&]() -> PyRef {
    if (PyTuple_GET_SIZE(args) == 1 && PyTuple_GET_ITEM(args, 0) == Py_None) {
      set_python_version_override(std::nullopt);
    } else {
      int major = 0, minor = 0;
      if (!PyArg_ParseTuple(args, "ii", &major, &minor)) throw PythonErrorSet{};
      set_python_version_override(PythonVersion{major, minor});
    }
    return PyRef::new_ref(Py_None);
  });
}

// terminal_features(): (hyperlinks, colour).
PyObject* features(PyObject*, PyObject*) {
  return guard([&]() -> PyRef {
    TerminalFeatures f = terminal_features();
    return check(Py_BuildValue("(OO)", f.hyperlinks ? Py_True : Py_False, f.colour ? Py_True : Py_False));
  });
}

PyMethodDef raise_methods[] = {
    {"raise_python_layer", &raise_python_layer, METH_VARARGS, nullptr},
    {"python_layer_rows", &python_layer_rows, METH_NOARGS, nullptr},
    {"raise_conflicting_name", &raise_conflicting_name, METH_O, nullptr},
    {"raise_typing_error", &raise_typing_error, METH_VARARGS, nullptr},
    {"raise_many_frames", &raise_many_frames, METH_O, nullptr},
    {"raise_divide_by_zero", &raise_divide_by_zero, METH_VARARGS, nullptr},
    {"raise_not_storable", &raise_not_storable, METH_VARARGS, nullptr},
    {"raise_model_error", &raise_model_error, METH_O, nullptr},
    {"snippet", &snippet, METH_O, nullptr},
    {"set_python_version", &set_python_version, METH_VARARGS, nullptr},
    {"terminal_features", &features, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// This module links its own copy of the binding layer, with its own store
// of cached objects: it raises the public module's exception classes, so
// that tests can compare them with corvane._corvane's.
int share_exception_classes() {
  PyRef main = PyRef::steal(PyImport_ImportModule("corvane._corvane"));
  if (!main) return -1;
  const std::pair<CachedObject, const char*> classes[] = {{CachedObject::ModelingErrorClass, "ModelingError"},
                                                          {CachedObject::TypeErrorClass, "TypeError"},
                                                          {CachedObject::CompileErrorClass, "CompileError"},
                                                          {CachedObject::ProtobufErrorClass, "ProtobufError"}};
  for (const auto& [slot, name] : classes) {
    if (module_state().slot(slot) != nullptr) continue;
    PyObject* cls = PyObject_GetAttrString(main.get(), name);
    if (cls == nullptr) return -1;
    module_state().slot(slot) = cls;  // kept for the rest of the process
  }
  return 0;
}

int add_raise_testing_entries(PyObject* module) {
  if (share_exception_classes() < 0) return -1;
  if (PyModule_AddFunctions(module, raise_methods) < 0) return -1;
  std::string base(kDocumentationBaseUrl), chat(kCommunityChatUrl);
  if (PyModule_AddStringConstant(module, "DOC_BASE", base.c_str()) < 0) return -1;
  return PyModule_AddStringConstant(module, "CHAT", chat.c_str());
}

}  // namespace corvane::python
