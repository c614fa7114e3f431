// The Python operators of the five expression-like classes (Expression,
// NamedExpr, Placeholder, DecisionVar, CategoryLabel): one binary, one power,
// one negation and one comparison algorithm, each parametrised by the way
// an instance of the class becomes an operand, plus the refused truth
// test, iteration and hash. RegisterOperators puts a class's blocks in
// place; operator_registrations.cpp does it for the five classes.
#pragma once

#include <cstdint>

#include "corvane_python/binding/py_class.h"

namespace corvane::python {

enum class OperandClass : std::uint8_t { Expression, NamedExpr, Placeholder, DecisionVar, CategoryLabel };

// Pushes onto `cls` the operator blocks of `which`:
//   arithmetic (-x, + - * / %, ** and pow): all but CategoryLabel;
//   logical (& | ^): all but DecisionVar;
//   comparison (== != < <= > >=, and no hash): all five;
//   truth test refused (E-TE0611 naming the class): all five;
//   iteration refused (E-SE0000): all but CategoryLabel, whose iteration
//   is its own.
// For static initialisation, before the class's type object exists; each
// class registers once.
struct RegisterOperators {
  RegisterOperators(PyClass& cls, OperandClass which) noexcept;
};

// Sets the class attribute `__array_ufunc__` to None: NumPy scalars and
// arrays on the left of an operator then hand the operation to the
// reflected slot of the class instead of computing or comparing
// elementwise themselves. Throws PythonErrorSet when the type cannot be
// made or changed.
void defer_numpy_operations(PyClass& cls);

}  // namespace corvane::python
