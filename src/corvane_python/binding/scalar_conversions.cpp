// Python scalar conversions: PyIntOrFloat, literals, category-label values.
#include "corvane_python/binding/scalar_conversions.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/source_span.h"

namespace corvane::python {
namespace {

// "<qualified class name>: <str(exception)>", or a placeholder when even
// that cannot be read (the failure is discarded).
std::string exception_text(PyObject* exception) {
  std::string text;
  PyRef qualname = PyRef::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(exception)), "__qualname__"));
  PyRef str = PyRef::steal(PyObject_Str(exception));
  Py_ssize_t size = 0;
  const char* data = qualname ? PyUnicode_AsUTF8AndSize(qualname.get(), &size) : nullptr;
  text.append(data != nullptr ? std::string(data, static_cast<std::size_t>(size)) : std::string(Py_TYPE(exception)->tp_name));
  text += ": ";
  data = str ? PyUnicode_AsUTF8AndSize(str.get(), &size) : nullptr;
  if (data != nullptr) text.append(data, static_cast<std::size_t>(size));
  if (PyErr_Occurred()) PyErr_Clear();
  return text;
}

// The failure text of one attempt: the field's TypeError, then each
// exception of the attempt's cause chain.
std::string attempt_failure(const char* field, PendingError failure) {
  std::string text = std::string("TypeError: failed to extract field ") + field + ".0";
  PyRef exception = failure.value();
  // Cause chains are short; the bound only guards against a cycle.
  for (int i = 0; exception && exception.get() != Py_None && i < 100; ++i) {
    text += ", caused by ";
    text += exception_text(exception.get());
    exception = PyRef::steal(PyException_GetCause(exception.get()));
  }
  return text;
}

bool is_complex(PyObject* object) {
  if (PyComplex_Check(object)) return true;
  // NumPy's complex scalars do not all derive from complex; numpy is only
  // consulted when it is already loaded, since otherwise none can exist.
  PyRef name = PyRef::steal(PyUnicode_FromString("numpy"));
  PyRef numpy = name ? PyRef::steal(PyImport_GetModule(name.get())) : PyRef();
  PyRef complex_class = numpy ? PyRef::steal(PyObject_GetAttrString(numpy.get(), "complexfloating")) : PyRef();
  int found = complex_class ? PyObject_IsInstance(object, complex_class.get()) : 0;
  if (PyErr_Occurred()) PyErr_Clear();
  return found == 1;
}

// Float extraction with PyFloat_AsDouble's reach, refusing complex values,
// whose float conversion NumPy performs by dropping the imaginary part.
bool extract_double(PyObject* object, double& out) {
  if (PyFloat_Check(object)) {
    out = PyFloat_AS_DOUBLE(object);
    return true;
  }
  if (is_complex(object)) {
    PyErr_Format(PyExc_TypeError, "must be real number, not %.200s", Py_TYPE(object)->tp_name);
    return false;
  }
  out = PyFloat_AsDouble(object);
  return !(out == -1.0 && PyErr_Occurred());
}

// Signed 64-bit extraction with PyLong_AsLongLong's reach (ints, bools,
// objects with __index__).
bool extract_i64(PyObject* object, std::int64_t& out) {
  long long n = PyLong_AsLongLong(object);
  if (n == -1 && PyErr_Occurred()) return false;
  out = n;
  return true;
}

// The truth value of a NumPy boolean scalar (a class named `bool_` or
// `bool` of the module numpy whose `__bool__` gives exactly a bool);
// nothing for any other object. Failures of the reading are discarded.
std::optional<bool> numpy_bool_value(PyObject* object) {
  if (PyBool_Check(object) || PyLong_Check(object) || PyFloat_Check(object) || PyUnicode_Check(object)) return std::nullopt;
  std::string_view short_name = Py_TYPE(object)->tp_name;
  if (auto dot = short_name.rfind('.'); dot != std::string_view::npos) short_name = short_name.substr(dot + 1);
  if (short_name != "bool_" && short_name != "bool") return std::nullopt;
  PyRef module = PyRef::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(object)), "__module__"));
  bool from_numpy = module && PyUnicode_Check(module.get()) && PyUnicode_CompareWithASCIIString(module.get(), "numpy") == 0;
  if (PyErr_Occurred()) PyErr_Clear();
  if (!from_numpy) return std::nullopt;
  PyRef result = PyRef::steal(PyObject_CallMethod(object, "__bool__", nullptr));
  if (result && PyBool_Check(result.get())) return result.get() == Py_True;
  if (PyErr_Occurred()) PyErr_Clear();
  return std::nullopt;
}

// A float whose class adds no __index__ can never pass the integer step.
bool plain_float(PyObject* object) {
  return PyFloat_CheckExact(object) ||
         (PyFloat_Check(object) && (Py_TYPE(object)->tp_as_number == nullptr ||
                                    Py_TYPE(object)->tp_as_number->nb_index == nullptr));
}

}  // namespace

bool extract_real(PyObject* object, double& out) { return extract_double(object, out); }

std::optional<bool> numpy_bool(PyObject* object) { return numpy_bool_value(object); }

bool is_plain_float(PyObject* object) { return plain_float(object); }

double PyIntOrFloat::as_float() const {
  if (const auto* n = std::get_if<std::uint64_t>(&v)) return static_cast<double>(*n);
  return std::get<double>(v);
}

std::optional<std::uint64_t> PyIntOrFloat::to_unsigned() const {
  if (const auto* n = std::get_if<std::uint64_t>(&v)) return *n;
  const double d = std::get<double>(v);
  // 2^64 is the first float past the range; NaN fails every comparison.
  if (!(d >= 0.0 && d < 18446744073709551616.0) || std::floor(d) != d) return std::nullopt;
  return static_cast<std::uint64_t>(d);
}

bool extract_u64(PyObject* object, std::uint64_t& out) {
  PyRef index = PyLong_Check(object) ? PyRef::new_ref(object) : PyRef::steal(PyNumber_Index(object));
  if (!index) return false;
  const unsigned long long n = PyLong_AsUnsignedLongLong(index.get());
  if (n == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
  out = n;
  return true;
}

PyIntOrFloat PyIntOrFloat::extract(PyObject* object) {
  PyRef index = PyLong_Check(object) ? PyRef::new_ref(object) : PyRef::steal(PyNumber_Index(object));
  if (index) {
    unsigned long long n = PyLong_AsUnsignedLongLong(index.get());
    if (!(n == static_cast<unsigned long long>(-1) && PyErr_Occurred())) return PyIntOrFloat{std::uint64_t{n}};
  }
  PendingError int_failure = PendingError::fetch();
  double d = 0;
  if (extract_double(object, d)) return PyIntOrFloat{d};
  PendingError float_failure = PendingError::fetch();
  std::string message = "failed to extract enum PyIntOrFloat ('Int | Float')";
  message += "\n- variant Int (Int): " + attempt_failure("PyIntOrFloat::Int", std::move(int_failure));
  message += "\n- variant Float (Float): " + attempt_failure("PyIntOrFloat::Float", std::move(float_failure));
  PyErr_SetString(PyExc_TypeError, message.c_str());
  throw PythonErrorSet{};
}

ast::LExpr extract_literal(PyObject* object) {
  auto located = [](ast::Literal literal) {
    ast::SrcSpan span = current_source_span();
    return ast::LExpr(ast::Expr::make(ast::node::Literal{ast::Located<ast::Literal>(std::move(literal), span),
                                                         ast::LaTeXMetadata()}),
                      span);
  };
  // NumPy's booleans read as Python's do, the integers 1 and 0. Their
  // integer index is deprecated: reading it would warn, and under an
  // error filter make the same value a float.
  if (std::optional<bool> truth = numpy_bool_value(object)) return located(ast::Literal::integer(*truth ? 1 : 0));
  if (!plain_float(object)) {
    std::int64_t n = 0;
    if (extract_i64(object, n)) return located(ast::Literal::integer(n));
    PyErr_Clear();
  }
  double d = 0;
  if (extract_double(object, d)) return located(ast::Literal::floating(d));
  PyErr_Clear();
  if (PyUnicode_Check(object)) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(object, &size);
    if (data != nullptr) return located(ast::Literal::string(std::string(data, static_cast<std::size_t>(size))));
    PyErr_Clear();
  }
  if (PyBool_Check(object)) return located(ast::Literal::boolean(object == Py_True));
  PyErr_SetString(PyExc_TypeError, "expected an integer, float, string, or boolean literal");
  throw PythonErrorSet{};
}

Result<KeyValue, CategoryLabelValueError> extract_category_label_value(PyObject* object) {
  if (PyUnicode_Check(object)) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(object, &size);
    if (data != nullptr) return KeyValue{std::string(data, static_cast<std::size_t>(size))};
    PyErr_Clear();
  }
  std::int64_t n = 0;
  if (extract_i64(object, n)) return KeyValue{n};
  PyErr_Clear();
  return err(CategoryLabelValueError{
      typing::ConversionError::could_not_convert(object_of_type_text(object), "category label value"),
      PyRef::new_ref(object)});
}

std::string object_of_type_text(PyObject* object) {
  std::string text = "Python object of type ";
  PyRef type_text = PyRef::steal(PyObject_Str(reinterpret_cast<PyObject*>(Py_TYPE(object))));
  Py_ssize_t size = 0;
  const char* data = type_text ? PyUnicode_AsUTF8AndSize(type_text.get(), &size) : nullptr;
  if (data != nullptr) {
    text.append(data, static_cast<std::size_t>(size));
  } else {
    PyErr_Clear();
    text += std::string("<class '") + Py_TYPE(object)->tp_name + "'>";
  }
  return text;
}

}  // namespace corvane::python
