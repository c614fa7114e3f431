// corvane.Problem: the class, its constructor, the fixed properties (name,
// sense, description) and the text form. The other members are method
// blocks of their own files.
#include "corvane_latex/engine/display_batch.h"
#include "corvane_python/model/problem_class.h"

#include <optional>
#include <string>

#include "corvane_latex/problem_latex.h"
#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/binding/tuple_call.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/expressions/enum_classes.h"
#include "corvane_python/model/problem_blocks.h"
#include "corvane_python/stubs/class_docs.h"
#include "corvane_python/stubs/problem_docs.h"
#include "support/internal_error.h"

namespace corvane::python {
namespace {

// Construction binds the Python arguments, builds a model problem and boxes it in a ProblemValue,
// which becomes the new object. After that, members reach the model through two accessors that
// check the type, take a borrow and unwrap the box; the caller's BorrowHolder decides how long the
// borrow lasts. The class itself is assembled on first use from the members defined here and the
// blocks of the other files.
constexpr Signature<3> kConstructor{"Problem",
                                    {required("name"), keyword_only("sense"), keyword_only("description")}};

PyObject* problem_new(PyTypeObject*, PyObject* args, PyObject* kwargs) {
  return guard([&] {
    // A tp_new slot receives a tuple and a dict, while Signature::bind works on an argument array
    // with keyword names; TupleCall bridges the two forms.
    const TupleCall call(args, kwargs);
    const auto bound = kConstructor.bind(call.call());
    // Arguments are extracted in signature order, so if both name and sense are bad, the error is
    // about the name.
    std::string name = extract_argument("name", [&] { return extract_string(bound[0]); });
    model::ProblemSense sense = model::ProblemSense::Minimize;
    // Only an omitted sense gives Minimize. An explicit None is not null here and goes to
    // extract_problem_sense like other values.
    if (bound[1] != nullptr) sense = extract_argument("sense", [&] { return extract_problem_sense(bound[1]); });
    std::optional<std::string> description =
        extract_argument("description", [&] { return extract_optional_string(bound[2]); });
    model::Problem problem = model::Problem::create(std::move(name), sense, std::move(description));
    return problem_object(std::move(problem), current_source_span());
  });
}

PyObject* problem_repr(PyObject* self) {
  return guard([&] {
    BorrowHolder holder;
    return string_object(model::problem_text(problem_ref(self, holder)));
  });
}

PyObject* get_name(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return string_object(problem_ref(self, holder).name);
  });
}

PyObject* get_sense(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    return problem_sense_object(problem_ref(self, holder).sense);
  });
}

PyObject* get_description(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    const auto& description = problem_ref(self, holder).description;
    // A problem with no description reads as an empty string, not as None, so Python code cannot
    // tell a missing description from an empty one.
    return string_object(description ? *description : std::string());
  });
}

// Borrows the problem shared: rendering reads it and changes nothing.
PyObject* problem_repr_latex(PyObject* self, PyObject*) {
  return guard([&] {
    BorrowHolder holder;
    const model::Problem& p = problem_ref(self, holder);
    // `_repr_latex_` is the hook that IPython and Jupyter call to display an object. The name
    // table is built from the same problem that is rendered, and both steps run inside the
    // callback, while the borrow is still held.
    return string_object(latex_engine::render_with_display_batch(
        [&] { return latex::render_problem_latex(p, latex::latex_name_table_for_problem(p)); }));
  });
}

// CPython reads the docstring up to the `--` line as the text signature, which leaves the visible
// documentation empty.
PyMethodDef methods[] = {
    {"_repr_latex_", &problem_repr_latex, METH_NOARGS, "_repr_latex_($self)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr}};

// Null setters make these properties read-only: assigning to one raises AttributeError.
PyGetSetDef getsets[] = {
    {"name", &get_name, nullptr, nullptr, nullptr},
    {"sense", &get_sense, nullptr, nullptr, nullptr},
    {"description", &get_description, nullptr, kProblemDescriptionDoc, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot slots[] = {{Py_tp_new, reinterpret_cast<void*>(&problem_new)},
                       {Py_tp_repr, reinterpret_cast<void*>(&problem_repr)},
                       {0, nullptr}};

}  // namespace

PyClass& problem_class() {
  // A function-local static is built once, on the first call, and later calls return the same
  // class.
  static PyClass cls([] {
    ClassDescription d = describe<ProblemValue>("corvane.Problem", "Problem", kProblemDoc, Borrow::Tracked);
    d.fixed = MethodBlock{methods, getsets, slots};
    return d;
  }());
  // The members written in the other files of this class; registered here
  // so that the linker keeps those files.
  static const bool blocks_registered = [] {
    // This static comes after `cls` because it needs the finished object. It runs during the first
    // call, so no caller receives the class before the blocks are registered.
    for (MethodBlock* block : own_problem_blocks()) cls.register_block(block);
    return true;
  }();
  (void)blocks_registered;
  return cls;
}

// The returned reference may be used only while `holder` keeps the borrow, so callers declare the
// holder before they ask for the problem. The null check turns a broken ProblemValue invariant
// into an InternalError instead of a null dereference.
model::Problem& problem_mut(PyObject* object, BorrowHolder& holder) {
  ProblemValue& value = extract_mut<ProblemValue>(problem_class(), object, holder);
  if (!value.problem) throw InternalError("a Problem object holds no problem");
  return *value.problem;
}

const model::Problem& problem_ref(PyObject* object, BorrowHolder& holder) {
  const ProblemValue& value = extract_ref<ProblemValue>(problem_class(), object, holder);
  if (!value.problem) throw InternalError("a Problem object holds no problem");
  return *value.problem;
}

PyRef problem_object(model::Problem problem, ast::SrcSpan span) {
  // The problem is moved to the heap first, so later moves of the value transfer just the pointer
  // and the span.
  return into_pyobject(problem_class(), ProblemValue{std::make_unique<model::Problem>(std::move(problem)), span});
}

}  // namespace corvane::python
