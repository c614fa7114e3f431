// is_same: the pairwise comparison of modelling objects (problems,
// constraints, decision variables, placeholders, then anything that
// converts into an expression) and the lock-step walk of two iterables.
#include "corvane_python/model/is_same.h"

#include <array>
#include <optional>
#include <string>

#include "corvane_ast/structural.h"
#include "corvane_model/model_sameness.h"
#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/type_name.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/python_layer_error.h"
#include "corvane_python/expressions/decision_var_class.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/expressions/placeholder_class.h"
#include "corvane_python/model/constraint_class.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/expression_docs.h"

namespace corvane::python {
namespace {

enum class Sameness : std::uint8_t { Same, Different, NotComparable };

Sameness outcome(bool same) { return same ? Sameness::Same : Sameness::Different; }

// The problem held by `value`, under a shared borrow kept by `holder`;
// nothing when `value` is no Problem or is being changed (the failure is
// discarded).
const model::Problem* problem_reading(PyObject* value, BorrowHolder& holder) {
  if (PyObject_TypeCheck(value, problem_class().type_object()) == 0) return nullptr;
  try {
    return &problem_ref(value, holder);
  } catch (const PythonErrorSet&) {
    PyErr_Clear();
    return nullptr;
  }
}

std::optional<bool> same_as_problems(PyObject* src, PyObject* dst) {
  BorrowHolder src_holder;
  BorrowHolder dst_holder;
  const model::Problem* a = problem_reading(src, src_holder);
  const model::Problem* b = problem_reading(dst, dst_holder);
  if (a == nullptr || b == nullptr) return std::nullopt;
  return model::same_problem(*a, *b);
}

// A kind whose objects are never changed after creation: a reader gives the
// located model value, or null for an object of another class.
template <class T, class Same>
std::optional<bool> same_as(const ast::Located<T>* (*read)(PyObject*) noexcept, Same same, PyObject* src,
                            PyObject* dst) {
  const ast::Located<T>* a = read(src);
  const ast::Located<T>* b = read(dst);
  if (a == nullptr || b == nullptr) return std::nullopt;
  return same(a->inner, b->inner);
}

// Both values as expressions (src converted first, both attempted); the
// conversion errors are discarded.
std::optional<bool> same_as_expressions(PyObject* src, PyObject* dst) {
  std::optional<ast::UserExpr> a = try_extract_expression_like(src);
  std::optional<ast::UserExpr> b = try_extract_expression_like(dst);
  if (!a || !b) return std::nullopt;
  return ast::structural_eq(a->get().inner, b->get().inner);
}

// The kinds in their fixed order; the first kind that reads both values
// decides.
Sameness compare_pair(PyObject* src, PyObject* dst) {
  if (std::optional<bool> same = same_as_problems(src, dst)) return outcome(*same);
  if (std::optional<bool> same = same_as(&constraint_of, &model::same_constraint, src, dst)) return outcome(*same);
  if (std::optional<bool> same = same_as(&decision_var_of, &model::same_decision_variable, src, dst)) {
    return outcome(*same);
  }
  if (std::optional<bool> same = same_as(&placeholder_of, &model::same_placeholder, src, dst)) return outcome(*same);
  if (std::optional<bool> same = same_as_expressions(src, dst)) return outcome(*same);
  return Sameness::NotComparable;
}

[[noreturn]] void raise_unsupported(PyObject* src, PyObject* dst) {
  const int equal = PyObject_RichCompareBool(reinterpret_cast<PyObject*>(Py_TYPE(src)),
                                             reinterpret_cast<PyObject*>(Py_TYPE(dst)), Py_EQ);
  if (equal < 0) throw PythonErrorSet{};
  if (equal == 1) {
    const std::array<TemplateField, 1> fields{TemplateField{"type_name", type_name(src)}};
    raise_python_layer_error(PythonLayerError::IsSameUnsupportedType, fields);
  }
  const std::array<TemplateField, 2> fields{TemplateField{"src_type", type_name(src)},
                                            TemplateField{"dst_type", type_name(dst)}};
  raise_python_layer_error(PythonLayerError::IsSameTypeMismatch, fields);
}

// One step of an iterator: an element, the end, or a raised exception
// (kept aside, so that the other iterator can be advanced too).
struct Step {
  PyRef element;
  PendingError error;
  bool exhausted() const { return !element && !error; }
};

Step advance(PyObject* iterator) {
  Step step;
  step.element = PyRef::steal(PyIter_Next(iterator));
  if (!step.element && PyErr_Occurred() != nullptr) step.error = PendingError::fetch();
  return step;
}

[[noreturn]] void raise_length_mismatch(const char* longer) {
  const std::array<TemplateField, 1> fields{TemplateField{"longer", longer}};
  raise_python_layer_error(PythonLayerError::IsSameLengthMismatch, fields);
}

bool same_iterables(PyObject* src_iterator, PyObject* dst_iterator) {
  for (std::size_t index = 0;; ++index) {
    Step a = advance(src_iterator);
    Step b = advance(dst_iterator);
    if (a.exhausted() && b.exhausted()) return true;
    if (a.exhausted()) raise_length_mismatch("dst");
    if (b.exhausted()) raise_length_mismatch("src");
    if (a.error) {
      a.error.restore();
      throw PythonErrorSet{};
    }
    if (b.error) {
      b.error.restore();
      throw PythonErrorSet{};
    }
    switch (compare_pair(a.element.get(), b.element.get())) {
      case Sameness::Same: continue;
      case Sameness::Different: return false;
      case Sameness::NotComparable: {
        const std::array<TemplateField, 3> fields{TemplateField{"index", std::to_string(index)},
                                                  TemplateField{"src_type", type_name(a.element.get())},
                                                  TemplateField{"dst_type", type_name(b.element.get())}};
        raise_python_layer_error(PythonLayerError::IsSameElementMismatch, fields);
      }
    }
  }
}

// An iterator of `value`, or nothing with the failure discarded.
PyRef iterator_or_none(PyObject* value) {
  PyRef iterator = PyRef::steal(PyObject_GetIter(value));
  if (!iterator) PyErr_Clear();
  return iterator;
}

bool is_same(PyObject* src, PyObject* dst) {
  switch (compare_pair(src, dst)) {
    case Sameness::Same: return true;
    case Sameness::Different: return false;
    case Sameness::NotComparable: break;
  }
  PyRef src_iterator = iterator_or_none(src);
  PyRef dst_iterator = iterator_or_none(dst);
  if (!src_iterator || !dst_iterator) raise_unsupported(src, dst);
  return same_iterables(src_iterator.get(), dst_iterator.get());
}

constexpr Signature<2> kSignature{"is_same", {required("src"), required("dst")}};

PyObject* is_same_entry(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) noexcept {
  return guard([&]() -> PyRef {
    BoundArgs<2> bound = kSignature.bind(CallArgs{args, nargs, kwnames});
    return PyRef::new_ref(is_same(bound[0], bound[1]) ? Py_True : Py_False);
  });
}

PyMethodDef is_same_method{"is_same", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&is_same_entry)),
                           METH_FASTCALL | METH_KEYWORDS, kIsSameFunctionDoc};

}  // namespace

PyMethodDef* is_same_def() { return &is_same_method; }

}  // namespace corvane::python
