// Test entries of random generation (python/tests/test_random_sampling.py
// and test_generation_options.py): a seeded generator run through a list of
// draws, the range-parameter conversion in its Python form, the bound
// readers, and the element budget.
#include <Python.h>

#include <string>

#include "corvane_python/binding/py_ref.h"
#include "corvane_python/binding/python_error.h"
#include "corvane_python/binding/scalar_conversions.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/generation/generation_options_argument.h"
#include "corvane_python/generation/interval_functions.h"
#include "corvane_zelqa_compiler/generation/generation_rng.h"
#include "corvane_zelqa_compiler/generation/index_subset.h"
#include "corvane_zelqa_compiler/generation/random_data_generator.h"
#include "corvane_zelqa_compiler/generation/range_sampling.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Operands start at index 1, since item 0 of a draw is its name. PythonErrorSet carries no
// message, so a false return from extract_u64 relies on the Python error being set already.
std::uint64_t u64_arg(PyObject* tuple, Py_ssize_t i) {
  std::uint64_t v = 0;
  if (!extract_u64(PyTuple_GetItem(tuple, i), v)) throw PythonErrorSet{};
  return v;
}

// A failed conversion comes back as a result holding text, with no PythonErrorSet involved, so the
// text is moved into an InternalError.
compiler::ValueRange value_range_arg(PyObject* tuple, Py_ssize_t i) {
  auto r = deserialize_value_range(PyTuple_GetItem(tuple, i));
  if (!r.ok()) throw InternalError("test value range: " + r.error());
  return r.value();
}

compiler::SizeRange size_range_arg(PyObject* tuple, Py_ssize_t i) {
  auto r = deserialize_size_range(PyTuple_GetItem(tuple, i));
  if (!r.ok()) throw InternalError("test size range: " + r.error());
  return r.value();
}

// PyList_New leaves the slots null and PyList_SET_ITEM takes over a reference, hence release(). If
// a number cannot be created midway, the list is dropped with its remaining slots still null,
// which Python allows.
PyRef u64_list(const std::vector<std::uint64_t>& v) {
  PyRef list = check(PyList_New(static_cast<Py_ssize_t>(v.size())));
  for (std::size_t i = 0; i < v.size(); ++i)
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), check(PyLong_FromUnsignedLongLong(v[i])).release());
  return list;
}

// One draw: ("next_u64",), ("next_u32",), ("uniform_inclusive", lo, hi)
// (None when empty), ("uniform_below", lo, hi), ("below_u64", n),
// ("sample_float", range), ("sample_natural", range[, signed]),
// ("has_no_natural", range), ("sample_size", range), ("index_subset", n, k).
PyRef run_call(compiler::GenerationRng& rng, PyObject* call) {
  // This test has to come first: PyTuple_GET_ITEM below checks neither the type nor the length.
  if (!PyTuple_Check(call) || PyTuple_GET_SIZE(call) < 1) throw InternalError("a draw is a tuple naming it");
  const char* name = PyUnicode_AsUTF8(PyTuple_GET_ITEM(call, 0));
  if (name == nullptr) throw PythonErrorSet{};
  const std::string op = name;
  if (op == "next_u64") return check(PyLong_FromUnsignedLongLong(rng.next_u64()));
  if (op == "next_u32") return check(PyLong_FromUnsignedLongLong(rng.next_u32()));
  if (op == "uniform_inclusive") {
    auto v = rng.uniform_inclusive(u64_arg(call, 1), u64_arg(call, 2));
    // The optional is tested, not the number, so a drawn 0 is returned as 0 and only an empty
    // result becomes None.
    return v ? check(PyLong_FromUnsignedLongLong(*v)) : PyRef::new_ref(Py_None);
  }
  if (op == "uniform_below") return check(PyLong_FromUnsignedLongLong(rng.uniform_below(u64_arg(call, 1), u64_arg(call, 2))));
  if (op == "below_u64") return check(PyLong_FromUnsignedLongLong(rng.below_u64(u64_arg(call, 1))));
  if (op == "sample_float") return check(PyFloat_FromDouble(compiler::sample_float(value_range_arg(call, 1), rng)));
  if (op == "sample_natural") {
    // The length is tested before item 2 is read unchecked. ("sample_natural", r) has length 2 and
    // uses the Unsigned limit; ("sample_natural", r, True) has length 3 and uses Signed.
    const bool is_signed = PyTuple_GET_SIZE(call) > 2 && PyObject_IsTrue(PyTuple_GET_ITEM(call, 2)) == 1;
    return check(PyLong_FromUnsignedLongLong(compiler::sample_natural(
        value_range_arg(call, 1), rng, is_signed ? compiler::NaturalLimit::Signed : compiler::NaturalLimit::Unsigned)));
  }
  // The generator is not passed here, so this query can stand between draws without shifting the
  // later ones.
  if (op == "has_no_natural") return PyRef::new_ref(compiler::has_no_natural(value_range_arg(call, 1)) ? Py_True : Py_False);
  if (op == "sample_size") return check(PyLong_FromUnsignedLongLong(compiler::sample_size(size_range_arg(call, 1), rng)));
  if (op == "index_subset") return u64_list(compiler::index_subset(u64_arg(call, 1), u64_arg(call, 2), rng));
  throw InternalError("unknown draw " + op);
}

// generation_rng_run(seed, calls): the result of each draw, in order, from
// one generator seeded with `seed`.
PyObject* generation_rng_run(PyObject*, PyObject* args) {
  // The body runs inside guard because a C++ exception must not escape into the interpreter that
  // called this function.
  return guard([&]() -> PyRef {
    unsigned long long seed = 0;
    PyObject* calls = nullptr;
    // The K format needs an unsigned long long and does no overflow check: a seed of -1 arrives as
    // 18446744073709551615. The reference in calls is borrowed.
    if (!PyArg_ParseTuple(args, "KO:generation_rng_run", &seed, &calls)) throw PythonErrorSet{};
    compiler::GenerationRng rng = compiler::GenerationRng::from_seed(seed);
    // Gives back a list or tuple as it is and copies other iterables into a list. Holding items
    // keeps the borrowed draws alive during the loop.
    PyRef items = check(PySequence_Fast(calls, "calls must be a sequence"));
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(items.get());
    PyRef out = check(PyList_New(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
      // Draws share one generator, so each result depends on the draws before it. If one throws,
      // the results gathered so far are discarded.
      PyList_SET_ITEM(out.get(), i, run_call(rng, PySequence_Fast_GET_ITEM(items.get(), i)).release());
    }
    return out;
  });
}

// Reads the options and converts them straight back, so a test sees what the extraction
// understood.
PyObject* extract_generation_options_entry(PyObject*, PyObject* object) {
  return guard([&] { return generation_options_to_py(extract_generation_options(object)); });
}

template <class T>
PyRef bound_tuple(const compiler::RangeBound<T>& b) {
  using B = compiler::RangeBound<T>;
  // Both branches are compiled for either T, which is why each has a cast; the type test picks the
  // float form for double and the integer form otherwise.
  auto number = [](T v) {
    return std::is_same_v<T, double> ? check(PyFloat_FromDouble(static_cast<double>(v)))
                                     : check(PyLong_FromUnsignedLongLong(static_cast<std::uint64_t>(v)));
  };
  // The N format takes over the reference given up by release(), where O would add another and
  // leak the number. An included bound of 2.5 gives ("Included", 2.5).
  if (const auto* in = std::get_if<typename B::Included>(&b.v)) return check(Py_BuildValue("(sN)", "Included", number(in->value).release()));
  if (const auto* ex = std::get_if<typename B::Excluded>(&b.v)) return check(Py_BuildValue("(sN)", "Excluded", number(ex->value).release()));
  // The parentheses in the format make a one-element tuple; a bare s would give a plain string.
  return check(Py_BuildValue("(s)", "Unbounded"));
}

// ("Included", x), ("Excluded", x) or ("Unbounded",).
PyObject* value_bound_entry(PyObject*, PyObject* object) {
  return guard([&] { return bound_tuple(value_bound_from_python(object)); });
}
PyObject* size_bound_entry(PyObject*, PyObject* object) {
  return guard([&] { return bound_tuple(size_bound_from_python(object)); });
}

// set_generation_element_budget(n or None): the previous setting.
PyObject* set_generation_element_budget(PyObject*, PyObject* object) {
  return guard([&]() -> PyRef {
    // Stays empty for None, which is therefore distinct from a budget of 0.
    std::optional<std::uint64_t> budget;
    if (object != Py_None) {
      std::uint64_t n = 0;
      if (!extract_u64(object, n)) throw PythonErrorSet{};
      budget = n;
    }
    // Reached only after the argument has converted, so a bad one leaves the setting unchanged.
    // Passing the returned value back in restores the earlier setting, None included.
    auto previous = compiler::set_generation_element_budget_for_testing(budget);
    return previous ? check(PyLong_FromUnsignedLongLong(*previous)) : PyRef::new_ref(Py_None);
  });
}

// Function objects keep pointers into this table, so it must have static lifetime. The null entry
// ends it. METH_VARARGS entries receive an argument tuple, METH_O entries the single argument
// itself.
PyMethodDef generation_methods[] = {
    {"generation_rng_run", &generation_rng_run, METH_VARARGS, nullptr},
    {"extract_generation_options", &extract_generation_options_entry, METH_O, nullptr},
    {"value_bound_from_python", &value_bound_entry, METH_O, nullptr},
    {"size_bound_from_python", &size_bound_entry, METH_O, nullptr},
    {"set_generation_element_budget", &set_generation_element_budget, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

// Returns 0 on success, or -1 with a Python error set, which the caller has to check.
int add_generation_testing_entries(PyObject* module) { return PyModule_AddFunctions(module, generation_methods); }

}  // namespace corvane::python
