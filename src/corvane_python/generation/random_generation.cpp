// Random generation from Python: the arguments read, the generator run and
// its data handed back.
#include "corvane_python/generation/random_generation.h"

#include <utility>

#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/scalar_conversions.h"
#include "corvane_python/errors/raise_error.h"
#include "corvane_python/generation/generated_data_py.h"
#include "corvane_python/generation/generation_options_argument.h"

namespace corvane::python {

// Reads the generation arguments from Python, runs the generator and converts its data to a Python
// dict. Callers use extract_generation_arguments first and pass the fields of its result on to
// run_random_generation, together with schemas and namespace. The generator reports trouble in two
// ways, an error result and a thrown size exception, and both become a pending Python exception
// followed by PythonErrorSet. Conversion failures of the arguments take the same form.
PyRef run_random_generation(compiler::PlaceholderSchemas schemas, const model::Namespace& ns,
                            std::optional<std::uint64_t> seed, const compiler::GenerationOptions& default_options,
                            compiler::GenerationOptionsMap options) {
  Result<compiler::GeneratedData, compiler::CompileError> generated = [&] {
    try {
      return compiler::generate_random_data(schemas, ns, seed, default_options, std::move(options));
    } catch (const compiler::GenerationTooLarge& e) {
      PyErr_SetString(PyExc_MemoryError, e.what());
      throw PythonErrorSet{};
    }
  }();
  if (!generated.ok()) {
    raise_with_traceback(generated.error());
    throw PythonErrorSet{};
  }
  return generated_data_to_py(generated.value());
}

namespace {

// The UTF-8 buffer belongs to the key object, so the text is copied. Passing the length keeps
// embedded null characters. A str that cannot be encoded, such as one with a lone surrogate,
// leaves its encoding error pending.
std::string key_text(PyObject* key) {
  if (!PyUnicode_Check(key)) {
    PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to 'PyString'", Py_TYPE(key)->tp_name);
    throw PythonErrorSet{};
  }
  Py_ssize_t n = 0;
  const char* d = PyUnicode_AsUTF8AndSize(key, &n);
  if (d == nullptr) throw PythonErrorSet{};
  return std::string(d, static_cast<std::size_t>(n));
}

// Subclasses of dict pass this test; other mapping types raise TypeError.
compiler::GenerationOptionsMap read_options_map(PyObject* object) {
  if (!PyDict_Check(object)) {
    PyErr_Format(PyExc_TypeError, "'%s' object cannot be converted to 'PyDict'", Py_TYPE(object)->tp_name);
    throw PythonErrorSet{};
  }
  compiler::GenerationOptionsMap map;
  // A snapshot holding references: a range object's conversion may run
  // Python code that changes the dict.
  PyRef items = check(PyDict_Items(object));
  const Py_ssize_t n = PyList_GET_SIZE(items.get());
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* item = PyList_GET_ITEM(items.get(), i);
    // The name is read before its range, so a key that is not a str is reported ahead of a bad
    // value in the same entry.
    std::string name = key_text(PyTuple_GET_ITEM(item, 0));
    map.insert_or_assign(std::move(name), extract_generation_options(PyTuple_GET_ITEM(item, 1)));
  }
  return map;
}

}  // namespace

GenerationArguments extract_generation_arguments(PyObject* default_options, PyObject* options, PyObject* seed) {
  GenerationArguments out;
  if (default_options != nullptr) {
    // Keeps the object alive during the conversion, which may run Python code.
    PyRef held = PyRef::new_ref(default_options);
    out.default_options = extract_argument("default", [&] { return extract_generation_options(held.get()); });
  }
  if (options != nullptr) {
    PyRef held = PyRef::new_ref(options);
    out.options = extract_argument("options", [&] { return read_options_map(held.get()); });
  }
  // None means absent for the seed alone. With options=None, read_options_map is still called and
  // raises TypeError because None is not a dict.
  if (seed != nullptr && seed != Py_None) {
    std::uint64_t s = 0;
    extract_argument("seed", [&] {
      if (!extract_u64(seed, s)) throw PythonErrorSet{};
    });
    out.seed = s;
  }
  return out;
}

}  // namespace corvane::python
