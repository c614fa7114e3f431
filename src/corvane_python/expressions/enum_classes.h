// The enumeration classes DataType, DecisionVarKind, ProblemSense and
// ConstraintSense: members made once as class attributes, int conversion,
// repr, equality within one class only, no hash and no constructor.
#pragma once

#include <cstdint>
#include <optional>

#include "corvane_ast/type.h"
#include "corvane_model/constraint_sense.h"
#include "corvane_model/decision_variable.h"
#include "corvane_model/problem.h"
#include "corvane_python/binding/py_class.h"

namespace corvane::python {

// Each instance holds its member's number (frozen std::uint8_t).
PyClass& data_type_class();
PyClass& decision_var_kind_class();
PyClass& problem_sense_class();
PyClass& constraint_sense_class();

// DataType numbers INTEGER 0, FLOAT 1, BINARY 2, NATURAL 3: not the order
// of ast::ScalarKind, so every crossing goes through these two.
PyRef data_type_object(ast::ScalarKind kind);
// The scalar kind of a DataType instance; nullopt for anything else (no
// Python error is set).
std::optional<ast::ScalarKind> data_type_of(PyObject* object);

PyRef decision_var_kind_object(model::DecisionVarKind kind);
// The kind of a DecisionVarKind instance; otherwise the wrong-class
// TypeError (PythonErrorSet).
model::DecisionVarKind extract_decision_var_kind(PyObject* object);

PyRef problem_sense_object(model::ProblemSense sense);
model::ProblemSense extract_problem_sense(PyObject* object);

PyRef constraint_sense_object(model::ConstraintSense sense);

}  // namespace corvane::python
