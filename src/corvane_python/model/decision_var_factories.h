// The decision-variable factories of corvane.Problem (DecisionVar and the
// shorthands BinaryVar, IntegerVar, ContinuousVar, SemiIntegerVar,
// SemiContinuousVar), registered as a method block of that class, and the
// record-field extraction of their bound and key arguments.
#pragma once

#include "corvane_ast/phase.h"
#include "corvane_python/binding/py_ref.h"

namespace corvane::python {

// Does nothing; calling it from module initialisation keeps the file that
// registers the block in the link.
void link_decision_var_factories();

// The expression held by a one-field argument record (`PyDecisionVarBound`,
// `PyTotalDictKeySpec`): `object` converted by extract_expression_like. Any
// failure becomes the TypeError "failed to extract field <record>.0" whose
// cause is the conversion's exception (PythonErrorSet).
ast::UserExpr extract_expression_field(PyObject* object, const char* record);

}  // namespace corvane::python
