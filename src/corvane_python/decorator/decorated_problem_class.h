// corvane.DecoratedProblem: the declared type of a decorated function's
// problem parameter, for editors and type checkers. The pass calls the
// function with the real Problem, so no instance is ever made by the
// module; every member still takes its arguments apart as Problem's
// namesake would and then fails with the internal fault, so a stray call
// reports itself instead of doing something half-way.
#pragma once

#include "corvane_python/binding/py_class.h"

namespace corvane::python {

// Over PyProtocol, sharing its borrow flag; final, not callable.
PyClass& decorated_problem_class();

// The class docstring, which the type stubs show too.
inline constexpr const char kDecoratedProblemDoc[] =
    " A variant of `Problem` that is only available in Decorator API provided by `Problem.update`.\n"
    "See `Problem` for details; the builder methods take the name from the local variable they are assigned to.";

// A bare instance, for the test module, which is the only way Python code
// reaches the members.
PyRef new_decorated_problem();

}  // namespace corvane::python
