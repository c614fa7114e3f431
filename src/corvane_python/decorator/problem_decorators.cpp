// Problem.update and Problem.define: the entry points of the decorator
// API, which run a decorated function once on an existing problem or on a
// new one.
#include <memory>
#include <optional>
#include <string>

#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/decorator/decorator_pipeline.h"
#include "corvane_python/decorator/desugared_problem_builder_class.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/python_layer_error.h"
#include "corvane_python/expressions/enum_classes.h"
#include "corvane_python/model/problem_blocks.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/problem_docs.h"

namespace corvane::python {
namespace {

// Both entry points lead to desugar_problem_function but leave different objects bound to the
// decorated name. `update` borrows an existing problem, runs the pass on it and returns a builder
// object carrying the function's name. `define` only validates the header and returns a decorator;
// calling that reaches apply_define, which creates a fresh problem, runs the pass and returns the
// problem. The header travels between the two calls in a capsule, which the decorator holds as its
// `self`.
constexpr Signature<1> kUpdate{"update", {required("func")}};
constexpr Signature<3> kDefine{"define", {required("name"), keyword_only("sense"), keyword_only("description")}};

[[noreturn]] void raise_not_callable() { raise_python_layer_error(PythonLayerError::DecoratorArgumentNotCallable, {}); }

PyObject* update(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kUpdate.bind({args, nargs, kwnames});
    // The exclusive borrow is taken before `func` is checked. The pass gives it up before user
    // code runs, so the function can borrow the problem itself.
    BorrowHolder hold;
    problem_mut(self, hold);
    PyObject* func = bound[0];
    if (PyCallable_Check(func) == 0) extract_argument("func", [] { raise_not_callable(); });
    return desugared_problem_builder_object(desugar_problem_function(self, func, hold));
  });
}

// What the decorator made by `define` keeps: the new problems' header.
struct DefineData {
  std::string name;
  model::ProblemSense sense;
  std::optional<std::string> description;
};

// PyCapsule_GetPointer compares this name, so creation, use and release must all pass the same
// one.
constexpr const char kCapsuleName[] = "corvane.define";

void release_define_data(PyObject* capsule) noexcept {
  delete static_cast<DefineData*>(PyCapsule_GetPointer(capsule, kCapsuleName));
}

// The capsule arrives as `self`. Its data is only read, so one decorator can be applied
// repeatedly, each time creating a separate problem.
PyObject* apply_define(PyObject* capsule, PyObject* args, PyObject*) {
  return guard([&] {
    const auto* data = static_cast<const DefineData*>(PyCapsule_GetPointer(capsule, kCapsuleName));
    if (data == nullptr) throw PythonErrorSet{};
    // Keyword arguments are ignored; exactly one positional one is taken.
    const Py_ssize_t count = PyTuple_GET_SIZE(args);
    if (count != 1) {
      PyErr_Format(PyExc_TypeError, "expected tuple of length 1, but got tuple of length %zd", count);
      throw PythonErrorSet{};
    }
    PyObject* func = PyTuple_GET_ITEM(args, 0);
    if (PyCallable_Check(func) == 0) raise_not_callable();
    PyRef problem = problem_object(model::Problem::create(data->name, data->sense, data->description),
                                   current_source_span());
    // Declared after `problem`, so on an exception the holder is destroyed before the reference to
    // the object it borrows.
    BorrowHolder hold;
    problem_mut(problem.get(), hold);
    desugar_problem_function(problem.get(), func, hold);
    return problem;
  });
}

// Must outlive every decorator made from it, since a PyCFunction object keeps a pointer to its
// PyMethodDef, not a copy.
PyMethodDef define_decorator_def = {"decorator", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&apply_define)),
                                    METH_VARARGS | METH_KEYWORDS, nullptr};

PyObject* define(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    const auto bound = kDefine.bind({args, nargs, kwnames});
    auto data = std::make_unique<DefineData>();
    data->name = extract_argument("name", [&] { return extract_string(bound[0]); });
    data->sense = model::ProblemSense::Minimize;
    // An omitted `sense` arrives as null and keeps Minimize.
    if (bound[1] != nullptr) data->sense = extract_argument("sense", [&] { return extract_problem_sense(bound[1]); });
    data->description = extract_argument("description", [&] { return extract_optional_string(bound[2]); });
    PyRef capsule = check(PyCapsule_New(data.get(), kCapsuleName, &release_define_data));
    // The capsule's destructor owns the data from here. Releasing earlier would leak it if
    // PyCapsule_New failed; not releasing would delete it twice.
    data.release();
    return check(PyCFunction_New(&define_decorator_def, capsule.get()));
  });
}

PyMethodDef methods[] = {
    {"update", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&update)), METH_FASTCALL | METH_KEYWORDS,
     kProblemUpdateDoc},
    {"define", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&define)),
     METH_FASTCALL | METH_KEYWORDS | METH_STATIC, kProblemDefineDoc},
    {nullptr, nullptr, 0, nullptr},
};

MethodBlock block{methods, nullptr, nullptr};

}  // namespace

MethodBlock& problem_decorators_block() { return block; }

}  // namespace corvane::python
