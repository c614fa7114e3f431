// corvane.DesugaredProblemBuilder: what the name of a function applied by
// `Problem.update` is bound to afterwards. It holds the function's name,
// and calling it always fails (E-SE0010), since the function's changes are
// already in the problem.
#pragma once

#include <string>

#include "corvane_python/binding/py_class.h"

namespace corvane::python {

// Borrow-tracked; no constructor, no docstring.
PyClass& desugared_problem_builder_class();

PyRef desugared_problem_builder_object(std::string function_name);

}  // namespace corvane::python
