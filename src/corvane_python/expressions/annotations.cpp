// Data types from Python annotations, and element types back to Python.
#include "corvane_python/expressions/annotations.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "corvane_model/category_label.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/expressions/category_label_class.h"
#include "corvane_python/expressions/enum_classes.h"
#include "corvane_python/expressions/expression_class.h"
#include "support/overloaded.h"

namespace corvane::python {
namespace {

// Recognises scalar kinds in Python annotations and builds Python objects from element types.
// data_type_of_annotation tries a DataType member, then a NumPy dtype, then a class; the last two
// end in a lookup of the class's qualified name in kTypeNames. That direction is noexcept and
// clears Python errors as it goes, so an empty result only means that no kind was found. The other
// direction, dtype_value_to_py and call_with_expression, throws PythonErrorSet instead and leaves
// the error pending for the caller to report.
struct NamedKind {
  std::string_view name;
  ast::ScalarKind kind;
};

// Keys must be spelled as qualified_type_name builds them and are compared whole: numpy.int8 has
// module "numpy" and qualname "int8", giving "numpy.int8" and so Integer. The array size has to
// follow the list: a surplus entry does not compile, while a missing one leaves a trailing element
// with an empty name.
constexpr std::array<NamedKind, 22> kTypeNames = {{
    {"int", ast::ScalarKind::Integer},
    {"builtins.int", ast::ScalarKind::Integer},
    {"numpy.int", ast::ScalarKind::Integer},
    {"numpy.int8", ast::ScalarKind::Integer},
    {"numpy.int16", ast::ScalarKind::Integer},
    {"numpy.int32", ast::ScalarKind::Integer},
    {"numpy.int64", ast::ScalarKind::Integer},
    {"numpy.integer", ast::ScalarKind::Integer},
    {"numpy.signedinteger", ast::ScalarKind::Integer},
    {"float", ast::ScalarKind::Float},
    {"builtins.float", ast::ScalarKind::Float},
    {"numpy.floating", ast::ScalarKind::Float},
    {"numpy.number", ast::ScalarKind::Float},
    {"numpy.inexact", ast::ScalarKind::Float},
    {"bool", ast::ScalarKind::Binary},
    {"builtins.bool", ast::ScalarKind::Binary},
    {"numpy.uint", ast::ScalarKind::Natural},
    {"numpy.uint8", ast::ScalarKind::Natural},
    {"numpy.uint16", ast::ScalarKind::Natural},
    {"numpy.uint32", ast::ScalarKind::Natural},
    {"numpy.uint64", ast::ScalarKind::Natural},
    {"numpy.unsignedinteger", ast::ScalarKind::Natural},
}};

// The text of a str attribute; nothing (and no pending error) otherwise.
std::optional<std::string> str_attribute(PyObject* object, const char* name) {
  PyRef value = PyRef::steal(PyObject_GetAttrString(object, name));
  if (!value || !PyUnicode_Check(value.get())) {
    PyErr_Clear();
    return std::nullopt;
  }
  Py_ssize_t size = 0;
  // The buffer belongs to `value` and dies with it, so the text is copied out before returning.
  // The call fails on text with no UTF-8 form, such as a lone surrogate.
  const char* data = PyUnicode_AsUTF8AndSize(value.get(), &size);
  if (data == nullptr) {
    PyErr_Clear();
    return std::nullopt;
  }
  return std::string(data, static_cast<std::size_t>(size));
}

// Whether `object` is a NumPy dtype. NumPy is only looked up when it was
// imported already: an object of a module nobody imported is none of its
// dtypes. Leaves no pending error.
bool is_numpy_dtype(PyObject* object) {
  PyObject* modules = PySys_GetObject("modules");  // borrowed
  if (modules == nullptr || !PyDict_Check(modules)) return false;
  PyObject* numpy = PyDict_GetItemString(modules, "numpy");  // borrowed
  // Covers only a missing entry; an entry that is None, which Python uses to block an import,
  // fails the attribute read below and gives false as well.
  if (numpy == nullptr) return false;
  PyRef dtype = PyRef::steal(PyObject_GetAttrString(numpy, "dtype"));
  if (!dtype) {
    PyErr_Clear();
    return false;
  }
  // The result has three states: 1, 0, and -1 with an error pending. Comparing with 1 keeps the
  // error case from counting as a match, as a plain truth test would.
  const int is = PyObject_IsInstance(object, dtype.get());
  if (is < 0) PyErr_Clear();
  return is == 1;
}

// Nested element types are walked by recursion; each level counts against
// Python's recursion limit, so a pathologically deep tuple raises
// RecursionError instead of exhausting the C stack.
class RecursionGuard {
 public:
  RecursionGuard() {
    // Throwing here means the destructor never runs, so a refused entry is not matched by a leave
    // and the interpreter's depth count stays balanced.
    if (Py_EnterRecursiveCall(" while converting a placeholder's element type") != 0) throw PythonErrorSet{};
  }
  ~RecursionGuard() { Py_LeaveRecursiveCall(); }
  RecursionGuard(const RecursionGuard&) = delete;
  RecursionGuard& operator=(const RecursionGuard&) = delete;
};

}  // namespace

std::optional<std::string> qualified_type_name(PyObject* cls) noexcept {
  try {
    const std::optional<std::string> module = str_attribute(cls, "__module__");
    const std::optional<std::string> qualname = str_attribute(cls, "__qualname__");
    if (!module || !qualname) return std::nullopt;
    // Examples: module "builtins" with qualname "int" gives "int"; module "numpy" with qualname
    // "uint8" gives "numpy.uint8".
    return *module == "builtins" || *module == "__main__" ? *qualname : *module + "." + *qualname;
  } catch (...) {
    PyErr_Clear();
    return std::nullopt;
  }
}

std::optional<ast::ScalarKind> data_type_from_type_name(PyObject* cls) noexcept {
  // No try block is needed: the callee is noexcept itself, and the loop only compares text without
  // allocating.
  const std::optional<std::string> name = qualified_type_name(cls);
  if (!name) return std::nullopt;
  for (const NamedKind& entry : kTypeNames) {
    if (entry.name == *name) return entry.kind;
  }
  return std::nullopt;
}

std::optional<ast::ScalarKind> data_type_of_annotation(PyObject* object) noexcept {
  try {
    if (auto kind = data_type_of(object)) return kind;
    if (is_numpy_dtype(object)) {
      // A dtype is an instance, not a class, so its scalar class is read first: the dtype int32
      // has type numpy.int32, which the table maps to Integer.
      PyRef scalar_type = PyRef::steal(PyObject_GetAttrString(object, "type"));
      if (!scalar_type) {
        PyErr_Clear();
        return std::nullopt;
      }
      return data_type_from_type_name(scalar_type.get());
    }
    // Only real classes have their name looked up. A function that happens to be called `float`
    // also has a __qualname__, but gives nothing here.
    if (PyType_Check(object)) return data_type_from_type_name(object);
    return std::nullopt;
  } catch (...) {
    PyErr_Clear();
    return std::nullopt;
  }
}

PyRef call_with_expression(ast::UserExpr value, PyObject* callable) {
  PyRef argument = expression_into_pyobject(std::move(value));
  return check(PyObject_CallOneArg(callable, argument.get()));
}

PyRef dtype_value_to_py(const model::DtypeValue& value) {
  // Held for the whole visit, so each component of a nested tuple is converted one counted level
  // deeper than its parent.
  RecursionGuard guard;
  return std::visit(Overloaded{
                        [](ast::ScalarKind kind) { return data_type_object(kind); },
                        [](const ast::UserExpr& bound) { return expression_into_pyobject(bound); },
                        [](Symbol label) { return category_label_object(model::CategoryLabel{label, {}, {}}); },
                        [](const std::vector<model::DtypeValue>& components) {
                          PyRef tuple = check(PyTuple_New(static_cast<Py_ssize_t>(components.size())));
                          for (std::size_t i = 0; i < components.size(); ++i) {
                            // The macro steals the reference, hence release(). If a component
                            // throws, the slots not yet filled are still null, which tuple
                            // deallocation tolerates, and `tuple` frees those already stored.
                            PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i),
                                             dtype_value_to_py(components[i]).release());
                          }
                          return tuple;
                        },
                    },
                    value.v);
}

}  // namespace corvane::python
