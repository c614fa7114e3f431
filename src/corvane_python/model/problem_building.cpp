// The members of corvane.Problem that change what it optimises or make
// constraints: the objective property, `+=`, `-=` and the Constraint
// factory. Each checks everything before the model problem changes.
#include <optional>
#include <string>
#include <variant>

#include "corvane_ast/phase_conversion.h"
#include "corvane_python/binding/arguments.h"
#include "corvane_python/binding/source_span.h"
#include "corvane_python/binding/string_argument.h"
#include "corvane_python/errors/entry_guard.h"
#include "corvane_python/errors/python_layer_error.h"
#include "corvane_python/errors/raise_error.h"
#include "corvane_python/expressions/expression_class.h"
#include "corvane_python/expressions/expression_like.h"
#include "corvane_python/model/constraint_class.h"
#include "corvane_python/model/problem_blocks.h"
#include "corvane_python/model/problem_class.h"
#include "corvane_python/stubs/problem_docs.h"

namespace corvane::python {
namespace {

// Python calls reach these functions through the tables at the end, and each runs inside a guard
// that turns C++ exceptions into Python errors. Making a constraint and registering it are
// separate steps: the factory returns a free-standing object, and a later `+=` stores a copy in
// the problem. Operands pass through the same expression conversion wherever they enter. Model
// errors come back as values and are raised here with their traceback, apart from one case in the
// factory.
constexpr Signature<4> kConstraint{
    "Constraint",
    {required("name"), required("expression"), keyword_only("domain"), keyword_only("description")}};

// The `__name__` of the value's type, for the operand errors.
std::string type_name_of(PyObject* value) {
  // PyType_GetName returns a new reference, which the PyRef releases. The name has no module
  // prefix: a decimal.Decimal operand is reported as `Decimal`.
  PyRef name = check(PyType_GetName(Py_TYPE(value)));
  return extract_string(name.get());
}

// The exclusive borrow an in-place operator needs; nothing (and no Python
// error) when `self` is not a free Problem, so the slot answers
// NotImplemented.
model::Problem* try_problem_mut(PyObject* self, BorrowHolder& holder) {
  // Only PythonErrorSet is turned into null; other exceptions go on to the caller's guard.
  try {
    return &problem_mut(self, holder);
  } catch (const PythonErrorSet&) {
    // Returning NotImplemented while an error is still set would make the interpreter raise
    // SystemError, so the error of the failed borrow is dropped first.
    PyErr_Clear();
    return nullptr;
  }
}

// Python rebinds the left-hand name to what this slot returns, so success hands back a new
// reference to `self`. An operand is tried as an expression first and goes to the objective; only
// if that conversion yields nothing is it tried as a constraint.
PyObject* inplace_add(PyObject* self, PyObject* value) {
  return guard([&]() -> PyRef {
    BorrowHolder holder;
    model::Problem* problem = try_problem_mut(self, holder);
    if (problem == nullptr) return PyRef::new_ref(Py_NotImplemented);
    if (std::optional<ast::UserExpr> term = try_extract_expression_like(value)) {
      auto added = problem->add_to_objective(term->get());
      if (!added) raise_with_traceback(added.error());
      return PyRef::new_ref(self);
    }
    const ast::Located<model::Constraint>* constraint = constraint_of(value);
    if (constraint == nullptr) {
      // Raising ends the call, so `constraint` is not null below.
      raise_python_layer_error(PythonLayerError::UnsupportedIaddOperand, {{{"type_name", type_name_of(value)}}});
    }
    // The Constraint object stays owned by Python, so a copy is moved into the problem. The copy
    // keeps the span it was made with, and the span of the `+=` is passed beside it.
    ast::Located<model::Constraint> copy = *constraint;
    auto registered = problem->add_constraint(std::move(copy), current_source_span());
    if (!registered) raise_with_traceback(registered.error());
    return PyRef::new_ref(self);
  });
}

// Unlike `+=`, this takes expressions only: a Constraint operand that does not convert to an
// expression gets the unsupported operand error.
PyObject* inplace_subtract(PyObject* self, PyObject* value) {
  return guard([&]() -> PyRef {
    BorrowHolder holder;
    model::Problem* problem = try_problem_mut(self, holder);
    if (problem == nullptr) return PyRef::new_ref(Py_NotImplemented);
    std::optional<ast::UserExpr> term = try_extract_expression_like(value);
    if (!term) raise_python_layer_error(PythonLayerError::UnsupportedIsubOperand, {{{"type_name", type_name_of(value)}}});
    auto subtracted = problem->subtract_from_objective(term->get());
    if (!subtracted) raise_with_traceback(subtracted.error());
    return PyRef::new_ref(self);
  });
}

PyObject* get_objective(PyObject* self, void*) {
  return guard([&] {
    BorrowHolder holder;
    const model::Problem& problem = problem_ref(self, holder);
    // The problem is borrowed shared and const, so the conversion to the model phase consumes a
    // TypedExpr built for this call and leaves the stored objective alone.
    return expression_into_pyobject(ast::into_model_phase(ast::TypedExpr(problem.objective)));
  });
}

int set_objective(PyObject* self, PyObject* value, void*) {
  return guard_or(-1, [&] {
    // CPython calls a setter with a null value for `del problem.objective`. The error is set by
    // hand, and PythonErrorSet tells the guard that it is already there; the guard then returns
    // -1, the failure value of a setter.
    if (value == nullptr) {
      PyErr_SetString(PyExc_AttributeError, "can't delete attribute");
      throw PythonErrorSet{};
    }
    // The value is converted before the exclusive borrow begins, so a bad value is reported
    // without the problem having been borrowed.
    ast::UserExpr objective = extract_argument("objective", [&] { return extract_expression_like(value); });
    BorrowHolder holder;
    model::Problem& problem = problem_mut(self, holder);
    auto set = problem.set_objective(objective.get());
    if (!set) raise_with_traceback(set.error());
    return 0;
  });
}

PyObject* constraint_factory(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return guard([&] {
    // Positions in `bound` follow the signature: 0 name, 1 expression, 2 domain, 3 description. An
    // omitted domain is a null pointer.
    const auto bound = kConstraint.bind({args, nargs, kwnames});
    BorrowHolder holder;
    // The borrow is exclusive although the reference is const: nothing is registered here, yet the
    // call fails while another borrow of the problem is active.
    const model::Problem& problem = problem_mut(self, holder);
    std::string name = extract_argument("name", [&] { return extract_string(bound[0]); });
    ast::UserExpr expression = extract_argument("expression", [&] { return extract_expression_like(bound[1]); });
    std::optional<ast::UserExpr> domain;
    // `domain=None` means the same as no domain, so `Constraint("c", x <= 1, domain=None)` makes a
    // single constraint, not a family.
    if (bound[2] != nullptr && bound[2] != Py_None) {
      domain = extract_argument("domain", [&] { return extract_expression_like(bound[2]); });
    }
    std::optional<std::string> description =
        extract_argument("description", [&] { return extract_optional_string(bound[3]); });
    const ast::SrcSpan span = current_source_span();
    if (!domain) {
      auto made = problem.single_constraint(std::move(name), expression.get(), std::move(description));
      if (!made) {
        const model::ModelErrorWithStack& error = made.error();
        // An expression that is not a comparison is raised as the bare error, without the stack.
        // This applies to single constraints; the family branch below raises each of its errors
        // with the traceback.
        if (std::holds_alternative<model::me::ConstraintMustBeComparison>(error.error.v)) {
          raise_without_traceback(error.error);
        }
        raise_with_traceback(error);
      }
      return constraint_object(ast::Located<model::Constraint>(std::move(made).value(), span));
    }
    auto made = problem.constraint_family(std::move(name), domain->get(), expression.get(), std::move(description));
    if (!made) raise_with_traceback(made.error());
    return constraint_object(ast::Located<model::Constraint>(std::move(made).value(), span));
  });
}

PyGetSetDef getsets[] = {
    {"objective", &get_objective, &set_objective, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The flags must match the C signature: an argument array, its count and a tuple of keyword names.
// The cast through `void (*)()` avoids the compiler warning about incompatible function types.
PyMethodDef methods[] = {
    {"Constraint", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&constraint_factory)),
     METH_FASTCALL | METH_KEYWORDS, kProblemConstraintDoc},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot slots[] = {{Py_nb_inplace_add, reinterpret_cast<void*>(&inplace_add)},
                       {Py_nb_inplace_subtract, reinterpret_cast<void*>(&inplace_subtract)},
                       {0, nullptr}};

MethodBlock block{methods, getsets, slots};

}  // namespace

MethodBlock& problem_building_block() { return block; }

}  // namespace corvane::python
